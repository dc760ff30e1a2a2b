#include "platform/AndroidJavaObject.h"

#include "platform/JavaBridge.h"
#include "platform/JavaObject.h"

namespace quenlit::platform {

JavaValue::ObjectRef AndroidJavaObject::Construct(const std::string& className, const std::vector<JavaValue>& args) {
    if (JavaBridge::ExceptionCheck()) return nullptr;
    const JavaBridge::JavaClass* c = JavaBridge::Find(className);
    if (!c) {
        JavaBridge::Throw("java.lang.ClassNotFoundException: " + className);
        return nullptr;
    }
    // A class may be registered for its static fields alone, as the activity's host class is.
    if (!c->construct) {
        JavaBridge::Throw("java.lang.InstantiationException: " + className);
        return nullptr;
    }
    return c->construct(args);
}

JavaValue AndroidJavaObject::CallWith(const std::string& method, const std::vector<JavaValue>& args) {
    if (JavaBridge::ExceptionCheck()) return {};
    // Reached with no exception pending: a null reference was wrapped, or a failed construction's
    // exception has been cleared since.
    if (!mObject) {
        JavaBridge::Throw("java.lang.NullPointerException: " + method + " on a null object");
        return {};
    }
    return mObject->Call(method, args);
}

}  // namespace quenlit::platform
