/*
 * Queues reports from other threads and replays them in work posted to a World. Deliver posts the
 * first Pump, which takes the whole queue, runs the callback on it and posts its successor, until
 * Close ends the chain. One mutex guards the queue and the closed flag; it is not held during a
 * callback, so a callback may itself lead to Push or Close.
 */
#include "platform/net/PluginEvents.h"

#include <cstdio>

#include "engine/World.h"
#include "platform/JavaBridge.h"
#include "platform/JavaObject.h"

namespace quenlit::platform {

void PluginEvents::Push(std::string method, std::vector<JavaValue> args) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mClosed) return;
    mEvents.push_back({std::move(method), std::move(args)});
}

std::vector<PluginEvents::Event> PluginEvents::Take() {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Event> out;
    out.swap(mEvents);
    return out;
}

void PluginEvents::Close() {
    std::lock_guard<std::mutex> lock(mMutex);
    mClosed = true;
    mEvents.clear();
}

bool PluginEvents::closed() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mClosed;
}

void PluginEvents::Deliver(engine::World& world, std::shared_ptr<PluginEvents> events, JavaValue::ObjectRef callback, const char* plugin) {
    engine::World* w = &world;
    world.Post([w, events = std::move(events), callback = std::move(callback), plugin]() mutable { Pump(w, std::move(events), std::move(callback), plugin); });
}

void PluginEvents::Pump(engine::World* world, std::shared_ptr<PluginEvents> events, JavaValue::ObjectRef callback, const char* plugin) {
    // Reports pushed while this batch runs wait for the next Pump. Close cannot empty a batch
    // already taken, hence the check before each call.
    for (Event& e : events->Take()) {
        // A callback may clear the plugin; what was reported before that is void too.
        if (events->closed()) break;
        callback->Call(e.method, e.args);
        // The proxy raised: Java would hand the exception to the plugin's thread, which
        // logs it and goes on.
        if (JavaBridge::ExceptionCheck()) std::fprintf(stderr, "%s plugin: %s threw %s\n", plugin, e.method.c_str(), JavaBridge::ExceptionClear().c_str());
    }
    if (events->closed()) return;
    // Posting the successor last keeps one Pump pending per Deliver, so batches cannot overlap or
    // overtake each other.
    world->Post([world, events = std::move(events), callback = std::move(callback), plugin]() mutable { Pump(world, std::move(events), std::move(callback), plugin); });
}

}  // namespace quenlit::platform
