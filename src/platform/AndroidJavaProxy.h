// A Java interface implemented on our side: the object handed to a Java plugin as its
// callback. The plugin calls it by method name with Java values; a subclass answers the
// names the interface has. Calls arrive on the main thread (the plugin stand-ins post
// them to the World that made them).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/JavaObject.h"

namespace quenlit::platform {

class AndroidJavaProxy : public JavaObject {
public:
    explicit AndroidJavaProxy(std::string interfaceName) : mInterfaceName(std::move(interfaceName)) {}
    std::string className() const override { return mInterfaceName; }

private:
    std::string mInterfaceName;
};

}  // namespace quenlit::platform
