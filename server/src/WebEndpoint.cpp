#include "WebEndpoint.h"

#include <algorithm>

#include "AnalyticsIntake.h"
#include "HouseAds.h"
#include "Log.h"
#include "Service.h"

namespace quenlit::server {

namespace {

const std::vector<const char*> kErrorFields = {"a", "av", "s", "m", "gt", "gv", "p", "ms", "dm", "dt", "os"};
const std::vector<const char*> kFeedbackFields = {"a", "av", "e", "m", "dm", "dt", "os"};

const char* kMakerPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Korvane games</title></head>
<body><h1>Korvane games</h1><ul><li><a href="/store/quenlit">Quenlit</a>: dots and boxes, alone, with a friend, or online</li></ul></body></html>
)";

const char* kGamePage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Quenlit</title></head>
<body><h1>Quenlit</h1><p>Dots and boxes: draw sides between dots, close a box to claim it and move again. Boards from 2x2 to 15x15;
play on one device, against the computer, over Bluetooth or Wi-Fi Direct, or online.</p></body></html>
)";

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Decode(std::string_view in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            if (i + 2 >= in.size()) return false;
            int hi = Hex(in[i + 1]), lo = Hex(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

bool ValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

}  // namespace

WebEndpoint::WebEndpoint(Service& service)
    : mService(service), mAds(std::make_unique<HouseAds>(service)), mAnalytics(std::make_unique<AnalyticsIntake>(service)) {}

WebEndpoint::~WebEndpoint() = default;

std::optional<FormFields> WebEndpoint::DecodeForm(std::string_view body, std::string& why) {
    FormFields out;
    if (body.empty()) return out;
    std::size_t start = 0;
    for (;;) {
        std::size_t amp = body.find('&', start);
        std::string_view pair = body.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        std::size_t eq = pair.find('=');
        std::string name, value;
        if (!Decode(pair.substr(0, eq), name) || (eq != std::string_view::npos && !Decode(pair.substr(eq + 1), value))) {
            why = "bad % escape";
            return std::nullopt;
        }
        if (name.empty()) {
            why = "a field without a name";
            return std::nullopt;
        }
        if (!ValidUtf8(name) || !ValidUtf8(value)) {
            why = "field " + (ValidUtf8(name) ? name : std::string("?")) + " is not UTF-8";
            return std::nullopt;
        }
        out.emplace_back(std::move(name), std::move(value));
        if (amp == std::string_view::npos) return out;
        start = amp + 1;
    }
}

void WebEndpoint::PostForm(const char* kind, const std::vector<const char*>& names, const std::string& body,
                           std::function<void(WebReply)> reply) {
    const Settings& s = mService.settings();
    auto refuse = [&](const std::string& why) {
        Log::Event("error", {{"route", std::string("/app/") + kind}, {"error", "bad-form"}, {"why", why}});
        reply(WebReply{400, "text/plain; charset=utf-8", why + "\n"});
    };
    if (static_cast<std::int64_t>(body.size()) > s.formBytes) return refuse("form over " + std::to_string(s.formBytes) + " bytes");
    std::string why;
    std::optional<FormFields> fields = DecodeForm(body, why);
    if (!fields) return refuse(why);
    FormFields ordered;
    for (const char* name : names) {
        int seen = 0;
        for (const auto& [k, v] : *fields) {
            if (k != name) continue;
            if (++seen > 1) return refuse(std::string("field ") + name + " given twice");
            if (static_cast<std::int64_t>(v.size()) > s.formFieldBytes)
                return refuse(std::string("field ") + name + " over " + std::to_string(s.formFieldBytes) + " bytes");
            ordered.emplace_back(k, v);
        }
        if (!seen) return refuse(std::string("field ") + name + " missing");
    }
    for (const auto& field : *fields)
        if (std::none_of(names.begin(), names.end(), [&](const char* n) { return field.first == n; }))
            return refuse("unknown field " + field.first.substr(0, 32));
    mService.store().AddReport(kind, std::move(ordered), [reply, kind = std::string(kind)](Store::Outcome o) {
        if (o != Store::Outcome::Ok) {
            Log::Event("error", {{"route", "/app/" + kind}, {"error", "storage"}});
            return reply(WebReply{503, "text/plain; charset=utf-8", "could not store the report\n"});
        }
        Log::Event("report", {{"kind", kind}});
        reply(WebReply{200, "text/plain; charset=utf-8", "ok\n"});
    });
}

void WebEndpoint::Handle(const std::string& method, std::string_view target, const std::string& body, std::function<void(WebReply)> reply) {
    std::string_view path = target.substr(0, target.find('?'));
    auto only = [&](const char* allowed) {
        if (method == allowed) return true;
        reply(WebReply{405, "text/plain; charset=utf-8", std::string("use ") + allowed + "\n"});
        return false;
    };
    if (path == "/app/error") {
        if (only("POST")) PostForm("error", kErrorFields, body, reply);
    } else if (path == "/app/feedback") {
        if (only("POST")) PostForm("feedback", kFeedbackFields, body, reply);
    } else if (path == "/generate_204") {
        if (only("GET")) reply(WebReply{204, "text/plain", ""});
    } else if (path == "/store/maker") {
        if (only("GET")) reply(WebReply{200, "text/html; charset=utf-8", kMakerPage});
    } else if (path == "/store/quenlit") {
        if (only("GET")) reply(WebReply{200, "text/html; charset=utf-8", kGamePage});
    } else if (path == "/healthz") {
        if (only("GET")) reply(WebReply{200, "application/json", mService.Health().dump() + "\n"});
    } else if (path == "/ads/banner" || path == "/ads/interstitial") {
        std::string_view query = path.size() < target.size() ? target.substr(path.size() + 1) : std::string_view{};
        if (only("GET")) mAds->Handle(path.substr(5), query, reply);
    } else if (path == "/analytics") {
        if (only("POST")) mAnalytics->Post(body, reply);
    } else if (path == "/service") {
        reply(WebReply{426, "text/plain; charset=utf-8", "the games service speaks WebSocket here\n"});
    } else {
        reply(WebReply{404, "text/plain; charset=utf-8", "not found\n"});
    }
}

}  // namespace quenlit::server
