#include "engine/EventLog.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace engine {

const LogValue* LogEvent::Find(std::string_view key) const {
    for (auto& f : fields)
        if (f.key == key) return &f.value;
    return nullptr;
}

std::string JsonEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    for (unsigned char c : s) {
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
    if (!std::isfinite(d)) return "null";
    // Game times are multiples of 1/60: round away the last bits so 0.25 reads 0.25.
    double r = std::round(d * 1e6) / 1e6;
    char buf[64];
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
        if (std::holds_alternative<std::string>(f.value)) {
            out += '"';
            out += JsonEscape(std::get<std::string>(f.value));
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
