// A stand-in for the Bluetooth plugin that records every call the bridge makes and
// answers the getters from `answers`. Registered under the plugin's class name for the
// life of a BluetoothFakePluginClass; each construction makes a new fake.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "connectivity/Bluetooth.h"
#include "platform/AndroidCodes.h"
#include "platform/JavaBridge.h"
#include "support/FakePlugin.h"
#include "support/FakePluginClass.h"

namespace quenlit::test {

class BluetoothFakePlugin : public FakePlugin {
public:
    struct Answers {
        bool available = true;
        int state = platform::BluetoothAdapter::STATE_ON;
        int scanMode = platform::BluetoothAdapter::SCAN_MODE_CONNECTABLE;
        bool discovering = false;
        std::string address = "02:00:00:00:00:00";
        std::string name = "Tester";
        bool needsLocationPermission = false;
    };

    BluetoothFakePlugin() : FakePlugin(Bluetooth::PLUGIN_CLASS, 4) {}

    platform::JavaValue Call(const std::string& method, const std::vector<platform::JavaValue>& args) override {
        Record(method, args);
        if (onCall) onCall(method);
        if (method == throwOn) {
            platform::JavaBridge::Throw("java.lang.IllegalStateException: " + method + " failed");
            return {};
        }
        KeepCallback(method, args);
        if (method == "isAvailable") return answers.available;
        if (method == "getState") return answers.state;
        if (method == "getScanMode") return answers.scanMode;
        if (method == "isDiscovering") return answers.discovering;
        if (method == "getAddress") return answers.address;
        if (method == "getName") return answers.name;
        if (method == "doNeedLocationPermission") return answers.needsLocationPermission;
        return {};
    }

    Answers answers;
    std::function<void(const std::string& method)> onCall;  // sees the world as the call finds it
    std::string throwOn;                                    // this method raises a Java exception
};

class BluetoothFakePluginClass : public FakePluginClass<BluetoothFakePlugin> {
public:
    explicit BluetoothFakePluginClass(BluetoothFakePlugin::Answers answers = {})
        : FakePluginClass(Bluetooth::PLUGIN_CLASS, [answers] {
              auto p = std::make_shared<BluetoothFakePlugin>();
              p->answers = answers;
              return p;
          }) {}
};

}  // namespace quenlit::test
