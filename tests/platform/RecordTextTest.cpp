/*
 * Pins down the text format that rendezvous records are stored in: a header line, then one
 * key=value line for each expected key. The first two tests call RecordText directly for its
 * strictness about keys and numbers. The last writes record files by hand into a Bluetooth and a
 * Wi-Fi folder and looks them up by address, so that both readers are held to the same rules.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "platform/bluetooth/Rendezvous.h"
#include "platform/net/RecordText.h"
#include "platform/wifip2p/WifiRendezvous.h"

namespace quenlit::test {
namespace {

using platform::RecordText;

TEST(RecordText, ARecordIsExactlyItsHeaderAndItsKeysEachOnce) {
    const std::string good = RecordText::Write("kind 1", {{"a", "x=y"}, {"b", ""}});
    EXPECT_EQ(good, "kind 1\na=x=y\nb=\n");
    struct Case {
        const char* name;
        std::string text;
        bool read;
    };
    // The second case also swaps the keys: their order is free, only the set is fixed.
    for (const Case& c : {Case{"as written", good, true},
                          Case{"without the last line break", "kind 1\nb=\na=1", true},
                          Case{"another version", "kind 2\na=1\nb=2\n", false},
                          Case{"a key missing", "kind 1\na=1\n", false},
                          Case{"a key twice", "kind 1\na=1\nb=2\na=3\n", false},
                          Case{"an unknown key", "kind 1\na=1\nb=2\nc=3\n", false},
                          Case{"a line without a value", "kind 1\na=1\nb\n", false},
                          Case{"an empty line", "kind 1\na=1\n\nb=2\n", false}}) {
        SCOPED_TRACE(c.name);
        auto f = RecordText::Read(c.text, "kind 1", {"a", "b"});
        EXPECT_EQ(f.has_value(), c.read);
    }
    // A line is split at its first equals sign, so the value of a=x=y keeps the second one.
    EXPECT_EQ(RecordText::Read(good, "kind 1", {"a", "b"})->at("a"), "x=y");
}

TEST(RecordText, NumbersAreWholeDecimalsOfAtMostNineteenDigitsInRange) {
    struct Case {
        const char* text;
        std::optional<long long> value;
    };
    // The digit limit alone does not rule out overflow: 9223372036854775807 and
    // 9999999999999999999 both have nineteen digits, but only the first fits. The twenty-digit
    // case is refused for its length, though its value is just 1.
    for (const Case& c : {Case{"0", 0}, Case{"0080", 80}, Case{"65535", 65535}, Case{"1766630400000", 1766630400000},
                          Case{"9223372036854775807", 9223372036854775807LL}, Case{"9999999999999999999", std::nullopt},
                          Case{"00000000000000000001", std::nullopt}, Case{"", std::nullopt}, Case{"-1", std::nullopt},
                          Case{"+1", std::nullopt}, Case{" 1", std::nullopt}, Case{"1x", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RecordText::Number(c.text, 0, INT64_MAX), c.value);
    }
    EXPECT_FALSE(RecordText::Number("65536", 1, 65535));
    EXPECT_FALSE(RecordText::Number("0", 1, 65535));
}

// Both folders read their records through the same rules: what one used to take and the
// other refused (a pid of many digits, a key written twice) is now the same for both.
TEST(RecordText, BothRendezvousFoldersReadTheirRecordsAlike) {
    char pattern[] = "/tmp/quenlit-records-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    const std::string dir = mkdtemp(pattern);
    std::string pid = std::to_string(getpid());
    // Pads with zeros to twelve digits: 4321 becomes 000000004321, still the pid of this running
    // process.
    pid.insert(0, 12 - pid.size(), '0');
    const std::string bt = "quenlit-bluetooth-record 1\naddress=5A:00:00:00:00:01\nname=A\nuuid=u\nport=4000\ndiscoverable_until=0\npid=" + pid + "\n";
    const std::string wifi = "quenlit-wifi-record 1\naddress=5A:00:00:00:00:02\nname=B\npid=" + pid + "\nowner=0\nport=0\ncontrol=4001\n";
    platform::Rendezvous bluetooth(dir + "/bt");
    platform::WifiRendezvous wifiFolder(dir + "/wifi");
    // The constructors create the two subfolders, so they have to run before the files are
    // written.
    ASSERT_TRUE(bluetooth.ok() && wifiFolder.ok());
    std::ofstream(dir + "/bt/host-5A-00-00-00-00-01.rec") << bt;
    std::ofstream(dir + "/wifi/dev-5A-00-00-00-00-02.rec") << wifi;
    EXPECT_TRUE(bluetooth.Find("5A:00:00:00:00:01"));
    EXPECT_TRUE(wifiFolder.Find("5A:00:00:00:00:02"));
    // Opening the file again truncates it, so the record is the old text plus a second port line,
    // the only thing wrong with it.
    std::ofstream(dir + "/bt/host-5A-00-00-00-00-01.rec") << bt << "port=4002\n";
    std::ofstream(dir + "/wifi/dev-5A-00-00-00-00-02.rec") << wifi << "port=4003\n";
    EXPECT_FALSE(bluetooth.Find("5A:00:00:00:00:01"));
    EXPECT_FALSE(wifiFolder.Find("5A:00:00:00:00:02"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quenlit::test
