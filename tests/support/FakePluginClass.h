// Registers a fake plugin under the plugin's class name for its life; each construction
// makes a new fake with `make`. Puts the previous entry back when done.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/JavaBridge.h"

namespace quenlit::test {

template <class Plugin>
class FakePluginClass {
public:
    explicit FakePluginClass(std::string className, std::function<std::shared_ptr<Plugin>()> make = [] { return std::make_shared<Plugin>(); })
        : mClassName(std::move(className)) {
        platform::JavaBridge::JavaClass c;
        c.construct = [this, make = std::move(make)](const std::vector<platform::JavaValue>&) -> platform::JavaValue::ObjectRef {
            made.push_back(make());
            return made.back();
        };
        mPrevious = platform::JavaBridge::Register(mClassName, std::move(c));
    }
    ~FakePluginClass() {
        if (mPrevious)
            platform::JavaBridge::Register(mClassName, *mPrevious);
        else
            platform::JavaBridge::Unregister(mClassName);
    }
    FakePluginClass(const FakePluginClass&) = delete;
    FakePluginClass& operator=(const FakePluginClass&) = delete;

    // The plugin made last (the bridge's current one).
    Plugin& plugin() const { return *made.back(); }

    std::vector<std::shared_ptr<Plugin>> made;

private:
    std::string mClassName;
    std::optional<platform::JavaBridge::JavaClass> mPrevious;
};

}  // namespace quenlit::test
