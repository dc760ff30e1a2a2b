// The harness's JSON-lines journal: one event per line, with the game time "t".
// Fields keep the order they were given in. With no sink attached logging costs a branch.
// A line is always valid UTF-8 (a malformed byte, say from a peer, reads as U+FFFD) and
// a text longer than MAX_TEXT_BYTES is written cut, with how many bytes were left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

using LogValue = std::variant<std::int64_t, double, bool, std::string>;

struct LogField {
    std::string key;
    LogValue value;
    LogField(std::string k, int v) : key(std::move(k)), value(std::int64_t{v}) {}
    LogField(std::string k, std::int64_t v) : key(std::move(k)), value(v) {}
    LogField(std::string k, double v) : key(std::move(k)), value(v) {}
    LogField(std::string k, float v) : key(std::move(k)), value(double{v}) {}
    LogField(std::string k, bool v) : key(std::move(k)), value(v) {}
    LogField(std::string k, std::string v) : key(std::move(k)), value(std::move(v)) {}
    LogField(std::string k, const char* v) : key(std::move(k)), value(std::string(v)) {}
    LogField(std::string k, std::string_view v) : key(std::move(k)), value(std::string(v)) {}
};

struct LogEvent {
    static constexpr std::size_t MAX_TEXT_BYTES = 4096;  // of one text field in a JSON line

    double t = 0;
    std::string ev;
    std::vector<LogField> fields;
    // The field's value as text ("12", "true", "You Won!"), or nullptr when absent.
    const LogValue* Find(std::string_view key) const;
    std::string ToJson() const;
};

std::string ValueText(const LogValue& v);
// The text as a JSON string's inside: escaped, each malformed UTF-8 byte as U+FFFD.
std::string JsonEscape(std::string_view s);
// The text as a journal line keeps it: whole up to MAX_TEXT_BYTES, else cut where a
// character starts, followed by how many bytes were left out.
std::string KeptText(std::string_view s);
// The event with each of its texts as KeptText gives it.
LogEvent Kept(const LogEvent& e);

class EventLog {
public:
    using Sink = std::function<void(const LogEvent&)>;
    void AddSink(Sink sink) { mSinks.push_back(std::move(sink)); }
    bool enabled() const { return !mSinks.empty(); }
    void Log(double t, std::string ev, std::vector<LogField> fields);

private:
    std::vector<Sink> mSinks;
};

}  // namespace engine
