/*
 * Forwards each call to one of two places: the shared LocalInstall instance, which is handed the
 * options and puts the local plugin in place, or the backend's process-wide registry. AddressFor
 * and DefaultName use neither and come straight from LocalAddress.
 */
#include "platform/wifip2p/LocalWifiP2p.h"

#include "platform/net/LocalAddress.h"
#include "platform/net/LocalInstall.h"
#include "platform/wifip2p/LocalWifiP2pBackend.h"
#include "platform/wifip2p/WifiP2pPlugin.h"

namespace quenlit::platform {

namespace {

using Installed = LocalInstall<LocalWifiP2pOptions, LocalWifiP2pBackend, WifiP2pPlugin>;

}  // namespace

void LocalWifiP2p::Install(LocalWifiP2pOptions options) {
    Installed::Instance().Install(std::move(options));
}

void LocalWifiP2p::Install(engine::World& world, LocalWifiP2pOptions options) {
    Installed::Instance().Install(world, std::move(options));
}

void LocalWifiP2p::Uninstall() {
    // Clears the injected failures and turns the Wi-Fi switch for later devices back on, so that
    // neither carries over into the next Install.
    LocalWifiP2pBackend::ResetProcessState();
    Installed::Instance().Uninstall();
}

void LocalWifiP2p::SetWifiEnabled(bool on) { LocalWifiP2pBackend::SetAllWifi(on); }

void LocalWifiP2p::SetLan(bool on) {
    Installed::Instance().Update([on](LocalWifiP2pOptions& o) { o.lan = on; });
}

void LocalWifiP2p::InjectFailure(std::string action, int reason) { LocalWifiP2pBackend::InjectFailure(action, reason); }

// Tagged so that a device's Wi-Fi Direct address differs from its Bluetooth one.
std::string LocalWifiP2p::AddressFor(const std::string& name) { return LocalAddress::Derive("wifi-direct\n" + name); }

std::string LocalWifiP2p::DefaultName() { return LocalAddress::DefaultName(); }

}  // namespace quenlit::platform
