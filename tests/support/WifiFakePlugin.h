// A stand-in for the Wi-Fi Direct plugin that records every call the bridge makes.
// Registered under the plugin's class name for the life of a WifiFakePluginClass; each
// construction makes a new fake. A test plays the plugin's side by calling Report(...),
// which reaches the bridge through the proxy it gave to "initialize", as a posted
// callback would.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connectivity/WifiP2p.h"
#include "platform/JavaBridge.h"
#include "platform/JavaObject.h"

namespace quenlit::test {

class WifiFakePlugin : public platform::JavaObject {
public:
    struct Made {
        std::string method;
        std::vector<platform::JavaValue> args;
    };

    std::string className() const override { return WifiP2p::PLUGIN_CLASS; }
    platform::JavaValue Call(const std::string& method, const std::vector<platform::JavaValue>& args) override {
        calls.push_back({method, args});
        if (method == "initialize" && args.size() == 2) callback = args[1].AsObject();
        return {};
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const Made& c : calls) out.push_back(c.method);
        return out;
    }
    std::vector<Made> All(const std::string& method) const {
        std::vector<Made> out;
        for (const Made& c : calls)
            if (c.method == method) out.push_back(c);
        return out;
    }
    void Report(const std::string& callbackMethod, const std::vector<platform::JavaValue>& args) const {
        if (callback) callback->Call(callbackMethod, args);
    }

    std::vector<Made> calls;
    platform::JavaValue::ObjectRef callback;
};

// Registers the fake under the plugin's class name; puts the previous entry back when done.
class WifiFakePluginClass {
public:
    WifiFakePluginClass() {
        platform::JavaBridge::JavaClass c;
        c.construct = [this](const std::vector<platform::JavaValue>&) -> platform::JavaValue::ObjectRef {
            made.push_back(std::make_shared<WifiFakePlugin>());
            return made.back();
        };
        mPrevious = platform::JavaBridge::Register(WifiP2p::PLUGIN_CLASS, std::move(c));
    }
    ~WifiFakePluginClass() {
        if (mPrevious)
            platform::JavaBridge::Register(WifiP2p::PLUGIN_CLASS, *mPrevious);
        else
            platform::JavaBridge::Unregister(WifiP2p::PLUGIN_CLASS);
    }
    WifiFakePluginClass(const WifiFakePluginClass&) = delete;
    WifiFakePluginClass& operator=(const WifiFakePluginClass&) = delete;

    WifiFakePlugin& plugin() const { return *made.back(); }

    std::vector<std::shared_ptr<WifiFakePlugin>> made;

private:
    std::optional<platform::JavaBridge::JavaClass> mPrevious;
};

}  // namespace quenlit::test
