/*
 * Turns configuration text and single name/value pairs into a Settings object, reporting trouble
 * as a returned string that is empty on success. LoadText cuts the text into lines and hands each
 * one to a definition parser or to Set, which looks the name up in two tables of member pointers.
 * Describe walks the same tables, so one row gives a field its parsing, its limits and its help
 * line. Values go straight into the object as lines are read, so a load that fails keeps whatever
 * the lines before the bad one set.
 */
#include "Settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quenlit::server {

namespace {

// Ties a setting's name to the field it fills; the member pointer lets one loop in Set serve every
// row. Both bounds are inclusive.
struct NumberSetting {
    const char* name;
    std::int64_t Settings::*field;
    std::int64_t min;
    std::int64_t max;
    const char* meaning;
};

// Names here must use underscores, because Set turns dashes into underscores before comparing.
// Defaults live in the struct's initialisers and are not checked against these ranges, so the two
// must be kept in step by hand.
const NumberSetting kNumbers[] = {
    {"threads", &Settings::threads, 0, 256, "I/O threads (0: one per core)"},
    {"hash_threads", &Settings::hashThreads, 1, 64, "threads hashing passwords"},
    {"envelope_bytes", &Settings::envelopeBytes, 256, 1 << 24, "largest WebSocket frame"},
    {"data_bytes", &Settings::dataBytes, 16, 1 << 24, "largest room.send / echo data"},
    {"name_chars", &Settings::nameChars, 1, 256, "longest display name"},
    {"password_min", &Settings::passwordMin, 1, 1024, "shortest password (bytes)"},
    {"password_bytes", &Settings::passwordBytes, 1, 4096, "longest password (bytes)"},
    {"rate_per_s", &Settings::ratePerS, 1, 1000000, "requests a second per connection, on average"},
    {"rate_burst", &Settings::rateBurst, 1, 1000000, "requests in a burst per connection"},
    {"room_size", &Settings::roomSize, 2, 64, "most participants in an invited room"},
    {"rows", &Settings::rows, 1, 1000, "most rows of a leaderboard load"},
    {"max_friends", &Settings::maxFriends, 1, 100000, "longest friends list"},
    {"invitation_ttl_s", &Settings::invitationTtlS, 1, 86400 * 30, "an unanswered invitation expires"},
    {"token_ttl_s", &Settings::tokenTtlS, 1, 86400LL * 3650, "a sign-in token's life"},
    {"signin_free_failures", &Settings::signinFreeFailures, 0, 1000, "wrong passwords before sign-in slows down"},
    {"signin_backoff_ms", &Settings::signinBackoffMs, 1, 3600000, "first delay after too many wrong passwords"},
    {"signin_backoff_max_ms", &Settings::signinBackoffMaxMs, 1, 86400000, "longest such delay"},
    {"send_queue_bytes", &Settings::sendQueueBytes, 4096, 1LL << 30, "most bytes queued for one connection"},
    {"form_bytes", &Settings::formBytes, 256, 1 << 24, "largest error or feedback form"},
    {"form_field_bytes", &Settings::formFieldBytes, 16, 1 << 24, "largest field of such a form"},
    {"presence_ttl_s", &Settings::presenceTtlS, 1, 3600, "a stopped node's players and rooms are let go after this"},
    {"idle_timeout_s", &Settings::idleTimeoutS, 1, 86400, "a silent connection is pinged, then closed"},
    {"ads_latency_ms", &Settings::adsLatencyMs, 0, 60000, "delay added before each advert answer"},
    {"analytics_batch_events", &Settings::analyticsBatchEvents, 1, 100000, "most events in one analytics upload"},
};

struct TextSetting {
    const char* name;
    std::string Settings::*field;
    std::vector<std::string> allowed;  // empty: anything
    const char* meaning;
};

// Only rows with a list are checked by Set. The others store any text, the empty string included,
// so code that uses them has to deal with malformed values.
const TextSetting kTexts[] = {
    {"listen", &Settings::listen, {}, "address:port to listen on"},
    {"data", &Settings::data, {}, "data folder (the SQLite file lives there)"},
    {"bus", &Settings::bus, {}, "empty (one node) or redis://HOST:PORT shared by the nodes of a cluster"},
    {"store", &Settings::store, {}, "sqlite (the file in data) or postgresql://USER@HOST:PORT/DB (password from PGPASSFILE)"},
    {"pwhash", &Settings::pwhash, {"interactive", "moderate", "min"}, "Argon2id cost (min: tests only)"},
    {"log", &Settings::log, {"on", "off"}, "structured log lines on stderr"},
};

std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    // Blank text has no first character to keep; going on would call substr with npos, which
    // throws.
    if (b == std::string::npos) return {};
    // Dropping the carriage return lets files with Windows line ends load like any other.
    std::size_t e = s.find_last_not_of(" \t\r");
    // For two spaces, "a b" and one space, b is 2 and e is 4, so three characters are kept and the
    // inner space survives.
    return s.substr(b, e - b + 1);
}

