#include "services/Analytics.h"

#include "engine/World.h"

namespace quenlit {

void Analytics::LogEvent(const std::string& name, const std::string& param, const std::string& value) {
    engine::World::Current().Log("analytics", {{"name", name}, {"param", param}, {"value", value}});
}

}  // namespace quenlit
