#include "ui/Error.h"

#include <cstdio>

#include "engine/World.h"

namespace quenlit {

Error::Error(std::string script, std::string method, std::string message)
    : mScript(std::move(script)), mMethod(std::move(method)), mMessage(std::move(message)) {
    std::fprintf(stderr, "quenlit: error in %s.%s: %s\n", mScript.c_str(), mMethod.c_str(), mMessage.c_str());
    if (engine::World* w = engine::World::CurrentOrNull()) w->Log("error", {{"script", mScript}, {"method", mMethod}, {"code", mMessage}});
}

}  // namespace quenlit
