// What a stand-in radio's Install/Uninstall keeps: the options for the plugin objects the
// game makes (one set per World, or one for all), and the class that stood under the
// plugin's name before, put back on Uninstall. Main thread only, as the class registry is.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/JavaBridge.h"

namespace engine {
class World;
}

namespace quenlit::platform {

// Plugin gives CLASS_NAME and Definition(factory); Backend is built from Options.
template <class Options, class Backend, class Plugin>
class LocalInstall {
public:
    // One per process: the registered class may ask for it at any time.
    static LocalInstall& Instance() {
        static LocalInstall installed;
        return installed;
    }

    void Install(Options options) {
        mDefaults = std::move(options);
        Register();
    }
    void Install(const engine::World& world, Options options) {
        mPerWorld[&world] = std::move(options);
        Register();
    }
    // Changes the installed options (the common ones and every World's) for the plugin
    // objects made from now on.
    template <class Change>
    void Update(Change change) {
        if (mDefaults) change(*mDefaults);
        for (auto& [world, options] : mPerWorld) change(options);
    }
    void Uninstall() {
        if (!mActive) return;
        if (mPrevious)
            JavaBridge::Register(Plugin::CLASS_NAME, *mPrevious);
        else
            JavaBridge::Unregister(Plugin::CLASS_NAME);
        mActive = false;
        mPrevious.reset();
        mDefaults.reset();
        mPerWorld.clear();
    }

private:
    LocalInstall() = default;

    void Register() {
        if (mActive) return;
        mPrevious = JavaBridge::Register(Plugin::CLASS_NAME, Plugin::Definition([](engine::World& world) {
            return Instance().Make(world);
        }));
        mActive = true;
    }

    // The world's own options, else the common ones; nothing when neither was installed.
    std::unique_ptr<Backend> Make(const engine::World& world) const {
        auto it = mPerWorld.find(&world);
        if (it != mPerWorld.end()) return std::make_unique<Backend>(it->second);
        if (mDefaults) return std::make_unique<Backend>(*mDefaults);
        return nullptr;
    }

    bool mActive = false;
    std::optional<JavaBridge::JavaClass> mPrevious;
    std::optional<Options> mDefaults;
    std::map<const engine::World*, Options> mPerWorld;
};

}  // namespace quenlit::platform
