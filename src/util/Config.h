// The game's settings that are not the player's preferences: addresses of the maker's
// endpoint, the connectivity test and the store pages, and later ports and identifiers.
// Each is declared once with its name, default and description; a config file
// ("name = value" lines) and command-line flags override the defaults. The defaults
// point at this machine, so nothing leaves it unless a person configures it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quenlit {

class Config {
public:
    struct Setting {
        const char* name;
        const char* defaultValue;
        const char* description;
    };
    // Every setting the game knows.
    static const std::vector<Setting>& All();

    // The current value (override, else default). An unknown name gives "".
    static std::string Get(const std::string& name);
    // Returns false (and leaves the value) for an unknown name.
    static bool Set(const std::string& name, const std::string& value);
    // Reads "name = value" lines ('#' comments). On a bad line returns why.
    static std::optional<std::string> LoadFile(const std::string& path);
    static void ResetToDefaults();

    // The names used by the game.
    static constexpr const char* ENDPOINT = "endpoint";
    static constexpr const char* CONNECTIVITY_URL = "connectivity-url";
    static constexpr const char* STORE_MAKER_URL = "store-maker-url";
    static constexpr const char* STORE_APP_URL = "store-app-url";
    static constexpr const char* BLUETOOTH_NAME = "bluetooth-name";
    static constexpr const char* BLUETOOTH_RENDEZVOUS = "bluetooth-rendezvous";
    static constexpr const char* BLUETOOTH_ADAPTER = "bluetooth-adapter";
    static constexpr const char* BLUETOOTH_SERVICE_UUID = "bluetooth-service-uuid";
    static constexpr const char* WIFI_NAME = "wifi-name";
    static constexpr const char* WIFI_PORT = "wifi-port";
    static constexpr const char* WIFI_RENDEZVOUS = "wifi-rendezvous";
    static constexpr const char* WIFI = "wifi";
    static constexpr const char* SERVICE_URL = "service-url";

private:
    static std::map<std::string, std::string>& Overrides();
};

}  // namespace quenlit
