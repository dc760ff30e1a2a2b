/*
 * Checks that settings take good values, refuse bad ones with a reason and keep their old value
 * then, whether a value comes from a call or from a settings file. It also holds the declared list
 * of settings against their own defaults and against the README. The settings are shared by the
 * whole process, so a change made in one test would reach the next; the fixture puts the defaults
 * back when each test ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "util/Config.h"

namespace quenlit {
namespace {

struct ConfigTest : ::testing::Test {
    ~ConfigTest() override { Config::ResetToDefaults(); }
};

TEST_F(ConfigTest, EachKindTakesItsValuesAndRefusesOthersSayingWhatIsAllowed) {
    struct Case {
        const char* name;
        const char* value;
        // Need only be a part of the message: some cases spell out the whole text, others just the
        // words that matter.
        const char* refusal;  // nullptr: taken
    };
    // One byte over the 64 that a name may have.
    const std::string longName(65, 'n');
    for (Case c : {Case{Config::WIFI_PORT, "40123", nullptr},
                   Case{Config::WIFI_PORT, "65535", nullptr},
                   Case{Config::WIFI_PORT, "abc", "setting 'wifi-port' takes a port number from 1 to 65535, got 'abc'"},
                   Case{Config::WIFI_PORT, "0", "a port number from 1 to 65535"},
                   Case{Config::WIFI_PORT, "65536", "a port number from 1 to 65535"},
                   Case{Config::WIFI_PORT, " 80", "a port number"},
                   Case{Config::BLUETOOTH_ADAPTER, "off", nullptr},
                   Case{Config::BLUETOOTH_ADAPTER, "of", "setting 'bluetooth-adapter' takes on or off, got 'of'"},
                   Case{Config::WIFI, "", "on or off"},
                   Case{Config::ENDPOINT, "https://games.example", nullptr},
                   Case{Config::ENDPOINT, "ftp://games.example", "an http:// or https:// address"},
                   Case{Config::CONNECTIVITY_URL, "http://a b", "without spaces"},
                   Case{Config::SERVICE_URL, "ws://games.example:9000/service", nullptr},
                   Case{Config::SERVICE_URL, "http://games.example/service", "a ws:// address"},
                   Case{Config::BLUETOOTH_SERVICE_UUID, "6f5c2a4e-3b1d-4e8a-9c70-51a2d3e4b5c6", nullptr},
                   Case{Config::BLUETOOTH_SERVICE_UUID, "6f5c2a4e3b1d4e8a9c7051a2d3e4b5c6", "a UUID"},
                   Case{Config::WIFI_NAME, "", nullptr},
                   Case{Config::WIFI_NAME, longName.c_str(), "at most 64 bytes"},
                   Case{Config::BLUETOOTH_NAME, "Ali\nce", "without control characters"},
                   Case{"wifi-colour", "blue", "unknown setting 'wifi-colour'"}}) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        // Kept to show that a refused value leaves the setting as it was.
        std::string before = Config::Get(c.name);
        // An empty result means the value was taken; otherwise it holds the reason for the
        // refusal.
        std::optional<std::string> why = Config::Apply(c.name, c.value);
        if (!c.refusal) {
            EXPECT_FALSE(why) << *why;
            EXPECT_EQ(Config::Get(c.name), c.value);
        } else {
            ASSERT_TRUE(why);
            EXPECT_NE(why->find(c.refusal), std::string::npos) << *why;
            EXPECT_EQ(Config::Get(c.name), before);
        }
        // The next case must start from the defaults, or its "before" value would depend on the
        // case ahead of it.
        Config::ResetToDefaults();
    }
}

TEST_F(ConfigTest, EveryDefaultIsAValueItsSettingAllows) {
    for (const Config::Setting& s : Config::All()) EXPECT_FALSE(Config::Apply(s.name, s.defaultValue)) << s.name;
}

TEST_F(ConfigTest, OnOffSettingsReadTheWordsTheCommandLineTakes) {
    for (const char* on : {"on", "true", "1"}) {
        ASSERT_TRUE(Config::Set(Config::WIFI, on));
        EXPECT_TRUE(Config::IsOn(Config::WIFI)) << on;
    }
    // The setting is still on from the loop above, so the first of these words has to change it.
    for (const char* off : {"off", "false", "0"}) {
        ASSERT_TRUE(Config::Set(Config::WIFI, off));
        EXPECT_FALSE(Config::IsOn(Config::WIFI)) << off;
    }
}

TEST_F(ConfigTest, ASettingsFileStopsAtTheFirstBadValueNamingItsLine) {
    // The process id in the name keeps test runs going on at the same time from sharing a file.
    std::filesystem::path file = std::filesystem::temp_directory_path() / ("quenlit-config-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file) << "# two games on one machine\nwifi-port = 40000\nbluetooth-adapter = of\nwifi = off\n";
    std::optional<std::string> why = Config::LoadFile(file.string());
    // Removed ahead of the checks, since a failed ASSERT leaves the test at once.
    std::filesystem::remove(file);
    ASSERT_TRUE(why);
    EXPECT_EQ(*why, file.string() + ":3: setting 'bluetooth-adapter' takes on or off, got 'of'");
    // What stood above the bad line stays applied, and the line below it is not reached: the port
    // is 40000 while Wi-Fi is still on.
    EXPECT_EQ(Config::Get(Config::WIFI_PORT), "40000");
    EXPECT_TRUE(Config::IsOn(Config::WIFI));
}

// The README's list of setting names is the list a person copies from: it must be the
// declared one.
TEST_F(ConfigTest, TheReadmeNamesExactlyTheDeclaredSettings) {
    std::ifstream in(std::string(QUENLIT_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    std::string readme = text.str();
    const std::string open = "(names: ";
    std::size_t at = readme.find(open);
    ASSERT_NE(at, std::string::npos) << "README.md lists no setting names";
    // The list ends at whichever comes first, a semicolon or the closing bracket.
    std::size_t end = readme.find_first_of(";)", at);
    std::string list = readme.substr(at + open.size(), end - at - open.size());
    std::set<std::string> listed;
    std::string word;
    // The added comma makes the last name end like the others. Spaces and line breaks are dropped,
    // so the list may wrap in the README: "a, b" gives "a" and "b".
    for (char c : list + ",") {
        if (c == ',') {
            if (!word.empty()) listed.insert(word);
            word.clear();
        } else if (c != ' ' && c != '\n') {
            word += c;
        }
    }
    std::set<std::string> declared;
    for (const Config::Setting& s : Config::All()) declared.insert(s.name);
    // Both are sets, so the order of the names and any repeats do not count.
    EXPECT_EQ(listed, declared);
}

}  // namespace
}  // namespace quenlit
