/*
 * Holds the class registry and the pending exception, both created on first use so that static
 * initialisation order does not matter. Register, Unregister and Find share one map; Throw,
 * ExceptionCheck and ExceptionClear share one slot per thread. Once Throw fills the slot, the
 * wrappers' calls do nothing until ExceptionClear empties it.
 */
#include "platform/JavaBridge.h"

#include <map>

#include "platform/AndroidActivity.h"
#include "platform/AndroidIntent.h"

namespace quenlit::platform {

namespace {

std::map<std::string, JavaBridge::JavaClass>& Classes() {
    // The stand-ins the game relies on are there from the start.
    static std::map<std::string, JavaBridge::JavaClass> classes = [] {
        std::map<std::string, JavaBridge::JavaClass> c;
        c[AndroidIntent::CLASS_NAME] = AndroidIntent::Definition();
        c[AndroidActivity::HOST_CLASS_NAME] = AndroidActivity::HostDefinition();
        return c;
    }();
    return classes;
}

struct Pending {
    bool raised = false;
    std::string text;
};

Pending& PendingException() {
    // JNI also keeps a pending exception per thread: one raised on another thread is not seen
    // here.
    thread_local Pending pending;
    return pending;
}

}  // namespace

std::optional<JavaBridge::JavaClass> JavaBridge::Register(const std::string& name, JavaClass javaClass) {
    std::optional<JavaClass> previous;
    auto it = Classes().find(name);
    if (it != Classes().end()) previous = std::move(it->second);
    Classes()[name] = std::move(javaClass);
    return previous;
}

void JavaBridge::Unregister(const std::string& name) { Classes().erase(name); }

// The pointer leads into the map. Adding or removing other classes leaves it valid, Unregister of
// this name ends it, and Register under this name changes what it points to.
const JavaBridge::JavaClass* JavaBridge::Find(const std::string& name) {
    auto it = Classes().find(name);
    return it == Classes().end() ? nullptr : &it->second;
}

void JavaBridge::Throw(const std::string& exception) {
    Pending& p = PendingException();
    // The first failure is the cause; a later one must not hide it.
    if (p.raised) return;
    p.raised = true;
    p.text = exception;
}

bool JavaBridge::ExceptionCheck() { return PendingException().raised; }

std::string JavaBridge::ExceptionClear() {
    Pending& p = PendingException();
    std::string text = std::move(p.text);
    // Resets the flag along with the text, whose content is unspecified after the move.
    p = Pending{};
    return text;
}

}  // namespace quenlit::platform
