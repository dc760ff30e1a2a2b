// What a game makes of the datagrams it hears on the LAN: announcements it keeps (with the
// sender's address), refreshes and forgets, and junk, floods and forged goodbyes it refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/net/LanDiscovery.h"
#include "platform/net/LocalAddress.h"

namespace quenlit::platform {
namespace {

using Clock = LanDiscovery::Clock;
using std::chrono::milliseconds;

constexpr std::uint32_t HOST = 0x0A000001, STRANGER = 0x0A000063;

// The radio's record here is just a device address; anything else is not one.
LanDiscovery Make() {
    return LanDiscovery("wifi", "", [](const std::string& r) -> std::optional<std::string> {
        if (!LocalAddress::IsAddress(r)) return std::nullopt;
        return r;
    });
}

std::string Address(int i) { return LocalAddress::Derive("device " + std::to_string(i)); }

TEST(LanDiscovery, AnAnnouncementIsKeptWithItsSenderRefreshedAndForgottenOnExpiryOrItsSendersGoodbye) {
    LanDiscovery d = Make();
    const Clock::time_point t0 = Clock::now();
    const std::string a = Address(1);
    ASSERT_TRUE(d.Receive(d.AnnouncementText(a), HOST, t0));
    ASSERT_EQ(d.Live(t0).size(), 1u);
    EXPECT_EQ(d.Find(a, t0)->ip, HOST);

    // Heard again before it expired: kept past the first expiry.
    EXPECT_TRUE(d.Receive(d.AnnouncementText(a), HOST, t0 + milliseconds(3000)));
    EXPECT_TRUE(d.Find(a, t0 + milliseconds(LanDiscovery::EXPIRY_MS + 100)));
    EXPECT_FALSE(d.Find(a, t0 + milliseconds(3000 + LanDiscovery::EXPIRY_MS)));
    EXPECT_TRUE(d.Live(t0 + milliseconds(3000 + LanDiscovery::EXPIRY_MS)).empty());

    // A goodbye counts only from the one that announced.
    const Clock::time_point t1 = t0 + milliseconds(10000);
    ASSERT_TRUE(d.Receive(d.AnnouncementText(a), HOST, t1));
    EXPECT_FALSE(d.Receive(d.GoodbyeText(a), STRANGER, t1));
    EXPECT_TRUE(d.Find(a, t1));
    EXPECT_TRUE(d.Receive(d.GoodbyeText(a), HOST, t1));
    EXPECT_FALSE(d.Find(a, t1));
}

TEST(LanDiscovery, DatagramsThatAreNotSoundAnnouncementsOfThisRadioAreRefused) {
    LanDiscovery d = Make();
    LanDiscovery bluetooth("bluetooth", "", [](const std::string& r) { return std::optional<std::string>(r); });
    const std::string a = Address(2);
    struct Case {
        const char* what;
        std::string datagram;
    };
    for (const Case& c : {Case{"empty", ""},
                          Case{"another program's", "M-SEARCH * HTTP/1.1\r\n\r\n"},
                          Case{"no line break", "quenlit-lan 1 wifi"},
                          Case{"another version", "quenlit-lan 2 wifi\n" + a},
                          Case{"another radio's", bluetooth.AnnouncementText(a)},
                          Case{"a record the radio refuses", d.AnnouncementText("not an address")},
                          Case{"an empty record", d.AnnouncementText("")},
                          Case{"too long", d.AnnouncementText(a) + std::string(LanDiscovery::MAX_DATAGRAM, 'x')},
                          Case{"a goodbye for nobody", d.GoodbyeText(a)}}) {
        EXPECT_FALSE(d.Receive(c.datagram, HOST, Clock::now())) << c.what;
    }
    EXPECT_TRUE(d.Live(Clock::now()).empty());
}

TEST(LanDiscovery, OneSendersFloodIsCutAndCappedWhileOthersAreStillHeard) {
    LanDiscovery d = Make();
    const Clock::time_point t0 = Clock::now();
    int taken = 0;
    for (int i = 0; i < 4 * LanDiscovery::MAX_PER_SECOND; ++i) taken += d.Receive(d.AnnouncementText(Address(100 + i)), STRANGER, t0);
    EXPECT_EQ(taken, static_cast<int>(LanDiscovery::MAX_PER_SENDER));
    EXPECT_EQ(d.Live(t0).size(), LanDiscovery::MAX_PER_SENDER);
    // Past its rate, even what it announced before is not refreshed.
    EXPECT_FALSE(d.Receive(d.AnnouncementText(Address(100)), STRANGER, t0));

    // A real game is heard in the middle of it, and may take over an address the stranger
    // announced (the latest word stands).
    EXPECT_TRUE(d.Receive(d.AnnouncementText(Address(1)), HOST, t0));
    EXPECT_TRUE(d.Receive(d.AnnouncementText(Address(100)), HOST, t0));
    EXPECT_EQ(d.Find(Address(100), t0)->ip, HOST);

    // A second later the stranger is heard again, still no more than its share (one of
    // which it lost to the real game).
    const Clock::time_point t1 = t0 + milliseconds(1000);
    EXPECT_TRUE(d.Receive(d.AnnouncementText(Address(101)), STRANGER, t1));
    EXPECT_TRUE(d.Receive(d.AnnouncementText(Address(999)), STRANGER, t1));
    EXPECT_FALSE(d.Receive(d.AnnouncementText(Address(998)), STRANGER, t1));
}

TEST(LanDiscovery, TheTableHoldsABoundedNumberOfGamesAndMakesRoomAsTheyExpire) {
    LanDiscovery d = Make();
    const Clock::time_point t0 = Clock::now();
    std::size_t i = 0;
    for (std::uint32_t sender = 1; i < LanDiscovery::MAX_ENTRIES; ++sender)
        for (std::size_t k = 0; k < LanDiscovery::MAX_PER_SENDER && i < LanDiscovery::MAX_ENTRIES; ++k, ++i)
            ASSERT_TRUE(d.Receive(d.AnnouncementText(Address(static_cast<int>(i))), 0x0A010000 + sender, t0));
    EXPECT_FALSE(d.Receive(d.AnnouncementText(Address(5000)), HOST, t0));
    const Clock::time_point later = t0 + milliseconds(LanDiscovery::EXPIRY_MS);
    EXPECT_TRUE(d.Receive(d.AnnouncementText(Address(5000)), HOST, later));
    EXPECT_EQ(d.Live(later).size(), 1u);
}

}  // namespace
}  // namespace quenlit::platform
