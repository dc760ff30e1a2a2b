#include "platform/bluetooth/LocalBluetooth.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>

#include "platform/JavaBridge.h"
#include "platform/bluetooth/BluetoothPlugin.h"
#include "platform/bluetooth/LocalAdapter.h"
#include "platform/bluetooth/LocalBluetoothBackend.h"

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

std::string LocalBluetooth::AddressFor(const std::string& name) {
    // FNV-1a: stable across runs and builds, unlike std::hash.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    unsigned char b[6];
    for (int i = 0; i < 6; ++i) b[i] = static_cast<unsigned char>(h >> (8 * i));
    // Locally administered, unicast: never a maker's address.
    b[0] = static_cast<unsigned char>((b[0] & 0xFC) | 0x02);
    // Never the placeholder a phone shows for a hidden address.
    if (b[0] == 0x02 && !b[1] && !b[2] && !b[3] && !b[4] && !b[5]) b[5] = 1;
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return text;
}

std::string LocalBluetooth::DefaultName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) return host;
    return "Quenlit";
}

}  // namespace quenlit::platform
