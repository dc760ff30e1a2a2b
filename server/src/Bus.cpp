/*
 * Picks the cluster bus from the settings: none when the setting is empty, a Redis one when built
 * in and its URL parses, otherwise an error text.
 */
#include "Bus.h"

#ifdef QUENLIT_HAVE_REDIS
#include "RedisBus.h"
#endif

namespace quenlit::server {

std::unique_ptr<Bus> OpenBus(const Settings& settings, std::string& error) {
    error.clear();
    if (settings.bus.empty()) return nullptr;
#ifdef QUENLIT_HAVE_REDIS
    std::string host;
    int port = 0;
    if (!ParseRedisUrl(settings.bus, host, port)) {
        error = "bus: want redis://HOST:PORT";
        return nullptr;
    }
    auto bus = std::make_unique<RedisBus>(host, port, settings.presenceTtlS);
    error = bus->error();
    // A bus that reported an error is destroyed on return, so the caller gets either a bus or an
    // error.
    return error.empty() ? std::move(bus) : nullptr;
#else
    error = "bus: this quenlit-server was built without Redis (install libhiredis-dev and rebuild)";
    return nullptr;
#endif
}

}  // namespace quenlit::server
