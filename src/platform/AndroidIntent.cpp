/*
 * Keeps an intent's action, type and string extras behind Java method names. The entry from
 * Definition constructs the object and serves the constants; Call then picks a branch by method
 * name and argument shape together. A known name with the wrong arguments therefore falls through
 * to the same NoSuchMethodError as an unknown name.
 */
#include "platform/AndroidIntent.h"

namespace quenlit::platform {

namespace {

// Stands in for Java's signature matching: exactly n arguments, each a string. putExtra("k", 5)
// fails here because of the int, and a null argument fails as well.
bool Strings(const std::vector<JavaValue>& args, std::size_t n) {
    if (args.size() != n) return false;
    for (const JavaValue& a : args)
        if (!a.isString()) return false;
    return true;
}

}  // namespace

JavaBridge::JavaClass AndroidIntent::Definition() {
    JavaBridge::JavaClass c;
    c.construct = [](const std::vector<JavaValue>& args) -> JavaValue::ObjectRef {
        if (!args.empty()) {
            JavaBridge::Throw("java.lang.NoSuchMethodError: android.content.Intent.<init> takes no arguments here");
            return nullptr;
        }
        // Shared ownership from the start is required, since the setters call shared_from_this().
        return std::make_shared<AndroidIntent>();
    };
    c.getStatic = [](const std::string& field) -> JavaValue {
        if (field == "ACTION_SEND") return ACTION_SEND;
        if (field == "EXTRA_SUBJECT") return EXTRA_SUBJECT;
        if (field == "EXTRA_TEXT") return EXTRA_TEXT;
        return {};
    };
    return c;
}

JavaValue AndroidIntent::Call(const std::string& method, const std::vector<JavaValue>& args) {
    // The setters return the intent itself, as Java's do.
    if (method == "setAction" && Strings(args, 1)) {
        mAction = args[0].AsString();
        return JavaValue::ObjectRef(shared_from_this());
    }
    if (method == "setType" && Strings(args, 1)) {
        mType = args[0].AsString();
        return JavaValue::ObjectRef(shared_from_this());
    }
    if (method == "putExtra" && Strings(args, 2)) {
        // A second putExtra with the same key replaces the earlier value.
        mExtras[args[0].AsString()] = args[1].AsString();
        return JavaValue::ObjectRef(shared_from_this());
    }
    // An action that was not set comes back as an empty string, not as null.
    if (method == "getAction" && args.empty()) return mAction;
    if (method == "getType" && args.empty()) return mType;
    if (method == "getStringExtra" && Strings(args, 1)) {
        auto it = mExtras.find(args[0].AsString());
        // Null keeps a missing extra distinct from one that was set to an empty string.
        return it == mExtras.end() ? JavaValue() : JavaValue(it->second);
    }
    JavaBridge::Throw("java.lang.NoSuchMethodError: android.content.Intent." + method);
    return {};
}

}  // namespace quenlit::platform
