// The reports of a plugin stand-in's backend on their way to the callback proxy the game
// handed to "initialize". Any thread may report; Deliver hands the reports, in order, to
// the proxy on the main thread of the plugin's World, one frame's worth at a time. Once
// closed (the plugin cleared or gone) reports are dropped, so nothing reaches a bridge
// that no longer holds the plugin.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/JavaValue.h"

namespace engine {
class World;
}

namespace quenlit::platform {

class PluginEvents {
public:
    struct Event {
        std::string method;
        std::vector<JavaValue> args;
    };

    virtual ~PluginEvents() = default;

    void Push(std::string method, std::vector<JavaValue> args);
    // The reports so far, oldest first; the queue is then empty.
    std::vector<Event> Take();
    void Close();
    bool closed() const;

    // Starts handing `events` to `callback` every frame of `world` until they are closed.
    // `plugin` names the plugin when a callback raises (Java would log it and go on).
    static void Deliver(engine::World& world, std::shared_ptr<PluginEvents> events, JavaValue::ObjectRef callback, const char* plugin);

private:
    static void Pump(engine::World* world, std::shared_ptr<PluginEvents> events, JavaValue::ObjectRef callback, const char* plugin);

    mutable std::mutex mMutex;
    std::vector<Event> mEvents;
    bool mClosed = false;
};

}  // namespace quenlit::platform
