// Wi-Fi Direct between games on one machine: each running game (or each World, in a test)
// is a virtual device with its own name and an address derived from that name (stable,
// locally administered, not the one its Bluetooth gets). While it is initialised with
// Wi-Fi on, a device is listed in a rendezvous folder; discovery lists the others. Group
// rule: "createGroup" makes the device a group owner; "connect" to an owner joins its
// group; "connect" between two devices without a group asks the peer over a small local
// negotiation socket, and the greater address becomes the owner, both sides told. The
// owner hosts the match on 127.0.0.1 at the port the game gives to "startHost"; clients
// connect there. In LAN mode the devices announce themselves on the local network instead
// of the folder (see LanDiscovery), and the negotiation and match sockets listen there:
// a client connects to the address the owner's announcement came from.
#pragma once

#include <string>

namespace engine {
class World;
}

namespace quenlit::platform {

struct LocalWifiP2pOptions {
    std::string name;           // this device's name; empty: the computer's host name
    std::string rendezvousDir;  // empty: WifiRendezvous::DefaultDir()
    bool wifiOn = true;         // Wi-Fi's state when the device first appears
    bool lan = false;           // play with games on other computers of the LAN
    std::string lanInterface;   // LAN mode: the one interface to use; empty: all
};

class LocalWifiP2p {
public:
    LocalWifiP2p() = delete;

    // From now on the plugin class makes local devices with these options...
    static void Install(LocalWifiP2pOptions options);
    // ...or, for plugins made while `world` is current, with these (tests with several Worlds).
    static void Install(engine::World& world, LocalWifiP2pOptions options);
    // Puts back the plugin class that was there before the first Install; forgets
    // injected failures.
    static void Uninstall();

    // The user switching Wi-Fi off or on (a debug control): every local device of this
    // process reports 0 then 1 (connections dropped, group left, unlisted), or 2 then 3;
    // devices made later start that way.
    static void SetWifiEnabled(bool on);
    // LAN mode on or off for the plugin objects made from now on (the Wi-Fi Direct screen
    // opened next), whatever was installed.
    static void SetLan(bool on);
    // The next call of `action` ("discoverPeers", "connect" or "createGroup") on any local
    // device answers onFailure(action, reason) instead of doing its work.
    static void InjectFailure(std::string action, int reason);

    // The device address a name gets.
    static std::string AddressFor(const std::string& name);
    // The name used for an empty option: the host name, else "Quenlit".
    static std::string DefaultName();
};

}  // namespace quenlit::platform
