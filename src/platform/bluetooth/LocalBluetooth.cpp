#include "platform/bluetooth/LocalBluetooth.h"

#include <map>
#include <optional>

#include "platform/JavaBridge.h"
#include "platform/bluetooth/BluetoothPlugin.h"
#include "platform/bluetooth/LocalAdapter.h"
#include "platform/bluetooth/LocalBluetoothBackend.h"
#include "platform/net/LocalAddress.h"

namespace quenlit::platform {

namespace {

// Main thread only, as the class registry is.
struct Installed {
    bool active = false;
    std::optional<JavaBridge::JavaClass> previous;
    std::optional<LocalBluetoothOptions> defaults;
    std::map<const engine::World*, LocalBluetoothOptions> perWorld;
};

Installed& State() {
    static Installed installed;
    return installed;
}

void Register() {
    Installed& s = State();
    if (s.active) return;
    s.previous = JavaBridge::Register(BluetoothPlugin::CLASS_NAME, BluetoothPlugin::Definition([](engine::World& world) -> std::unique_ptr<BluetoothBackend> {
        Installed& st = State();
        auto it = st.perWorld.find(&world);
        if (it != st.perWorld.end()) return std::make_unique<LocalBluetoothBackend>(it->second);
        if (st.defaults) return std::make_unique<LocalBluetoothBackend>(*st.defaults);
        return nullptr;
    }));
    s.active = true;
}

}  // namespace

void LocalBluetooth::Install(LocalBluetoothOptions options) {
    State().defaults = std::move(options);
    Register();
}

void LocalBluetooth::Install(engine::World& world, LocalBluetoothOptions options) {
    State().perWorld[&world] = std::move(options);
    Register();
}

void LocalBluetooth::Uninstall() {
    Installed& s = State();
    if (!s.active) return;
    if (s.previous)
        JavaBridge::Register(BluetoothPlugin::CLASS_NAME, *s.previous);
    else
        JavaBridge::Unregister(BluetoothPlugin::CLASS_NAME);
    s = Installed{};
}

void LocalBluetooth::SetAdapterEnabled(bool on) { LocalAdapter::SetAllEnabled(on); }

std::string LocalBluetooth::AddressFor(const std::string& name) { return LocalAddress::Derive(name); }

std::string LocalBluetooth::DefaultName() { return LocalAddress::DefaultName(); }

}  // namespace quenlit::platform
