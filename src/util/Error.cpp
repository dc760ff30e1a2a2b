/*
 * Does all reporting inside the constructor, on stderr first, then through the current World's log
 * and sinks.
 */
#include "util/Error.h"

#include <cstdio>
#include <vector>

#include "engine/World.h"

namespace quenlit {

namespace {

struct ErrorSinks {
    std::vector<Error::Sink> sinks;
};

}  // namespace

void Error::AddSink(engine::World& world, Sink sink) { world.Local<ErrorSinks>().sinks.push_back(std::move(sink)); }

Error::Error(std::string script, std::string method, std::string message)
    : mScript(std::move(script)), mMethod(std::move(method)), mMessage(std::move(message)) {
    std::fprintf(stderr, "quenlit: error in %s.%s: %s\n", mScript.c_str(), mMethod.c_str(), mMessage.c_str());
    engine::World* w = engine::World::CurrentOrNull();
    // With no current World, the stderr line is the whole report.
    if (!w) return;
    w->Log("error", {{"script", mScript}, {"method", mMethod}, {"code", mMessage}});
    // Sinks run before the constructor returns, with all three strings already set.
    for (const Sink& sink : w->Local<ErrorSinks>().sinks) sink(*this);
}

}  // namespace quenlit
