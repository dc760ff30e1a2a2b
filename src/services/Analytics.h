// Usage events: a name, one parameter name and its value. Each is noted in the event
// log; the analytics service receives them once it exists on this device.
#pragma once

#include <string>

namespace quenlit {

class Analytics {
public:
    static void LogEvent(const std::string& name, const std::string& param, const std::string& value);
};

}  // namespace quenlit
