// The game's settings that are not the player's preferences: addresses of the maker's
// endpoint, the connectivity test and the store pages, ports, names and identifiers.
// Each is declared once with its name, default, kind, range and description; a config
// file ("name = value" lines) and command-line flags override the defaults, and a value
// outside its kind or range is refused with what is allowed. The defaults point at this
// machine, so nothing leaves it unless a person configures it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quenlit {

class Config {
public:
    enum class Kind {
        Text,    // any text of at most `max` bytes
        Name,    // a device name: at most `max` bytes, no control characters
        Folder,  // a folder path; empty for the standard place
        Url,     // an http:// or https:// address
        WsUrl,   // a ws:// address (its host and port are checked where it is read)
        Port,    // a whole number from `min` to `max`
        OnOff,   // on or off (also true/false, 1/0)
        Uuid,    // 8-4-4-4-12 hexadecimal digits
    };
    struct Setting {
        const char* name;
        const char* defaultValue;
        Kind kind;
        int min, max;  // Port: the numbers allowed; Text and Name: the longest value in bytes
        const char* description;
    };
    // Every setting the game knows.
    static const std::vector<Setting>& All();
    // What a value of the setting may be ("a port number from 1 to 65535").
    static std::string Allowed(const Setting& s);
    // The placeholder --help shows for the value (URL, PORT, on|off, ...).
    static const char* Placeholder(Kind kind);
    // "on", "true" or "1"; "off", "false" or "0"; anything else is no answer.
    static std::optional<bool> ParseOnOff(const std::string& text);

    // The current value (override, else default). An unknown name gives "".
    static std::string Get(const std::string& name);
    // An on/off setting's current value.
    static bool IsOn(const std::string& name);
    // Sets a checked value; on an unknown name or a value the setting does not allow,
    // returns why and leaves the value as it was.
    static std::optional<std::string> Apply(const std::string& name, const std::string& value);
    // Apply, answering only whether it took.
    static bool Set(const std::string& name, const std::string& value) { return !Apply(name, value); }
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
    static constexpr const char* LAN = "lan";
    static constexpr const char* LAN_INTERFACE = "lan-interface";
    static constexpr const char* SERVICE_URL = "service-url";
    // The games service's achievement and leaderboard ids, as its configuration names them.
    static constexpr const char* ACHIEVEMENT_1 = "achievement-1";
    static constexpr const char* ACHIEVEMENT_2 = "achievement-2";
    static constexpr const char* ACHIEVEMENT_3 = "achievement-3";
    static constexpr const char* ACHIEVEMENT_4 = "achievement-4";
    static constexpr const char* ACHIEVEMENT_5 = "achievement-5";
    static constexpr const char* ACHIEVEMENT_6 = "achievement-6";
    static constexpr const char* ACHIEVEMENT_7 = "achievement-7";
    static constexpr const char* ACHIEVEMENT_8 = "achievement-8";
    static constexpr const char* ACHIEVEMENT_9 = "achievement-9";
    static constexpr const char* ACHIEVEMENT_10 = "achievement-10";
    static constexpr const char* LEADERBOARD_ONLINE_GAME = "leaderboard-online-game";
    static constexpr const char* LEADERBOARD_SINGLEPLAYER = "leaderboard-singleplayer";
    static constexpr const char* ADS = "ads";
    static constexpr const char* ADS_BANNER_UNIT = "ads-banner-unit";
    static constexpr const char* ADS_INTERSTITIAL_UNIT = "ads-interstitial-unit";

private:
    static const Setting* Find(const std::string& name);
    static std::map<std::string, std::string>& Overrides();
};

}  // namespace quenlit
