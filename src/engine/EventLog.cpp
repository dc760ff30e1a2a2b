/*
 * Renders events as one-line JSON objects and hands each logged event to the sinks. Log builds one
 * LogEvent and passes it by const reference to every sink in the order they were added. ToJson
 * puts numbers through NumberText and strings through KeptText where needed, then JsonEscape;
 * cutting comes before escaping, so the limit counts raw bytes and never splits an escape.
 */
#include "engine/EventLog.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/Utf8.h"

namespace engine {

// The first match wins when a key occurs twice, although ToJson writes both. The pointer aims into
// fields and is good only while that vector stays unchanged.
const LogValue* LogEvent::Find(std::string_view key) const {
    for (auto& f : fields)
        if (f.key == key) return &f.value;
    return nullptr;
}

std::string JsonEscape(std::string_view s) {
    const std::string text(s);
    std::string out;
    out.reserve(s.size() + 2);
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // A length of 0 means malformed: one byte is replaced and the scan resumes at the very
            // next, so i advances on each pass.
            std::size_t n = utf8::SequenceLength(text, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";  // U+FFFD for the malformed byte
                ++i;
            } else {
                out.append(text, i, n);
                i += n;
            }
            continue;
        }
        ++i;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

namespace {
std::string NumberText(double d) {
    // JSON has no NaN or infinity.
    if (!std::isfinite(d)) return "null";
    // Game times are multiples of 1/60: round away the last bits so 0.25 reads 0.25.
    double r = std::round(d * 1e6) / 1e6;
    char buf[64];
    // The shortest form that reads back as the same double, whatever the locale. It may use an
    // exponent (1000000 gives 1e+06), hence the search for 'e' below.
    auto res = std::to_chars(buf, buf + sizeof buf, r);
    std::string text(buf, res.ptr);
    // A whole number still reads as a real number ("duration":2.0), as readers expect.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}
}  // namespace

std::string ValueText(const LogValue& v) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) return NumberText(*d);
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    return std::get<std::string>(v);
}

std::string KeptText(std::string_view s) {
    if (s.size() <= LogEvent::MAX_TEXT_BYTES) return std::string(s);
    // s[keep] is the first byte left out; while it is a continuation byte the cut moves back. With
    // a three-byte character starting at 4095, keep drops from 4096 to 4095, and a 5000-byte text
    // reports 905 bytes cut.
    std::size_t keep = LogEvent::MAX_TEXT_BYTES;
    while (keep > 0 && (static_cast<unsigned char>(s[keep]) & 0xC0) == 0x80) --keep;
    std::string out(s.substr(0, keep));
    out += "[... ";
    out += std::to_string(s.size() - keep);
    out += " bytes cut]";
    return out;
}

LogEvent Kept(const LogEvent& e) {
    LogEvent out = e;
    for (auto& f : out.fields)
        if (auto* text = std::get_if<std::string>(&f.value); text && text->size() > LogEvent::MAX_TEXT_BYTES) *text = KeptText(*text);
    return out;
}

std::string LogEvent::ToJson() const {
    // Appends only: GCC 12 warns falsely (-Wrestrict) on chains of string operator+.
    std::string out = "{\"t\":";
    out += NumberText(t);
    out += ",\"ev\":\"";
    out += JsonEscape(ev);
    out += '"';
    for (auto& f : fields) {
        out += ",\"";
        out += JsonEscape(f.key);
        out += "\":";
        if (auto* text = std::get_if<std::string>(&f.value)) {
            out += '"';
            out += text->size() <= MAX_TEXT_BYTES ? JsonEscape(*text) : JsonEscape(KeptText(*text));
            out += '"';
        } else {
            out += ValueText(f.value);
        }
    }
    out += '}';
    return out;
}

void EventLog::Log(double t, std::string ev, std::vector<LogField> fields) {
    LogEvent e{t, std::move(ev), std::move(fields)};
    for (auto& s : mSinks) s(e);
}

}  // namespace engine
