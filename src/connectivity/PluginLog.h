// A plugin's report as a harness log event: {"callback": name, "a0": first argument, ...},
// strings, booleans and numbers as they came, so scripts can wait for them.
#pragma once

#include <string>
#include <vector>

#include "platform/JavaValue.h"

namespace quenlit {

void LogPluginCallback(const char* ev, const std::string& method, const std::vector<platform::JavaValue>& args);

}  // namespace quenlit
