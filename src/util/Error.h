// A failure, reported where it happens: Error("GameController", "ExecAI", "side-second-try-null").
// Constructing one writes a line on stderr and an "error" event in the harness log, then
// hands the report to the sinks the application registered for the current World, in the
// order they were added (the report post, the apology toast). It never throws; the caller
// then goes on. A World without sinks (a bare test World) only logs.
#pragma once

#include <functional>
#include <string>

namespace engine {
class World;
}

namespace quenlit {

class Error {
public:
    Error(std::string script, std::string method, std::string message);

    const std::string& script() const { return mScript; }
    const std::string& method() const { return mMethod; }
    const std::string& message() const { return mMessage; }

    using Sink = std::function<void(const Error&)>;
    // Every later Error raised while `world` is current reaches `sink`.
    static void AddSink(engine::World& world, Sink sink);

private:
    std::string mScript, mMethod, mMessage;
};

}  // namespace quenlit
