// Stand-in for "android.content.Intent": an action, a MIME type and string extras,
// set through the methods the game calls ("setAction", "putExtra", "setType") and read
// back by whoever starts it ("getAction", "getType", "getStringExtra").
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/JavaBridge.h"
#include "platform/JavaObject.h"

namespace quenlit::platform {

class AndroidIntent : public JavaObject, public std::enable_shared_from_this<AndroidIntent> {
public:
    static constexpr const char* CLASS_NAME = "android.content.Intent";
    static constexpr const char* ACTION_SEND = "android.intent.action.SEND";
    static constexpr const char* EXTRA_SUBJECT = "android.intent.extra.SUBJECT";
    static constexpr const char* EXTRA_TEXT = "android.intent.extra.TEXT";

    // The registry's entry: construct (no arguments) and the static fields above.
    static JavaBridge::JavaClass Definition();

    std::string className() const override { return CLASS_NAME; }
    JavaValue Call(const std::string& method, const std::vector<JavaValue>& args) override;

private:
    std::string mAction;
    std::string mType;
    std::map<std::string, std::string> mExtras;
};

}  // namespace quenlit::platform
