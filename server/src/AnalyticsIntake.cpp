/*
 * Turns the body of one analytics post into checked events and hands them to the store as a single
 * batch. Post works from the cheapest test to the dearest: body size, form fields, batch id, JSON
 * shape, event count, then Check on each event, which leans on the two number tests. The first
 * failure ends the request with a 400, so the store sees a batch only when every event in it
 * passed. The final answer comes from the store's callback.
 */
#include "AnalyticsIntake.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Log.h"
#include "Service.h"
#include "WebEndpoint.h"

namespace quenlit::server {

namespace {

constexpr std::size_t MAX_NAME_BYTES = 64;
constexpr std::size_t MAX_VALUE_BYTES = 256;

// True when the whole text is a decimal integer within min and max. It is parsed as 64 bits first,
// so "2147483648" for an int parses and then fails the max, while a text too big for 64 bits sets
// ec. The end test refuses trailing characters, as in "12x".
bool WholeNumber(const std::string& v, std::int64_t min, std::int64_t max) {
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    return ec == std::errc() && end == v.data() + v.size() && n >= min && n <= max;
}

bool RealNumber(const std::string& v) {
    // An empty text must be refused here: strtod would consume nothing and the end test below
    // would still match.
    if (v.empty() || v.size() > 64) return false;
    char* end = nullptr;
    double d = std::strtod(v.c_str(), &end);
    // Overflow such as "1e999" comes back as infinity, and strtod also reads "inf" and "nan";
    // isfinite refuses them all.
    return end == v.c_str() + v.size() && std::isfinite(d);
}

// One event, or why it is not one.
std::string Check(const nlohmann::json& e, AnalyticsEvent& out) {
    if (!e.is_array() || e.size() != 4) return "an event is [name, parameter, type, value]";
    for (const auto& part : e)
        if (!part.is_string()) return "every part of an event is a string";
    // `out` is filled before the limits are tested, so after a refusal it holds a rejected event
    // and must not be used.
    out.name = e[0].get<std::string>();
    out.param = e[1].get<std::string>();
    out.type = e[2].get<std::string>();
    out.value = e[3].get<std::string>();
    // The parameter may be empty; the event name may not.
    if (out.name.empty() || out.name.size() > MAX_NAME_BYTES || out.param.size() > MAX_NAME_BYTES) return "a name of 1 to 64 bytes";
    if (out.value.size() > MAX_VALUE_BYTES) return "a value over 256 bytes";
    bool typed = out.type == "string" || (out.type == "int" && WholeNumber(out.value, INT32_MIN, INT32_MAX)) ||
                 (out.type == "long" && WholeNumber(out.value, INT64_MIN, INT64_MAX)) || (out.type == "double" && RealNumber(out.value));
    // Cuts the client's text so that the reply and the log line stay short.
    if (!typed) return "type " + out.type.substr(0, 16) + " with value " + out.value.substr(0, 32);
    return {};
}

}  // namespace

void AnalyticsIntake::Post(const std::string& body, std::function<void(WebReply)> reply) {
    const Settings& s = mService.settings();
    // Captures by reference, so it may only be called while Post is running; the store's callback
    // below does not use it.
    auto refuse = [&](const std::string& why) {
        Log::Event("error", {{"route", "/analytics"}, {"error", "bad-batch"}, {"why", why}});
        reply(WebReply{400, "text/plain; charset=utf-8", why + "\n"});
    };
    if (static_cast<std::int64_t>(body.size()) > s.formBytes) return refuse("batch over " + std::to_string(s.formBytes) + " bytes");
    std::string why;
    std::optional<FormFields> fields = WebEndpoint::DecodeForm(body, why);
    if (!fields) return refuse(why);
    const std::string* batch = nullptr;
    const std::string* events = nullptr;
    // batch and events point into the strings held by `fields`, which must stay alive and
    // unchanged until Post is done with them.
    for (const auto& [k, v] : *fields) {
        const std::string** slot = k == "b" ? &batch : k == "e" ? &events : nullptr;
        if (!slot) return refuse("unknown field " + k.substr(0, 32));
        if (*slot) return refuse("field " + k + " given twice");
        *slot = &v;
    }
    if (!batch || !events) return refuse("fields b and e are both needed");
    if (batch->empty() || batch->size() > 64) return refuse("a batch id of 1 to 64 bytes");
    // With exceptions off, bad JSON gives a discarded value, which is not an array, so the next
    // test catches it too.
    nlohmann::json list = nlohmann::json::parse(*events, nullptr, false);
    if (!list.is_array() || list.empty()) return refuse("e is a non-empty JSON array");
    if (static_cast<std::int64_t>(list.size()) > s.analyticsBatchEvents)
        return refuse("over " + std::to_string(s.analyticsBatchEvents) + " events in one batch");
    std::vector<AnalyticsEvent> out(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        if (std::string bad = Check(list[i], out[i]); !bad.empty()) return refuse("event " + std::to_string(i) + ": " + bad);
    // Taken now because `out` is moved away in the call; the callback holds copies of reply and
    // count and nothing else from this frame.
    std::size_t count = out.size();
    mService.store().AddAnalytics(*batch, std::move(out), [reply, count](Store::Outcome o) {
        if (o == Store::Outcome::Failed) {
            Log::Event("error", {{"route", "/analytics"}, {"error", "storage"}});
            return reply(WebReply{503, "text/plain; charset=utf-8", "could not store the batch\n"});
        }
        Log::Event("analytics", {{"events", count}, {"again", o == Store::Outcome::Conflict}});
        reply(WebReply{200, "text/plain; charset=utf-8", "ok\n"});
    });
}

}  // namespace quenlit::server
