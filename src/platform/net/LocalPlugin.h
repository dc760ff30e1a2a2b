// What the plugin stand-ins (Bluetooth, Wi-Fi Direct) share as Java objects. The registry
// makes one for the current World with a backend from a factory. It answers "initialize"
// once, "clear", and every method of its plugin's table with the parameter kinds checked
// as the Java method lookup would (a wrong call raises NoSuchMethodError); no table method
// runs before "initialize" or after "clear" (IllegalStateException). The backend's
// reports reach the callback proxy given to "initialize" on the World's main thread, in
// order; after "clear" (or destruction) none arrives, even one already reported.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/World.h"
#include "platform/JavaBridge.h"
#include "platform/JavaObject.h"
#include "platform/net/JavaArgs.h"
#include "platform/net/PluginEvents.h"

namespace quenlit::platform {

template <class Backend, class Events>
class LocalPlugin : public JavaObject {
public:
    using Args = std::vector<JavaValue>;
    // One method of the plugin's table: its name, parameter kinds and work.
    struct Method {
        const char* name;
        std::vector<JavaArg> kinds;
        JavaValue (*run)(Backend&, const Args&);
    };
    // Makes the backend for a plugin created while `world` is current; nullptr refuses.
    using BackendFactory = std::function<std::unique_ptr<Backend>(engine::World& world)>;

    ~LocalPlugin() override { Clear(); }
    LocalPlugin(const LocalPlugin&) = delete;
    LocalPlugin& operator=(const LocalPlugin&) = delete;

    JavaValue Call(const std::string& method, const Args& args) final {
        if (method == "initialize") {
            if (!JavaArgsMatch(args, InitializeKinds())) return NoSuchMethod(method);
            if (mPhase != Phase::New) return Raise("java.lang.IllegalStateException: initialize called twice");
            if (Start(args)) mPhase = Phase::Initialized;
            return {};
        }
        if (method == "clear") {
            if (!args.empty()) return NoSuchMethod(method);
            Clear();
            return {};
        }
        for (const Method& m : Methods()) {
            if (method != m.name) continue;
            if (!JavaArgsMatch(args, m.kinds)) return NoSuchMethod(method);
            if (mPhase != Phase::Initialized)
                return Raise("java.lang.IllegalStateException: " + method + (mPhase == Phase::New ? " before initialize" : " after clear"));
            return m.run(*mBackend, args);
        }
        return NoSuchMethod(method);
    }

    bool initialized() const { return mPhase == Phase::Initialized; }
    bool cleared() const { return mPhase == Phase::Cleared; }
    Backend& backend() { return *mBackend; }

protected:
    LocalPlugin(engine::World& world, std::unique_ptr<Backend> backend)
        : mWorld(&world), mBackend(std::move(backend)), mEvents(std::make_shared<Events>()) {}

    // A registry entry whose constructor (no arguments) makes a `Plugin` for the current
    // World; `noDevice` ends the exception raised when the factory gives no backend.
    template <class Plugin>
    static JavaBridge::JavaClass DefinitionOf(BackendFactory factory, const char* noDevice) {
        JavaBridge::JavaClass c;
        c.construct = [factory = std::move(factory), noDevice](const Args& args) -> JavaValue::ObjectRef {
            if (!args.empty()) {
                JavaBridge::Throw(std::string("java.lang.NoSuchMethodError: ") + Plugin::CLASS_NAME + ".<init>");
                return nullptr;
            }
            engine::World* world = engine::World::CurrentOrNull();
            std::unique_ptr<Backend> backend = world ? factory(*world) : nullptr;
            if (!backend) {
                JavaBridge::Throw(std::string("java.lang.IllegalStateException: ") + noDevice);
                return nullptr;
            }
            return std::make_shared<Plugin>(*world, std::move(backend));
        };
        return c;
    }

    // The plugin's own: the parameters of "initialize", what it does once they are checked
    // (false when it raised and the plugin stays uninitialised), and its table.
    virtual std::vector<JavaArg> InitializeKinds() const = 0;
    virtual bool Start(const Args& args) = 0;
    virtual const std::vector<Method>& Methods() const = 0;

    // Starts handing the backend's reports to `callback`; `label` names the plugin when a
    // callback raises.
    void Deliver(JavaValue::ObjectRef callback, const char* label) { PluginEvents::Deliver(*mWorld, mEvents, std::move(callback), label); }
    const std::shared_ptr<Events>& events() const { return mEvents; }

    JavaValue NoSuchMethod(const std::string& method) const {
        return Raise("java.lang.NoSuchMethodError: " + className() + "." + method);
    }
    static JavaValue Raise(const std::string& exception) {
        JavaBridge::Throw(exception);
        return {};
    }

private:
    enum class Phase { New, Initialized, Cleared };

    void Clear() {
        if (mPhase == Phase::Cleared) return;
        mEvents->Close();
        if (mPhase == Phase::Initialized) mBackend->Clear();
        mPhase = Phase::Cleared;
    }

    engine::World* mWorld;
    std::unique_ptr<Backend> mBackend;
    std::shared_ptr<Events> mEvents;
    Phase mPhase = Phase::New;
};

}  // namespace quenlit::platform
