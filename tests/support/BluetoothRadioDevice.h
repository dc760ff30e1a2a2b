// One device on a simulated radio for plugin tests: its World, the plugin object made
// while that World is current (through the class registry, as the bridge makes it) and a
// proxy that records the callbacks. RunRadio advances the radio and steps the Worlds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "connectivity/Bluetooth.h"
#include "engine/World.h"
#include "platform/AndroidActivity.h"
#include "platform/AndroidJavaClass.h"
#include "platform/AndroidJavaObject.h"
#include "platform/bluetooth/SimulatedRadio.h"
#include "support/BluetoothRecordingProxy.h"

namespace quenlit::test {

class BluetoothRadioDevice {
public:
    BluetoothRadioDevice(platform::SimulatedRadio& radio, const std::string& deviceAddress, const std::string& name,
                         platform::SimulatedRadio::DeviceOptions options = {})
        : address(deviceAddress), world(name) {
        radio.AddDevice(world, address, name, options);
    }

    // Makes and initialises the plugin (the radio must be installed).
    void Open(const std::string& uuid = Bluetooth::DEFAULT_SERVICE_UUID) {
        engine::World::Scope scope(world);
        plugin = std::make_unique<platform::AndroidJavaObject>(Bluetooth::PLUGIN_CLASS);
        platform::JavaValue activity = platform::AndroidJavaClass(platform::AndroidActivity::HOST_CLASS_NAME).GetStatic("currentActivity");
        plugin->Call("initialize", activity, platform::JavaValue::ObjectRef(proxy), Bluetooth::SERVICE_NAME, uuid);
    }
    template <class... Args>
    platform::JavaValue Call(const std::string& method, const Args&... args) {
        engine::World::Scope scope(world);
        return plugin->Call(method, args...);
    }
    void Frame() { world.Step(1.0f / 60); }

    std::string address;
    engine::World world;
    std::shared_ptr<BluetoothRecordingProxy> proxy = std::make_shared<BluetoothRecordingProxy>();
    std::unique_ptr<platform::AndroidJavaObject> plugin;
};

// Radio time and frames together, 60 a radio second.
inline void RunRadio(platform::SimulatedRadio& radio, std::initializer_list<BluetoothRadioDevice*> devices, double seconds) {
    for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5); i < n; ++i) {
        radio.Advance(1.0 / 60);
        for (BluetoothRadioDevice* d : devices) d->Frame();
    }
    for (BluetoothRadioDevice* d : devices) d->Frame();  // what the last advance made due
}

}  // namespace quenlit::test
