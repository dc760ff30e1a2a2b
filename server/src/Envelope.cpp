/*
 * Reads a client's JSON frame and writes the answers to it. Decode reports trouble through the
 * envelope's error fields, while the typed getters throw BadRequest, so callers must handle both.
 * The getters go through Field, which treats an absent field and a JSON null alike. Reply and
 * Failure build the answer text around the request's id.
 */
#include "Envelope.h"

#include <cmath>

namespace quenlit::server {

using nlohmann::json;

namespace {
// Marked noreturn so that getters can end on a call to it without a return value.
[[noreturn]] void Bad(const char* name, const std::string& what) { throw BadRequest{"malformed", std::string(name) + ": " + what}; }
}  // namespace

Envelope Envelope::Decode(std::string_view frame, std::size_t maxBytes) {
    Envelope e;
    if (frame.size() > maxBytes) {
        e.mError = "too-large";
        e.mWhy = "envelope over " + std::to_string(maxBytes) + " bytes";
        return e;
    }
    e.mBody = json::parse(frame.begin(), frame.end(), nullptr, false);
    if (e.mBody.is_discarded() || !e.mBody.is_object()) {
        e.mError = "malformed";
        e.mWhy = "not a JSON object";
        // Drops the unusable body, so later lookups find every field missing.
        e.mBody = json();
        return e;
    }
    auto id = e.mBody.find("id");
    // Negative numbers and fractions, even 1.0, are not unsigned integers in the parser's eyes and
    // leave mId at 0, which stands for no usable id.
    if (id != e.mBody.end() && id->is_number_unsigned() && id->get<std::uint64_t>() >= 1 && id->get<std::uint64_t>() <= MAX_ID)
        e.mId = id->get<std::uint64_t>();
    if (e.mId == 0) {
        e.mError = "malformed";
        e.mWhy = "id: want an integer from 1 to 2^53-1";
        return e;
    }
    // Comes after the id, so an envelope refused for its op still carries the id to answer to.
    auto op = e.mBody.find("op");
    if (op == e.mBody.end() || !op->is_string() || op->get_ref<const std::string&>().empty()) {
        e.mError = "malformed";
        e.mWhy = "op: want a text";
        return e;
    }
    e.mOp = op->get<std::string>();
    return e;
}

const json& Envelope::Field(const char* name) const {
    // Static because a reference to it is returned and must outlive the call.
    static const json missing;
    if (!mBody.is_object()) return missing;
    auto it = mBody.find(name);
    return it == mBody.end() ? missing : *it;
}

bool Envelope::Has(const char* name) const { return !Field(name).is_null(); }

std::string Envelope::Text(const char* name, std::size_t maxBytes) const {
    const json& f = Field(name);
    if (!f.is_string()) Bad(name, "want a text");
    const std::string& s = f.get_ref<const std::string&>();
    if (s.size() > maxBytes) throw BadRequest{"too-large", std::string(name) + ": over " + std::to_string(maxBytes) + " bytes"};
    return s;
}

// The fallback is returned as given, without the range test. A number written as 3.0 is refused,
// since it parses as floating point.
std::int64_t Envelope::Integer(const char* name, std::int64_t min, std::int64_t max, std::optional<std::int64_t> fallback) const {
    const json& f = Field(name);
    if (f.is_null() && fallback) return *fallback;
    std::int64_t v = 0;
    if (f.is_number_unsigned()) {
        std::uint64_t u = f.get<std::uint64_t>();
        // Tested before the cast: 9223372036854775808 fits the unsigned type but would turn
        // negative as a signed one.
        if (u > static_cast<std::uint64_t>(INT64_MAX)) Bad(name, "out of range");
        v = static_cast<std::int64_t>(u);
    } else if (f.is_number_integer()) {
        v = f.get<std::int64_t>();
    } else {
        Bad(name, "want a whole number");
    }
    if (v < min || v > max) Bad(name, "want " + std::to_string(min) + " to " + std::to_string(max));
    return v;
}

double Envelope::Number(const char* name, double min, double max) const {
    const json& f = Field(name);
    if (!f.is_number()) Bad(name, "want a number");
    double v = f.get<double>();
    if (!std::isfinite(v) || v < min || v > max) Bad(name, "out of range");
    return v;
}

bool Envelope::Flag(const char* name, bool fallback) const {
    const json& f = Field(name);
    if (f.is_null()) return fallback;
    if (!f.is_boolean()) Bad(name, "want true or false");
    return f.get<bool>();
}

// The first allowed value doubles as the default for a missing field, so `allowed` must not be
// empty. Matching is exact, and a value of another type gets the same refusal as an unknown text.
std::string Envelope::Choice(const char* name, std::initializer_list<const char*> allowed) const {
    const json& f = Field(name);
    if (f.is_null()) return *allowed.begin();
    std::string list;
    if (f.is_string())
        for (const char* a : allowed)
            if (f.get_ref<const std::string&>() == a) return a;
    for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
    Bad(name, "want one of " + list);
}

// Limits the number of entries and the bytes in each. An empty list passes even when the field is
// not optional; one bad entry refuses the whole list.
std::vector<std::string> Envelope::TextList(const char* name, std::size_t maxItems, std::size_t maxBytes, bool optional) const {
    const json& f = Field(name);
    if (f.is_null() && optional) return {};
    if (!f.is_array()) Bad(name, "want a list of texts");
    if (f.size() > maxItems) Bad(name, "more than " + std::to_string(maxItems) + " entries");
    std::vector<std::string> out;
    for (const json& item : f) {
        if (!item.is_string() || item.get_ref<const std::string&>().size() > maxBytes) Bad(name, "want a list of short texts");
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::string Envelope::Reply(std::uint64_t id, json fields) {
    // The bare answer (most room.send replies) as dump() would write it, keys in order.
    if (!fields.is_object() || fields.empty()) return R"({"ok":true,"re":)" + std::to_string(id) + "}";
    // Set last, so fields of the same names from the caller are overwritten.
    fields["re"] = id;
    fields["ok"] = true;
    return fields.dump();
}

std::string Envelope::Failure(std::uint64_t id, const std::string& code, const std::string& why) {
    // The replace handler swaps invalid UTF-8 for a replacement character; the default one would
    // throw while the failure is being reported.
    return json{{"re", id}, {"error", code}, {"why", why}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace quenlit::server
