/*
 * Forwards each call to shared pieces: installing, uninstalling and option changes go to one
 * LocalInstall instance, the adapter switch to LocalAdapter, names and addresses to LocalAddress.
 */
#include "platform/bluetooth/LocalBluetooth.h"

#include "platform/bluetooth/BluetoothPlugin.h"
#include "platform/bluetooth/LocalAdapter.h"
#include "platform/bluetooth/LocalBluetoothBackend.h"
#include "platform/net/LocalAddress.h"
#include "platform/net/LocalInstall.h"

namespace quenlit::platform {

namespace {

using Installed = LocalInstall<LocalBluetoothOptions, LocalBluetoothBackend, BluetoothPlugin>;

}  // namespace

void LocalBluetooth::Install(LocalBluetoothOptions options) {
    Installed::Instance().Install(std::move(options));
}

void LocalBluetooth::Install(engine::World& world, LocalBluetoothOptions options) {
    Installed::Instance().Install(world, std::move(options));
}

void LocalBluetooth::Uninstall() {
    Installed::Instance().Uninstall();
}

void LocalBluetooth::SetAdapterEnabled(bool on) { LocalAdapter::SetAllEnabled(on); }

void LocalBluetooth::SetLan(bool on) {
    // Changes the stored options only; a backend already built holds its own copy and keeps its
    // mode.
    Installed::Instance().Update([on](LocalBluetoothOptions& o) { o.lan = on; });
}

std::string LocalBluetooth::AddressFor(const std::string& name) { return LocalAddress::Derive(name); }

std::string LocalBluetooth::DefaultName() { return LocalAddress::DefaultName(); }

}  // namespace quenlit::platform
