// Several Bluetooth devices in one process, for tests: each device belongs to a World, and
// the Bluetooth plugin made while that World is current talks over this radio. Time is the
// radio's own clock, moved by Advance; what falls due then is handed to the receiving
// plugin and reaches its World's bridge at that World's next frame. Messages can be
// dropped, duplicated and delayed (different delays reorder them), all drawn from the
// seed, so the same seed and the same calls give the same outcome.
//
// What the devices do: "startClient" succeeds when the addressed device hosts, accepts and
// is connectable with the same service UUID (onDeviceConnected on the host, then
// onConnectedToHost on the client, after a short delay), and fails with onConnectFailed
// otherwise; a successful connection pairs both devices. "requestEnable" switches the
// adapter on (11, then 12), "requestDiscoverable" gives scan mode 23 for that many radio
// seconds and then 21, discovery reports the devices with scan mode 23 and finishes a few
// radio seconds later, "queryPairedDevices" reports the paired devices. The end that did
// not ask learns of a dropped link through onDeviceDisconnected.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/AndroidCodes.h"
#include "platform/JavaBridge.h"

namespace engine {
class World;
}

namespace quenlit::platform {

class SimulatedRadio {
public:
    struct Faults {
        double drop = 0;         // chance that a message is lost
        double duplicate = 0;    // chance that a message arrives twice
        double minDelay = 0.01;  // radio seconds a message takes, drawn between these
        double maxDelay = 0.05;
    };
    struct DeviceOptions {
        int adapterState = BluetoothAdapter::STATE_ON;
        int scanMode = BluetoothAdapter::SCAN_MODE_CONNECTABLE;
        bool available = true;
        bool needsLocationPermission = false;
        bool hideAddress = true;  // "getAddress" answers the placeholder, as phones do
    };

    // Fixed delays of the radio's own steps, in radio seconds.
    static constexpr double CONNECT_SECONDS = 0.2;       // startClient until the outcome
    static constexpr double NOTICE_SECONDS = 0.05;       // a peer noticing a dropped link
    static constexpr double GRANT_SECONDS = 0.3;         // the user granting a request
    static constexpr double DISCOVERY_FOUND_SECONDS = 1.0;
    static constexpr double DISCOVERY_SECONDS = 3.0;     // discovery start until finished

    // (Overloads, not default arguments: a nested struct's member defaults are not usable
    // inside its own class.)
    explicit SimulatedRadio(std::uint64_t seed);
    SimulatedRadio(std::uint64_t seed, Faults faults);
    ~SimulatedRadio();  // uninstalls and puts the previous plugin class back
    SimulatedRadio(const SimulatedRadio&) = delete;
    SimulatedRadio& operator=(const SimulatedRadio&) = delete;

    // The plugin made while `world` is current belongs to this device.
    void AddDevice(engine::World& world, std::string address, std::string name);
    void AddDevice(engine::World& world, std::string address, std::string name, DeviceOptions o);
    void Pair(const std::string& a, const std::string& b);
    // From now on the plugin class answers from this radio.
    void Install();
    void Uninstall();

    void Advance(double seconds);
    // Drops the link between the two; both ends get onDeviceDisconnected at once.
    void Disconnect(const std::string& a, const std::string& b);
    // Off: 13 then 10, links dropped (peers are told); on: 11 then 12.
    void SetAdapterState(const std::string& address, bool on);
    void SetScanMode(const std::string& address, int mode);
    void SetFaults(Faults f);

    std::uint64_t delivered() const;
    std::uint64_t dropped() const;  // lost to the fault draw or to a link that went away
    std::uint64_t duplicated() const;
    double now() const;
    bool Connected(const std::string& a, const std::string& b) const;
    bool IsHosting(const std::string& address) const;
    int AdapterState(const std::string& address) const;
    int ScanMode(const std::string& address) const;

    struct Core;  // the radio's state, shared with the plugins' backends

private:
    std::shared_ptr<Core> mCore;
    bool mInstalled = false;
    std::optional<JavaBridge::JavaClass> mPrevious;
};

}  // namespace quenlit::platform
