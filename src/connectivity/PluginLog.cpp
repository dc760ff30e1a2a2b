/*
 * Turns one plugin report into a log event of the current World, giving each argument a field
 * typed by the value it holds.
 */
#include "connectivity/PluginLog.h"

#include "engine/World.h"

namespace quenlit {

void LogPluginCallback(const char* ev, const std::string& method, const std::vector<platform::JavaValue>& args) {
    static const char* const kArg[] = {"a0", "a1", "a2", "a3"};
    std::vector<engine::LogField> fields{{"callback", method}};
    // Only four field names exist, so a fifth argument and later ones are left out.
    for (std::size_t i = 0; i < args.size() && i < std::size(kArg); ++i) {
        if (args[i].isString())
            fields.emplace_back(kArg[i], args[i].AsString());
        else if (args[i].isBool())
            fields.emplace_back(kArg[i], args[i].AsBool());
        else
            fields.emplace_back(kArg[i], args[i].AsInt());
    }
    engine::World::Current().Log(ev, std::move(fields));
}

}  // namespace quenlit
