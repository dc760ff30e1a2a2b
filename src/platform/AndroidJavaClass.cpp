/*
 * Reads static fields by looking the class up by name on each read, so a class replaced or
 * unregistered after construction is seen as the registry has it now.
 */
#include "platform/AndroidJavaClass.h"

#include "platform/JavaBridge.h"

namespace quenlit::platform {

AndroidJavaClass::AndroidJavaClass(std::string className) : mClassName(std::move(className)) {
    if (!JavaBridge::ExceptionCheck() && !JavaBridge::Find(mClassName)) JavaBridge::Throw("java.lang.ClassNotFoundException: " + mClassName);
}

JavaValue AndroidJavaClass::GetStatic(const std::string& field) const {
    if (JavaBridge::ExceptionCheck()) return {};
    const JavaBridge::JavaClass* c = JavaBridge::Find(mClassName);
    if (!c) {
        JavaBridge::Throw("java.lang.ClassNotFoundException: " + mClassName);
        return {};
    }
    JavaValue v = c->getStatic ? c->getStatic(field) : JavaValue();
    if (v.isNull()) JavaBridge::Throw("java.lang.NoSuchFieldError: " + mClassName + "." + field);
    return v;
}

}  // namespace quenlit::platform
