// Whole matches between devices over the simulated Bluetooth radio, through the real
// screens: hosting, joining, setup, ready, every move, the end. With seeded loss,
// duplicates and reordering the boards must still end identical, every side drawn once.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "connectivity/Bluetooth.h"
#include "support/RadioNet.h"
#include "support/ShellDevice.h"

namespace quenlit::test {
namespace {

constexpr const char* HOST = "0A:00:00:00:00:01";
constexpr const char* CLIENT = "0A:00:00:00:00:02";
constexpr const char* THIRD = "0A:00:00:00:00:03";

using Faults = platform::SimulatedRadio::Faults;

class BluetoothMatchTest : public ::testing::Test {
protected:
    void Build(std::uint64_t seed, Faults faults, bool third = false) {
        net.reset();  // the old radio uninstalls before the new one installs
        net = std::make_unique<RadioNet>(seed, faults);
        host = &net->Add(HOST, "Alice");
        client = &net->Add(CLIENT, "Bob");
        if (third) watcher = &net->Add(THIRD, "Carol");
        net->radio.Pair(HOST, CLIENT);
    }

    // The host hosts, Bob joins from his paired list and Carol (if any) finds the host by a
    // scan; the host starts the match and everyone reaches the setup screen.
    void Connect() {
        net->Do(*host, {"call MainMenuUI.BluetoothGame", "call BluetoothUI.StartHost", "call BluetoothUI.RequestDiscoverable"});
        net->Frames(30);
        net->Do(*client, {"call MainMenuUI.BluetoothGame", "call BluetoothUI.ShowDiscoveryPanel"});
        net->Frames(30);
        net->Do(*client, {"call BluetoothUI.OnPairedDeviceClick 0"});
        ASSERT_TRUE(net->Until([&] { return RadioNet::Match(*client).myIdChecked; })) << "Bob's hello never answered";
        int expected = 1;
        if (watcher) {
            net->Do(*watcher, {"call MainMenuUI.BluetoothGame", "call BluetoothUI.ShowDiscoveryPanel", "call BluetoothUI.Scan"});
            ASSERT_TRUE(net->Until([&] { return RadioNet::On(*watcher, [] { return !Bluetooth::Instance().waitingForDiscovery(); }); }));
            ASSERT_EQ(RadioNet::On(*watcher, [] { return Bluetooth::Instance().foundDevices().size(); }), 1u);
            net->Do(*watcher, {"call BluetoothUI.OnFoundDeviceClick 0"});
            ASSERT_TRUE(net->Until([&] { return RadioNet::Match(*watcher).myIdChecked && RadioNet::Match(*client).participants().size() == 2; }));
            expected = 2;
        }
        ASSERT_TRUE(net->Until([&] { return RadioNet::Match(*host).connectedParticipantsCount() == expected; }));
        net->Do(*host, {"call BluetoothUI.HostStartGame"});
        ASSERT_TRUE(net->Until([&] {
            for (auto& d : net->devices)
                if (RadioNet::Match(*d).state != Multiplayer::State::Connected) return false;
            return true;
        }));
    }

    void ReadyAll() {
        for (auto& d : net->devices) net->Do(*d, {"call GameSetupUI.Ready"});
        ASSERT_TRUE(net->Until([&] {
            for (auto& d : net->devices)
                if (RadioNet::Game(*d).gameState != GameController::GameState::Running) return false;
            return true;
        })) << "the game never started everywhere" << Dump();
    }

