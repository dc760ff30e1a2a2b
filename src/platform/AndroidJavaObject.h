// A Java object as the game holds it: created by class name through the bridge's
// registry, or wrapping a reference a call returned. Call(method, args...) runs the
// stand-in's method. Failures (unknown class or method, a null object, the stand-in's
// own errors) become the bridge's pending Java exception; while one is pending, calls
// do nothing and return null.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/JavaValue.h"

namespace quenlit::platform {

class AndroidJavaObject {
public:
    template <class... Args>
    explicit AndroidJavaObject(const std::string& className, const Args&... constructorArgs)
        : AndroidJavaObject(Construct(className, {JavaValue(constructorArgs)...})) {}
    explicit AndroidJavaObject(JavaValue::ObjectRef object) : mObject(std::move(object)) {}

    template <class... Args>
    JavaValue Call(const std::string& method, const Args&... args) {
        return CallWith(method, {JavaValue(args)...});
    }
    JavaValue CallWith(const std::string& method, const std::vector<JavaValue>& args);

    bool isNull() const { return !mObject; }
    const JavaValue::ObjectRef& object() const { return mObject; }
    // Passed as an argument, the object goes by reference, as in Java.
    operator JavaValue() const { return JavaValue(mObject); }

private:
    static JavaValue::ObjectRef Construct(const std::string& className, const std::vector<JavaValue>& args);
    JavaValue::ObjectRef mObject;
};

}  // namespace quenlit::platform
