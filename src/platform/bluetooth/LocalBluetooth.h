// Bluetooth between games on one machine: each running game (or each World, in a test) is
// a virtual device with its own name and an address derived from that name (stable,
// locally administered). A host listens on 127.0.0.1 and publishes itself in a rendezvous
// folder; discovery lists the hosts that are discoverable, a successful connection pairs
// both devices. "getAddress" answers the placeholder "02:00:00:00:00:00", as phones do;
// peers learn each other's real address in the connection handshake. Requests to switch
// the adapter on, to become discoverable and for the location permission are granted
// after a short delay. In LAN mode a host listens on the network instead and announces
// itself there (see LanDiscovery); discovery lists the hosts heard, and clients connect to
// the address the announcement came from.
#pragma once

#include <string>

#include "platform/AndroidCodes.h"

namespace engine {
class World;
}

namespace quenlit::platform {

struct LocalBluetoothOptions {
    std::string name;                      // this device's name; empty: the computer's host name
    std::string rendezvousDir;             // empty: Rendezvous::DefaultDir()
    bool adapterOn = true;                 // the adapter's state when the device first appears
    // Its scan mode then (discoverable: until something changes it).
    int scanMode = BluetoothAdapter::SCAN_MODE_CONNECTABLE;
    std::string serviceUuid;               // empty: the one the game passes to "initialize"
    bool lan = false;                      // play with games on other computers of the LAN
    std::string lanInterface;              // LAN mode: the one interface to use; empty: all
    bool needsLocationPermission = false;  // discovery asks for the permission first
};

class LocalBluetooth {
public:
    LocalBluetooth() = delete;

    // From now on the plugin class makes local devices with these options...
    static void Install(LocalBluetoothOptions options);
    // ...or, for plugins made while `world` is current, with these (tests with several Worlds).
    static void Install(engine::World& world, LocalBluetoothOptions options);
    // Puts back the plugin class that was there before the first Install.
    static void Uninstall();

    // The user switching Bluetooth off or on (a debug control): every local device of this
    // process reports 13 then 10, or 11 then 12; links close and hosting stops when off.
    static void SetAdapterEnabled(bool on);
    // LAN mode on or off for the plugin objects made from now on (the Bluetooth screen
    // opened next), whatever was installed.
    static void SetLan(bool on);

    // The device address a name gets, e.g. "5A:1F:...".
    static std::string AddressFor(const std::string& name);
    // The name used for an empty option: the host name, else "Quenlit".
    static std::string DefaultName();
};

}  // namespace quenlit::platform
