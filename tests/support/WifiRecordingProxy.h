// A callback proxy for the Wi-Fi Direct plugin that writes down each callback as text
// ("onGroupFormed(true, 5A:..)"), for tests of the plugin and its backend. Booleans are
// known by the callback's signature, since our values cannot tell a false from a 0.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "connectivity/WifiP2p.h"
#include "platform/AndroidJavaProxy.h"

namespace quenlit::test {

class WifiRecordingProxy : public platform::AndroidJavaProxy {
public:
    WifiRecordingProxy() : AndroidJavaProxy(WifiP2p::CALLBACK_INTERFACE) {}

    platform::JavaValue Call(const std::string& method, const std::vector<platform::JavaValue>& args) override {
        std::string text = method + "(";
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (i) text += ", ";
            if (args[i].isString())
                text += args[i].AsString();
            else if (IsBool(method, i))
                text += args[i].AsBool() ? "true" : "false";
            else
                text += std::to_string(args[i].AsInt());
        }
        calls.push_back(text + ")");
        return {};
    }

    bool Saw(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    // The calls whose text starts with `prefix`, in order.
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

    std::vector<std::string> calls;

private:
    static bool IsBool(const std::string& method, std::size_t i) {
        return (method == "onInitialized" && i == 1) || (method == "onGroupFormed" && i == 0) || (method == "onThisDeviceChanged" && i == 3) ||
               method == "onConnectionChanged";
    }
};

}  // namespace quenlit::test
