// A stand-in for a plugin object that records every call the bridge makes. A test plays
// the plugin's side by calling Report(...), which reaches the bridge through the proxy it
// gave to "initialize" (its second argument), as a posted callback would.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/JavaObject.h"

namespace quenlit::test {

class FakePlugin : public platform::JavaObject {
public:
    struct Made {
        std::string method;
        std::vector<platform::JavaValue> args;
    };

    // `initializeArgs`: how many arguments the plugin's "initialize" takes.
    FakePlugin(std::string className, std::size_t initializeArgs) : mClassName(std::move(className)), mInitializeArgs(initializeArgs) {}

    std::string className() const override { return mClassName; }
    platform::JavaValue Call(const std::string& method, const std::vector<platform::JavaValue>& args) override {
        Record(method, args);
        KeepCallback(method, args);
        return {};
    }

    // The names of the calls so far, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const Made& c : calls) out.push_back(c.method);
        return out;
    }
    // The calls of that method, in order.
    std::vector<Made> All(const std::string& method) const {
        std::vector<Made> out;
        for (const Made& c : calls)
            if (c.method == method) out.push_back(c);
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

    std::vector<Made> calls;
    platform::JavaValue::ObjectRef callback;

protected:
    void Record(const std::string& method, const std::vector<platform::JavaValue>& args) { calls.push_back({method, args}); }
    void KeepCallback(const std::string& method, const std::vector<platform::JavaValue>& args) {
        if (method == "initialize" && args.size() == mInitializeArgs) callback = args[1].AsObject();
    }

private:
    std::string mClassName;
    std::size_t mInitializeArgs;
};

}  // namespace quenlit::test