    // Every device drew every side exactly once, the same owners everywhere, and results agree.
    void ExpectSameEnd() {
        GameController& ref = RadioNet::Game(*host);
        for (auto& d : net->devices) {
            GameController& gc = RadioNet::Game(*d);
            EXPECT_EQ(gc.gameState, GameController::GameState::Ended) << d->world->name();
            ASSERT_EQ(gc.sideCount(), ref.sideCount());
            for (int s = 0; s < gc.sideCount(); ++s) EXPECT_EQ(gc.side(s)->owner(), ref.side(s)->owner()) << "side " << s;
            EXPECT_EQ(gc.mPlayerFilledBoxesCount, ref.mPlayerFilledBoxesCount);
            std::map<std::string, int> drawn;
            for (auto& e : d->Events("side")) ++drawn[ShellDevice::Text(e, "id")];
            EXPECT_EQ(static_cast<int>(drawn.size()), gc.sideCount());
            for (auto& [id, n] : drawn) EXPECT_EQ(n, 1) << "side " << id << " drawn " << n << " times";
            for (auto& e : d->Events("error")) ADD_FAILURE() << d->world->name() << ": " << ShellDevice::Text(e, "script") << "." << ShellDevice::Text(e, "method") << ": " << ShellDevice::Text(e, "code");
        }
        auto result = [](ShellDevice& d) {
            auto r = d.Events("result");
            return r.empty() ? std::string() : ShellDevice::Text(r.back(), "text");
        };
        std::string a = result(*host), b = result(*client);
        if (a == "Draw!")
            EXPECT_EQ(b, "Draw!");
        else
            EXPECT_TRUE((a == "You Won!" && b == "You Lost") || (a == "You Lost" && b == "You Won!")) << a << " / " << b;
    }

    // Where each device stands, for a failure message.
    std::string Dump() {
        std::ostringstream out;
        for (auto& d : net->devices) {
            Multiplayer& mp = RadioNet::Match(*d);
            out << "\n" << (mp.myParticipantOrNull() ? mp.myParticipantOrNull()->name : "?") << " state=" << static_cast<int>(mp.state)
                << " game=" << static_cast<int>(RadioNet::Game(*d).gameState);
            for (auto& p : mp.participants()) out << " [" << p.name << " ready=" << p.readyToPlay << " status=" << static_cast<int>(p.status) << "]";
            for (auto& e : d->Events("error")) out << " error:" << ShellDevice::Text(e, "code");
        }
        return out.str();
    }

