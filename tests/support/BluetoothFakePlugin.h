// A stand-in for the Bluetooth plugin that records every call the bridge makes and
// answers the getters from `answers`. Registered under the plugin's class name for the
// life of a BluetoothFakePluginClass; each construction makes a new fake. A test plays the
// plugin's side by calling Report(...), which reaches the bridge through the proxy it gave
// to "initialize", as a posted callback would.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connectivity/Bluetooth.h"
#include "platform/JavaBridge.h"
#include "platform/JavaObject.h"

namespace quenlit::test {

class BluetoothFakePlugin : public platform::JavaObject {
public:
    struct Answers {
        bool available = true;
        int state = Bluetooth::STATE_ON;
        int scanMode = Bluetooth::SCAN_MODE_CONNECTABLE;
        bool discovering = false;
        std::string address = "02:00:00:00:00:00";
        std::string name = "Tester";
        bool needsLocationPermission = false;
    };
    struct Made {
        std::string method;
        std::vector<platform::JavaValue> args;
    };

    std::string className() const override { return Bluetooth::PLUGIN_CLASS; }
    platform::JavaValue Call(const std::string& method, const std::vector<platform::JavaValue>& args) override {
        calls.push_back({method, args});
        if (onCall) onCall(method);
        if (method == throwOn) {
            platform::JavaBridge::Throw("java.lang.IllegalStateException: " + method + " failed");
            return {};
        }
        if (method == "initialize" && args.size() == 4) callback = args[1].AsObject();
        if (method == "isAvailable") return answers.available;
        if (method == "getState") return answers.state;
        if (method == "getScanMode") return answers.scanMode;
        if (method == "isDiscovering") return answers.discovering;
        if (method == "getAddress") return answers.address;
        if (method == "getName") return answers.name;
        if (method == "doNeedLocationPermission") return answers.needsLocationPermission;
        return {};
    }

    // The names of the calls so far, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const Made& c : calls) out.push_back(c.method);
        return out;
    }
    // The last call of that method, if any.
    std::optional<Made> Last(const std::string& method) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->method == method) return *it;
        return std::nullopt;
    }
    void Report(const std::string& callbackMethod, const std::vector<platform::JavaValue>& args) const {
        if (callback) callback->Call(callbackMethod, args);
    }

    Answers answers;
    std::vector<Made> calls;
    platform::JavaValue::ObjectRef callback;
    std::function<void(const std::string& method)> onCall;  // sees the world as the call finds it
    std::string throwOn;                                    // this method raises a Java exception
};

// Registers the fake under the plugin's class name; puts the previous entry back when done.
class BluetoothFakePluginClass {
public:
    explicit BluetoothFakePluginClass(BluetoothFakePlugin::Answers answers = {}) : mAnswers(answers) {
        platform::JavaBridge::JavaClass c;
        c.construct = [this](const std::vector<platform::JavaValue>&) -> platform::JavaValue::ObjectRef {
            made.push_back(std::make_shared<BluetoothFakePlugin>());
            made.back()->answers = mAnswers;
            return made.back();
        };
        mPrevious = platform::JavaBridge::Register(Bluetooth::PLUGIN_CLASS, std::move(c));
    }
    ~BluetoothFakePluginClass() {
        if (mPrevious)
            platform::JavaBridge::Register(Bluetooth::PLUGIN_CLASS, *mPrevious);
        else
            platform::JavaBridge::Unregister(Bluetooth::PLUGIN_CLASS);
    }
    BluetoothFakePluginClass(const BluetoothFakePluginClass&) = delete;
    BluetoothFakePluginClass& operator=(const BluetoothFakePluginClass&) = delete;

    // The plugin made last (the bridge's current one).
    BluetoothFakePlugin& plugin() const { return *made.back(); }

    std::vector<std::shared_ptr<BluetoothFakePlugin>> made;

private:
    BluetoothFakePlugin::Answers mAnswers;
    std::optional<platform::JavaBridge::JavaClass> mPrevious;
};

}  // namespace quenlit::test
