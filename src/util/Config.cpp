/*
 * Holds one fixed table of settings and one map of overrides, and answers a lookup from the map
 * first, then from the table's default. Overrides enter only through Apply, which checks the name
 * and the value, so Get can return them without checking again. LoadFile feeds Apply line by line,
 * and Set is a yes-or-no wrapper around it. The table and the map are each built on first use, so
 * they do not depend on the order in which other static objects are set up.
 */
#include "util/Config.h"

#include <algorithm>
#include <fstream>

#include "engine/ParseInt.h"
#include "engine/Uuid.h"

namespace quenlit {

namespace {

bool HasControl(const std::string& s) {
    // The cast matters where char is signed: a byte of a UTF-8 letter, such as 0xC3, would be
    // negative, fall below 0x20 and be refused as a control character.
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Text and Name read max as a length in bytes, not letters, and Port reads min and max as its
// bounds. The other kinds ignore both, which is why their table rows give 0, 0.
bool Fits(const Config::Setting& s, const std::string& v) {
    switch (s.kind) {
        case Config::Kind::Text: return v.size() <= static_cast<std::size_t>(s.max);
        case Config::Kind::Name: return v.size() <= static_cast<std::size_t>(s.max) && !HasControl(v);
        // An empty value passes here, as it does for Text and Name; the table uses it to mean a
        // standard place.
        case Config::Kind::Folder: return !HasControl(v);
        case Config::Kind::Url:
            // The prefix is compared exactly, so it must be in lower case.
            return (v.starts_with("http://") || v.starts_with("https://")) && !HasControl(v) && v.find(' ') == std::string::npos;
        case Config::Kind::WsUrl: return v.starts_with("ws://") && v.size() > 5 && !HasControl(v) && v.find(' ') == std::string::npos;
        case Config::Kind::Port: return engine::ParseInt<int>(v, s.min, s.max).has_value();
        case Config::Kind::OnOff: return Config::ParseOnOff(v).has_value();
        case Config::Kind::Uuid: return engine::IsUuid(v);
    }
    // Each listed kind returns above. A new kind needs a case here and also in Allowed and
    // Placeholder, or its values would all be refused.
    return false;
}

// The games service takes ids of up to this many bytes.
constexpr int ID_BYTES = 256;

}  // namespace

const std::vector<Config::Setting>& Config::All() {
    using K = Kind;
    // Each row holds name, default, kind, min, max and description. Names must be unique, because
    // Find stops at the first match. The table is const and lives until the program ends, so the
    // pointers Find returns stay good.
    static const std::vector<Setting> settings = {
        {ENDPOINT, "http://127.0.0.1:8080", K::Url, 0, 0, "base address of the maker's web endpoint (error reports under /app/error, feedback under /app/feedback)"},
        {CONNECTIVITY_URL, "http://127.0.0.1:8080/generate_204", K::Url, 0, 0, "a page fetched to test whether the internet is reachable"},
        {STORE_MAKER_URL, "http://127.0.0.1:8080/store/maker", K::Url, 0, 0, "the store page listing the maker's games (\"more games\")"},
        {STORE_APP_URL, "http://127.0.0.1:8080/store/quenlit", K::Url, 0, 0, "this game's store page (\"rate\", and the address shared)"},
        {BLUETOOTH_NAME, "", K::Name, 0, 64, "this device's Bluetooth name (empty: the computer's host name)"},
        {BLUETOOTH_RENDEZVOUS, "", K::Folder, 0, 0, "folder where games on this machine find each other over the Bluetooth stand-in (empty: the user's runtime folder)"},
        {BLUETOOTH_ADAPTER, "on", K::OnOff, 0, 0, "whether the Bluetooth stand-in's adapter starts on or off"},
        {BLUETOOTH_SERVICE_UUID, "6f5c2a4e-3b1d-4e8a-9c70-51a2d3e4b5c6", K::Uuid, 0, 0, "service UUID all our devices share"},
        {WIFI_NAME, "", K::Name, 0, 64, "this device's Wi-Fi Direct name (empty: the computer's host name)"},
        {WIFI_PORT, "28363", K::Port, 1, 65535, "TCP port the host of a Wi-Fi Direct match listens on"},
        {WIFI_RENDEZVOUS, "", K::Folder, 0, 0, "folder where games on this machine find each other over the Wi-Fi Direct stand-in (empty: the user's runtime folder)"},
        {WIFI, "on", K::OnOff, 0, 0, "whether the Wi-Fi Direct stand-in's Wi-Fi starts on or off"},
        {LAN, "off", K::OnOff, 0, 0, "Bluetooth and Wi-Fi Direct play with games on other computers of the local network (off: this computer only)"},
        {LAN_INTERFACE, "", K::Name, 0, 15, "the network interface LAN play uses, e.g. eth0 (empty: every one but loopback)"},
        {SERVICE_URL, "ws://127.0.0.1:8080/service", K::WsUrl, 0, 0, "the games service (sign-in, online matches, achievements, leaderboards)"},
        // The defaults are the ids of quenlit-server's own configuration.
        {ACHIEVEMENT_1, "achievement_beginning_of_the_way", K::Name, 0, ID_BYTES, "achievement a step of which each networked win earns (the first)"},
        {ACHIEVEMENT_2, "achievement_multiplayer_hobby", K::Name, 0, ID_BYTES, "achievement a step of which each networked win earns (the second)"},
        {ACHIEVEMENT_3, "achievement_be_aware", K::Name, 0, ID_BYTES, "achievement a step of which each networked win earns (the third)"},
        {ACHIEVEMENT_4, "achievement_rather_avoid", K::Name, 0, ID_BYTES, "achievement a step of which each networked win earns (the fourth)"},
        {ACHIEVEMENT_5, "achievement_practise_is_the_basis", K::Name, 0, ID_BYTES, "achievement a step of which each one-device win earns (the first)"},
        {ACHIEVEMENT_6, "achievement_warming_up", K::Name, 0, ID_BYTES, "achievement a step of which each one-device win earns (the second)"},
        {ACHIEVEMENT_7, "achievement_computer_tremble", K::Name, 0, ID_BYTES, "achievement a step of which each one-device win earns (the third)"},
        {ACHIEVEMENT_8, "achievement_machine", K::Name, 0, ID_BYTES, "achievement a step of which each one-device win earns (the fourth)"},
        {ACHIEVEMENT_9, "achievement_pro", K::Name, 0, ID_BYTES, "achievement unlocked by the 10th networked win in a row"},
        {ACHIEVEMENT_10, "achievement_the_brain", K::Name, 0, ID_BYTES, "achievement unlocked by the 10th one-device win in a row"},
        {LEADERBOARD_ONLINE_GAME, "leaderboard_online_game", K::Name, 0, ID_BYTES, "leaderboard of networked games (3 points a win, 1 a draw)"},
        {LEADERBOARD_SINGLEPLAYER, "leaderboard_singleplayer", K::Name, 0, ID_BYTES, "leaderboard of one-device games (3 points a win, 1 a draw)"},
        {ADS, "on", K::OnOff, 0, 0, "house adverts from the endpoint's /ads routes (off: no advert ever fills, for games run without the server)"},
        {ADS_BANNER_UNIT, "quenlit-banner-bottom", K::Text, 0, 128, "ad unit id sent with each banner request"},
        {ADS_INTERSTITIAL_UNIT, "quenlit-interstitial", K::Text, 0, 128, "ad unit id sent with each interstitial request"},
    };
    return settings;
}

// The wording completes Apply's message, as in "setting 'wifi-port' takes a port number from 1 to
// 65535, got '0'". Keep it in step with what Fits accepts.
std::string Config::Allowed(const Setting& s) {
    switch (s.kind) {
        case Kind::Text: return "a text of at most " + std::to_string(s.max) + " bytes";
        case Kind::Name: return "a name of at most " + std::to_string(s.max) + " bytes without control characters";
        case Kind::Folder: return "a folder path without control characters";
        case Kind::Url: return "an http:// or https:// address without spaces";
        case Kind::WsUrl: return "a ws:// address without spaces";
        case Kind::Port: return "a port number from " + std::to_string(s.min) + " to " + std::to_string(s.max);
        case Kind::OnOff: return "on or off";
        case Kind::Uuid: return "a UUID of 8-4-4-4-12 hexadecimal digits";
    }
    return {};
}

const char* Config::Placeholder(Kind kind) {
    switch (kind) {
        case Kind::Text: return "TEXT";
        case Kind::Name: return "NAME";
        case Kind::Folder: return "DIR";
        case Kind::Url: return "URL";
        case Kind::WsUrl: return "URL";
        case Kind::Port: return "PORT";
        case Kind::OnOff: return "on|off";
        case Kind::Uuid: return "UUID";
    }
    return "VALUE";
}

std::optional<bool> Config::ParseOnOff(const std::string& text) {
    // Matched exactly: "ON", "yes" and the empty string get no answer, so Fits refuses them for an
    // on/off setting.
    if (text == "on" || text == "true" || text == "1") return true;
    if (text == "off" || text == "false" || text == "0") return false;
    return std::nullopt;
}

std::map<std::string, std::string>& Config::Overrides() {
    static std::map<std::string, std::string> overrides;
    return overrides;
}

const Config::Setting* Config::Find(const std::string& name) {
    // The comparison goes by characters, not by pointer, so a name read from a file matches its
    // constant.
    for (const Setting& s : All())
        if (name == s.name) return &s;
    return nullptr;
}

std::string Config::Get(const std::string& name) {
    auto it = Overrides().find(name);
    // An override wins even when it is empty, so a setting with a non-empty default can be
    // blanked.
    if (it != Overrides().end()) return it->second;
    const Setting* s = Find(name);
    return s ? s->defaultValue : std::string();
}

// An unknown name, or a setting whose value is not an on/off word, reads as off: "28363" for
// wifi-port gives false.
bool Config::IsOn(const std::string& name) { return ParseOnOff(Get(name)).value_or(false); }

// The result is the complaint, so an empty optional means success; Set negates it for that reason.
std::optional<std::string> Config::Apply(const std::string& name, const std::string& value) {
    const Setting* s = Find(name);
    if (!s) return "unknown setting '" + name + "'";
    if (!Fits(*s, value)) return "setting '" + name + "' takes " + Allowed(*s) + ", got '" + value + "'";
    // Reached only after both checks, so a refused value leaves the earlier one in place. For a
    // name given twice the last accepted value stays.
    Overrides()[name] = value;
    return std::nullopt;
}

// Drops the overrides from files and from Set alike; Get then falls back to the table.
void Config::ResetToDefaults() { Overrides().clear(); }

// Stops at the first bad line: settings above it stay applied, and lines below it are not read.
std::optional<std::string> Config::LoadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return "cannot read " + path;
    std::string line;
    int n = 0;
    auto trim = [](std::string s) {
        // '\r' is trimmed as well, so a file with Windows line ends reads the same. On a blank
        // line nothing is found, and the npos check returns an empty string.
        std::size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the number in a message is the
        // line's place in the file.
        ++n;
        std::string body = trim(line);
        // Whole-line comments only: an address may hold a '#'.
        if (body.empty() || body[0] == '#') continue;
        // Only the first '=' splits the line, so an address ending in "?id=1" keeps its own.
        std::size_t eq = body.find('=');
        if (eq == std::string::npos) return path + ":" + std::to_string(n) + ": expected name = value";
        // With nothing after the '=' the value is empty and Apply decides whether the kind allows
        // that. A refusal gets the place put in front, as in "game.cfg:3: unknown setting 'prot'".
        if (auto why = Apply(trim(body.substr(0, eq)), trim(body.substr(eq + 1)))) return path + ":" + std::to_string(n) + ": " + *why;
    }
    return std::nullopt;
}

}  // namespace quenlit