// Splits "a | b | c" into trimmed parts.
std::vector<std::string> Bars(const std::string& s) {
    // N bars always give N + 1 parts, empty ones included, which is what lets callers check the
    // shape of a line by counting. There is no escape, so a name or headline cannot contain a bar.
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t bar = s.find('|', start);
        out.push_back(Trim(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
        if (bar == std::string::npos) return out;
        // When the bar is the last character, start equals the length; substr allows that and
        // yields a final empty part.
        start = bar + 1;
    }
}

// The definition is built in a local and appended only after the last check, so a refused line
// adds nothing to the list.
std::string ParseAchievement(const std::string& rest, Settings& s) {
    // achievement ID incremental STEPS | Name | Description   or   achievement ID standard | Name | Description
    std::vector<std::string> parts = Bars(rest);
    if (parts.size() != 3) return "achievement: want 'ID KIND [STEPS] | Name | Description'";
    std::istringstream head(parts[0]);
    AchievementDef def;
    std::string kind;
    head >> def.id >> kind;
    if (def.id.empty()) return "achievement: missing id";
    if (kind == "incremental") {
        def.incremental = true;
        // Extraction also fails when the number does not fit an int, so such a count is refused
        // here too. A standard achievement skips this and keeps the default of 1 step.
        if (!(head >> def.totalSteps) || def.totalSteps < 1) return "achievement " + def.id + ": steps must be a number of at least 1";
    } else if (kind != "standard") {
        return "achievement " + def.id + ": kind must be incremental or standard";
    }
    def.name = parts[1];
    def.description = parts[2];
    if (s.Achievement(def.id)) return "achievement " + def.id + ": defined twice";
    s.achievements.push_back(def);
    return {};
}

std::string ParseLeaderboard(const std::string& rest, Settings& s) {
    // leaderboard ID larger|smaller | Name
    std::vector<std::string> parts = Bars(rest);
    if (parts.size() != 2) return "leaderboard: want 'ID larger|smaller | Name'";
    std::istringstream head(parts[0]);
    LeaderboardDef def;
    std::string order;
    head >> def.id >> order;
    if (def.id.empty()) return "leaderboard: missing id";
    // largerIsBetter starts out true, so "larger" only has to be recognised, not stored.
    if (order == "smaller") def.largerIsBetter = false;
    else if (order != "larger") return "leaderboard " + def.id + ": order must be larger or smaller";
    def.name = parts[1];
    if (s.Leaderboard(def.id)) return "leaderboard " + def.id + ": defined twice";
    s.leaderboards.push_back(def);
    return {};
}

// With origin "conf/server.conf", the image "ads/a.png" is read from "conf/ads/a.png"; an origin
// without a folder leaves it relative to the working directory. The bytes land in out before they
// are checked, so out means something only when the returned string is empty.
std::string ReadPng(const std::string& file, const std::string& origin, std::string& out) {
    std::filesystem::path path(file);
    // A relative image sits beside the config file that names it.
    if (path.is_relative()) path = std::filesystem::path(origin).parent_path() / path;
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot read " + path.string();
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out = bytes.str();
    // The limit is 524288 bytes, and a file of exactly that size passes.
    if (out.size() > (512u << 10)) return path.string() + " is over 512 KiB";
    // Compares only the eight signature bytes at the start; the image itself is not decoded. An
    // empty file is refused here as well.
    if (out.rfind("\x89PNG\r\n\x1a\n", 0) != 0) return path.string() + " is not a PNG file";
    return {};
}

std::string ParseCreative(const std::string& rest, const std::string& origin, Settings& s) {
    // creative banner|interstitial ID | Headline | Target [| image.png]
    std::vector<std::string> parts = Bars(rest);
    if (parts.size() != 3 && parts.size() != 4) return "creative: want 'KIND ID | Headline | Target [| image.png]'";
    std::istringstream head(parts[0]);
    CreativeDef def;
    head >> def.kind >> def.id;
    if (def.kind != "banner" && def.kind != "interstitial") return "creative: kind must be banner or interstitial";
    if (def.id.empty()) return "creative: missing id";
    def.headline = parts[1];
    def.target = parts[2];
    // The game opens the target as it is: only web addresses, or a page of this server.
    bool web = def.target.rfind("http://", 0) == 0 || def.target.rfind("https://", 0) == 0 || def.target.rfind("/", 0) == 0;
    // Bars has already trimmed the ends, so a blank found here lies inside the target.
    if (!web || def.target.find_first_of(" \t") != std::string::npos) return "creative " + def.id + ": target must be an http(s) address or a /path";
    // A fourth part that is blank counts as no image, leaving png empty.
    if (parts.size() == 4 && !parts[3].empty())
        if (std::string err = ReadPng(parts[3], origin, def.png); !err.empty()) return "creative " + def.id + ": " + err;
    // Ids are shared by both kinds: a banner and an interstitial cannot have the same one.
    for (const CreativeDef& c : s.creatives)
        if (c.id == def.id) return "creative " + def.id + ": defined twice";
    // Moved because png may hold hundreds of kilobytes; def must not be used after this.
    s.creatives.push_back(std::move(def));
    return {};
}

}  // namespace

