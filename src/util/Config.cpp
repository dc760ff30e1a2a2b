#include "util/Config.h"

#include <fstream>

namespace quenlit {

const std::vector<Config::Setting>& Config::All() {
    static const std::vector<Setting> settings = {
        {ENDPOINT, "http://127.0.0.1:8080", "base address of the maker's web endpoint (error reports under /app/error, feedback under /app/feedback)"},
        {CONNECTIVITY_URL, "http://127.0.0.1:8080/generate_204", "a page fetched to test whether the internet is reachable"},
        {STORE_MAKER_URL, "http://127.0.0.1:8080/store/maker", "the store page listing the maker's games (\"more games\")"},
        {STORE_APP_URL, "http://127.0.0.1:8080/store/quenlit", "this game's store page (\"rate\", and the address shared)"},
        {BLUETOOTH_NAME, "", "this device's Bluetooth name (empty: the computer's host name)"},
        {BLUETOOTH_RENDEZVOUS, "", "folder where games on this machine find each other over the Bluetooth stand-in (empty: the user's runtime folder)"},
        {BLUETOOTH_ADAPTER, "on", "whether the Bluetooth stand-in's adapter starts on or off"},
        {BLUETOOTH_SERVICE_UUID, "6f5c2a4e-3b1d-4e8a-9c70-51a2d3e4b5c6", "service UUID all our devices share"},
        {WIFI_NAME, "", "this device's Wi-Fi Direct name (empty: the computer's host name)"},
        {WIFI_PORT, "28363", "TCP port the host of a Wi-Fi Direct match listens on"},
        {WIFI_RENDEZVOUS, "", "folder where games on this machine find each other over the Wi-Fi Direct stand-in (empty: the user's runtime folder)"},
        {WIFI, "on", "whether the Wi-Fi Direct stand-in's Wi-Fi starts on or off"},
        {SERVICE_URL, "ws://127.0.0.1:8080/service", "the games service (sign-in, online matches, achievements, leaderboards), a ws:// address"},
    };
    return settings;
}

std::map<std::string, std::string>& Config::Overrides() {
    static std::map<std::string, std::string> overrides;
    return overrides;
}

std::string Config::Get(const std::string& name) {
    auto it = Overrides().find(name);
    if (it != Overrides().end()) return it->second;
    for (const Setting& s : All())
        if (name == s.name) return s.defaultValue;
    return {};
}

bool Config::Set(const std::string& name, const std::string& value) {
    for (const Setting& s : All())
        if (name == s.name) {
            Overrides()[name] = value;
            return true;
        }
    return false;
}

void Config::ResetToDefaults() { Overrides().clear(); }

std::optional<std::string> Config::LoadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return "cannot read " + path;
    std::string line;
    int n = 0;
    auto trim = [](std::string s) {
        std::size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    while (std::getline(in, line)) {
        ++n;
        std::string body = trim(line);
        // Whole-line comments only: an address may hold a '#'.
        if (body.empty() || body[0] == '#') continue;
        std::size_t eq = body.find('=');
        if (eq == std::string::npos) return path + ":" + std::to_string(n) + ": expected name = value";
        std::string name = trim(body.substr(0, eq)), value = trim(body.substr(eq + 1));
        if (!Set(name, value)) return path + ":" + std::to_string(n) + ": unknown setting '" + name + "'";
    }
    return std::nullopt;
}

}  // namespace quenlit
