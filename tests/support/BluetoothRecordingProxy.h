// A callback proxy for the Bluetooth plugin that writes down each callback as text
// ("onDeviceFound(5A:.., Host)"), for tests of the plugin and its backends.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "connectivity/Bluetooth.h"
#include "platform/AndroidJavaProxy.h"

namespace quenlit::test {

class BluetoothRecordingProxy : public platform::AndroidJavaProxy {
public:
    BluetoothRecordingProxy() : AndroidJavaProxy(Bluetooth::CALLBACK_INTERFACE) {}

    platform::JavaValue Call(const std::string& method, const std::vector<platform::JavaValue>& args) override {
        std::string text = method + "(";
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (i) text += ", ";
            text += args[i].isString() ? args[i].AsString() : std::to_string(args[i].AsInt());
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
};

}  // namespace quenlit::test
