// A Java class as the game names it, for its static fields
// (AndroidJavaClass("android.content.Intent").GetStatic("ACTION_SEND")). An unknown
// class or field becomes the bridge's pending Java exception and reads as null.
#pragma once

#include <string>

#include "platform/JavaValue.h"

namespace quenlit::platform {

class AndroidJavaClass {
public:
    explicit AndroidJavaClass(std::string className);

    JavaValue GetStatic(const std::string& field) const;
    const std::string& className() const { return mClassName; }

private:
    std::string mClassName;
};

}  // namespace quenlit::platform
