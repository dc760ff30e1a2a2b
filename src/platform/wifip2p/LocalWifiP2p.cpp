#include "platform/wifip2p/LocalWifiP2p.h"

#include <map>
#include <optional>

#include "platform/JavaBridge.h"
#include "platform/net/LocalAddress.h"
#include "platform/wifip2p/LocalWifiP2pBackend.h"
#include "platform/wifip2p/WifiP2pPlugin.h"

namespace quenlit::platform {

namespace {

// Main thread only, as the class registry is.
struct Installed {
    bool active = false;
    std::optional<JavaBridge::JavaClass> previous;
    std::optional<LocalWifiP2pOptions> defaults;
    std::map<const engine::World*, LocalWifiP2pOptions> perWorld;
};

Installed& State() {
    static Installed installed;
    return installed;
}

void Register() {
    Installed& s = State();
    if (s.active) return;
    s.previous = JavaBridge::Register(WifiP2pPlugin::CLASS_NAME, WifiP2pPlugin::Definition([](engine::World& world) -> std::unique_ptr<LocalWifiP2pBackend> {
        Installed& st = State();
        auto it = st.perWorld.find(&world);
        if (it != st.perWorld.end()) return std::make_unique<LocalWifiP2pBackend>(it->second);
        if (st.defaults) return std::make_unique<LocalWifiP2pBackend>(*st.defaults);
        return nullptr;
    }));
    s.active = true;
}

}  // namespace

void LocalWifiP2p::Install(LocalWifiP2pOptions options) {
    State().defaults = std::move(options);
    Register();
}

void LocalWifiP2p::Install(engine::World& world, LocalWifiP2pOptions options) {
    State().perWorld[&world] = std::move(options);
    Register();
}

void LocalWifiP2p::Uninstall() {
    Installed& s = State();
    LocalWifiP2pBackend::ResetProcessState();
    if (!s.active) return;
    if (s.previous)
        JavaBridge::Register(WifiP2pPlugin::CLASS_NAME, *s.previous);
    else
        JavaBridge::Unregister(WifiP2pPlugin::CLASS_NAME);
    s = Installed{};
}

void LocalWifiP2p::SetWifiEnabled(bool on) { LocalWifiP2pBackend::SetAllWifi(on); }

void LocalWifiP2p::InjectFailure(std::string action, int reason) { LocalWifiP2pBackend::InjectFailure(action, reason); }

// Tagged so that a device's Wi-Fi Direct address differs from its Bluetooth one.
std::string LocalWifiP2p::AddressFor(const std::string& name) { return LocalAddress::Derive("wifi-direct\n" + name); }

std::string LocalWifiP2p::DefaultName() { return LocalAddress::DefaultName(); }

}  // namespace quenlit::platform
