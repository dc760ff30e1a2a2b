#include "Log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace quenlit::server {

namespace {
std::atomic<bool> gEnabled{true};
std::mutex gMutex;

std::string Now() {
    auto now = std::chrono::system_clock::now();
    std::time_t secs = std::chrono::system_clock::to_time_t(now);
    long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}
}  // namespace

void Log::Enable(bool on) { gEnabled = on; }

void Log::Event(std::string_view ev, nlohmann::json fields) {
    if (!gEnabled) return;
    nlohmann::ordered_json line;
    line["t"] = Now();
    line["ev"] = ev;
    for (auto& [k, v] : fields.items()) line[k] = v;
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard<std::mutex> lock(gMutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace quenlit::server