std::string Settings::Set(const std::string& given, const std::string& value) {
    std::string name = given;
    // Messages below therefore show the underscore form, even when the caller wrote dashes.
    std::replace(name.begin(), name.end(), '-', '_');
    // Handled apart from the tables because it is the one setting held as a double; Describe adds
    // its line by hand for the same reason.
    if (name == "ads_fill") {
        double v = -1;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        // from_chars stops at the first character it cannot use, so comparing end with the end of
        // the value refuses "0.5x". It also accepts "nan", which passes both range comparisons,
        // hence isfinite.
        if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(v) || v < 0 || v > 1)
            return name + " must be a number from 0 to 1";
        adsFill = v;
        return {};
    }
    for (const NumberSetting& n : kNumbers) {
        if (name != n.name) continue;
        std::int64_t v = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        // An empty value, trailing text and a number too large for 64 bits all end here. For
        // threads, "256" is accepted while "257" and "8 " are refused; the field keeps its old
        // value.
        if (ec != std::errc() || end != value.data() + value.size() || v < n.min || v > n.max)
            return name + " must be a whole number from " + std::to_string(n.min) + " to " + std::to_string(n.max);
        this->*n.field = v;
        return {};
    }
    for (const TextSetting& t : kTexts) {
        if (name != t.name) continue;
        if (!t.allowed.empty()) {
            bool ok = false;
            std::string list;
            for (const std::string& a : t.allowed) {
                ok = ok || a == value;
                // Builds the list for the message as it compares, for example "interactive,
                // moderate, min".
                list += (list.empty() ? "" : ", ") + a;
            }
            if (!ok) return name + " must be one of " + list;
        }
        this->*t.field = value;
        return {};
    }
    return "unknown setting " + name + " (see --help)";
}

std::string Settings::LoadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return "cannot read " + path;
    std::ostringstream text;
    text << in.rdbuf();
    // The path serves twice: as the prefix of messages and as the base for relative image files.
    return LoadText(text.str(), path);
}

std::string Settings::LoadText(const std::string& text, const std::string& path) {
    std::istringstream in(text);
    // Definitions are replaced by each load, so loading the same text again does not report
    // duplicates. Plain settings are not reset: one the text leaves out keeps its current value.
    achievements.clear();
    leaderboards.clear();
    creatives.clear();
    std::string line;
    // Blank and comment lines are counted too, so the number matches what an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        std::string where = path + ":" + std::to_string(number) + ": ";
        std::string t = Trim(line);
        // A # starts a comment only at the beginning of a line; further along it is part of the
        // value.
        if (t.empty() || t[0] == '#') continue;
        std::string err;
        // The keyword is matched with its space, 12 characters in all, which substr then skips.
        // The word alone has lost any trailing space to Trim, so it falls through to the last
        // branch and is refused for lacking an equals sign.
        if (t.rfind("achievement ", 0) == 0) {
            err = ParseAchievement(t.substr(12), *this);
        } else if (t.rfind("leaderboard ", 0) == 0) {
            err = ParseLeaderboard(t.substr(12), *this);
        } else if (t.rfind("creative ", 0) == 0) {
            err = ParseCreative(t.substr(9), path, *this);
        } else {
            // Splits at the first equals sign, so "data = /a=b" stores "/a=b".
            std::size_t eq = t.find('=');
            if (eq == std::string::npos) err = "want 'name = value'";
            else err = Set(Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)));
        }
        if (!err.empty()) return where + err;
    }
    return {};
}

std::string Settings::Describe() {
    // A fresh object supplies the defaults, so the help text does not depend on what has been
    // loaded.
    Settings d;
    std::ostringstream out;
    for (const TextSetting& t : kTexts) out << "  " << t.name << " (" << (d.*t.field).c_str() << "): " << t.meaning << "\n";
    for (const NumberSetting& n : kNumbers) out << "  " << n.name << " (" << d.*n.field << "): " << n.meaning << "\n";
    out << "  ads_fill (" << d.adsFill << "): share of advert requests answered with a creative, 0 to 1\n";
    return out.str();
}

// The pointer leads into the vector: adding a definition or loading again can leave it dangling.
// Null means the id is unknown, which the parser relies on to detect duplicates.
const AchievementDef* Settings::Achievement(const std::string& id) const {
    for (const AchievementDef& a : achievements)
        if (a.id == id) return &a;
    return nullptr;
}

// The result has the same lifetime as one from Achievement.
const LeaderboardDef* Settings::Leaderboard(const std::string& id) const {
    for (const LeaderboardDef& l : leaderboards)
        if (l.id == id) return &l;
    return nullptr;
}

std::string Settings::DefaultDataDir() {
    // A variable that is set but empty counts as unset and falls to the next choice.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/quenlit-server";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/quenlit-server";
    // With neither variable usable, the folder is relative to the working directory. This function
    // only builds the path; it creates nothing.
    return "quenlit-server";
}

}  // namespace quenlit::server
