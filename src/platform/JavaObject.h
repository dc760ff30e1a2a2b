// The C++ stand-in of one Java object behind the bridge. A stand-in answers the methods
// its Java class has; an unknown method or a failure raises a Java exception through
// JavaBridge::Throw and returns null, never a C++ exception.
#pragma once

#include <string>
#include <vector>

#include "platform/JavaValue.h"

namespace quenlit::platform {

class JavaObject {
public:
    virtual ~JavaObject() = default;
    virtual std::string className() const = 0;
    virtual JavaValue Call(const std::string& method, const std::vector<JavaValue>& args) = 0;
};

}  // namespace quenlit::platform