    std::unique_ptr<RadioNet> net;
    ShellDevice* host = nullptr;
    ShellDevice* client = nullptr;
    ShellDevice* watcher = nullptr;
};

TEST_F(BluetoothMatchTest, TwoDevicesPlayAWholeMatchOnACleanLink) {
    Build(1, Faults{});
    Connect();
    ReadyAll();
    ASSERT_TRUE(net->PlayOut({host, client}));
    ExpectSameEnd();
    // The host corrected its own id from the hidden placeholder through Bob's hello.
    EXPECT_EQ(RadioNet::Match(*host).myParticipantOrNull()->id, HOST);
    EXPECT_EQ(RadioNet::Match(*client).myParticipantOrNull()->id, CLIENT);
}

TEST_F(BluetoothMatchTest, LossDuplicatesAndReorderingStillEndWithIdenticalBoards) {
    for (std::uint64_t seed : {7u, 8u, 9u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Build(seed, Faults{.drop = 0.15, .duplicate = 0.15, .minDelay = 0.01, .maxDelay = 0.4});
        Connect();
        ReadyAll();
        ASSERT_TRUE(net->PlayOut({host, client}));
        ExpectSameEnd();
        EXPECT_GT(net->radio.dropped(), 0u);
        EXPECT_GT(net->radio.duplicated(), 0u);
    }
}

TEST_F(BluetoothMatchTest, AThirdDeviceIsRelayedByTheHostAndSeesTheSameBoard) {
    Build(3, Faults{.drop = 0.05, .duplicate = 0.05, .minDelay = 0.01, .maxDelay = 0.2}, true);
    Connect();
    ReadyAll();
    ASSERT_TRUE(net->PlayOut({host, client}));
    ExpectSameEnd();
}

// On the setup screen, over the radio: a size asked for by either side and accepted or
// rejected, then colours in one row and the same player number resolved as agreed.
TEST_F(BluetoothMatchTest, SetupNegotiationReachesTheSameStateOnBothDevices) {
    Build(5, Faults{.drop = 0.1, .duplicate = 0.1, .minDelay = 0.01, .maxDelay = 0.3});
    Connect();
    auto changePanelOpen = [](ShellDevice& d) { return d.IsOpen("GameSetupUI/OnlineGamePanel/ChangeBoardSizePanel"); };
    auto answers = [](ShellDevice& d) {
        int n = 0;
        for (auto& e : d.Events("send")) n += ShellDevice::Text(e, "text").find("<_t>32</_t>") != std::string::npos;
        return n;
    };

    // An answer with no request on screen (a late or stray tap) agrees to nothing.
    net->Do(*host, {"call GameSetupUI.BoardSizeRequestAccept"});
    EXPECT_EQ(answers(*host), 0);

    net->Do(*client, {"set GameSetupUI/Panel/BoardSizeSlider 7"});
    ASSERT_TRUE(net->Until([&] { return changePanelOpen(*host); }));
    net->Do(*host, {"call GameSetupUI.BoardSizeRequestAccept"});
    ASSERT_TRUE(net->Until([&] { return RadioNet::Game(*client).boardSize() == 7; }));
    EXPECT_EQ(RadioNet::Game(*host).boardSize(), 7);
    EXPECT_EQ(answers(*host), 1);

    net->Do(*host, {"set GameSetupUI/Panel/BoardSizeSlider 4"});
    ASSERT_TRUE(net->Until([&] { return changePanelOpen(*client); }));
    net->Do(*client, {"call GameSetupUI.BoardSizeRequestReject"});
    ASSERT_TRUE(net->Until([&] { return !host->IsOpen("GameSetupUI/OnlineGamePanel/ChangeBoardSizeRequestText"); }));
    net->Frames(10);
    for (ShellDevice* d : {host, client}) EXPECT_EQ(RadioNet::Game(*d).boardSize(), 7) << d->world->name();

    // Bob takes a colour in the host's row (14 is in row 2): the announcer goes to its own
    // default (42); the host, whose colour is not in its default row, goes to its own (9).
    net->Do(*client, {"call Multiplayer.SetMyParticipantColor 16"});
    ASSERT_TRUE(net->Until([&] {
        return RadioNet::Match(*client).myParticipantOrNull()->colorIndex == 42 && RadioNet::Match(*host).myParticipantOrNull()->colorIndex == 9;
    }));
    net->Frames(120);
    EXPECT_EQ(RadioNet::Match(*host).GetParticipant(CLIENT)->colorIndex, 42);
    EXPECT_EQ(RadioNet::Match(*client).GetParticipant(HOST)->colorIndex, 9);

    // Both on player 1: nobody keeps it.
    net->Do(*client, {"call Multiplayer.SetMyParticipantSelectedId 1"});
    ASSERT_TRUE(net->Until([&] {
        return RadioNet::Match(*client).myParticipantOrNull()->selectedPlayerId == 0 && RadioNet::Match(*host).myParticipantOrNull()->selectedPlayerId == 0;
    }));
    for (auto& d : net->devices) EXPECT_TRUE(d->Events("error").empty()) << d->world->name();
}

TEST_F(BluetoothMatchTest, ADroppedLinkMidMatchSendsBothBackToTheBluetoothScreen) {
    Build(4, Faults{});
    Connect();
    ReadyAll();
    for (int i = 0; i < 3; ++i) {
        ShellDevice* mover = RadioNet::LocalPlayer(*host) == RadioNet::Game(*host).currentPlayer ? host : client;
        RadioNet::On(*mover, [&] {
            RadioNet::Game(*mover).side(i)->OnClick();
            return 0;
        });
        ASSERT_TRUE(net->Until([&] { return net->AllDrawn(i); }));
    }
    net->radio.Disconnect(HOST, CLIENT);
    ASSERT_TRUE(net->Until([&] {
        return RadioNet::Match(*host).state == Multiplayer::State::StandBy && RadioNet::Match(*client).state == Multiplayer::State::StandBy;
    }));
    net->Frames(5);
    for (ShellDevice* d : {host, client}) {
        EXPECT_TRUE(d->IsOpen("BluetoothUI")) << d->world->name();
        EXPECT_EQ(RadioNet::Game(*d).gameState, GameController::GameState::Menu);
    }
    bool told = false;
    for (auto& e : host->Events("toast")) told |= ShellDevice::Text(e, "text") == "Bob has left";
    EXPECT_TRUE(told);
}

}  // namespace
}  // namespace quenlit::test
