// How a plugin stand-in checks a call's arguments against a Java method's parameters, as
// the Java method lookup would. Our values carry no Java type for int, boolean and
// String[], so those (Plain) only refuse strings, objects and null.
#pragma once

#include <string>
#include <vector>

#include "platform/JavaValue.h"

namespace quenlit::platform {

enum class JavaArg { Object, String, Plain };

inline bool JavaArgsMatch(const std::vector<JavaValue>& args, const std::vector<JavaArg>& kinds) {
    if (args.size() != kinds.size()) return false;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const JavaValue& v = args[i];
        switch (kinds[i]) {
            case JavaArg::Object:
                if (!v.isObject()) return false;
                break;
            case JavaArg::String:
                if (!v.isString()) return false;
                break;
            case JavaArg::Plain:
                if (v.isString() || v.isObject() || v.isNull()) return false;
                break;
        }
    }
    return true;
}

}  // namespace quenlit::platform
