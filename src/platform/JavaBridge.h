// Our stand-in for the engine's Android Java bridge: a registry that maps Java class
// names to C++ stand-ins (how to construct one, its static fields), and the pending
// Java exception. As over JNI, a call made while an exception is pending does nothing,
// so a failure part-way through a sequence of calls skips the rest; the caller checks
// once at the end. Used from the main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/JavaValue.h"

namespace quenlit::platform {

class JavaBridge {
public:
    struct JavaClass {
        std::function<JavaValue::ObjectRef(const std::vector<JavaValue>& args)> construct;  // empty: no public constructor
        std::function<JavaValue(const std::string& field)> getStatic;                       // null for an unknown field
    };

    JavaBridge() = delete;

    // Adds or replaces a class; returns what was registered under the name before, so a
    // test can put it back.
    static std::optional<JavaClass> Register(const std::string& name, JavaClass javaClass);
    static void Unregister(const std::string& name);
    static const JavaClass* Find(const std::string& name);

    // Raises a Java exception ("java.lang.NoSuchMethodError: setFoo"); the first one stays.
    static void Throw(const std::string& exception);
    static bool ExceptionCheck();
    // The pending exception's text, now cleared; empty when there was none.
    static std::string ExceptionClear();
};

}  // namespace quenlit::platform
