// A callback proxy that writes down each callback as text ("onDeviceFound(5A:.., Host)"),
// for tests of a plugin and its backends. Numbers are written as numbers unless IsBool
// says the callback's signature makes that argument a boolean, since our values cannot
// tell a false from a 0.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/AndroidJavaProxy.h"

namespace quenlit::test {

class RecordingProxy : public platform::AndroidJavaProxy {
public:
    explicit RecordingProxy(const std::string& interfaceName) : AndroidJavaProxy(interfaceName) {}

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

protected:
    virtual bool IsBool(const std::string&, std::size_t) const { return false; }
};

}  // namespace quenlit::test
