// Whole matches between devices over the simulated Bluetooth radio, through the real
// screens: hosting, joining, setup, ready, every move, the end. With seeded loss,
// duplicates and reordering the boards must still end identical, every side drawn once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Widgets.h"
#include "multiplayer/Multiplayer.h"
#include "support/RadioMatch.h"

namespace quenlit::test {
namespace {

constexpr const char* HOST = RadioMatch::HOST;
constexpr const char* CLIENT = RadioMatch::CLIENT;

using Faults = platform::SimulatedRadio::Faults;

class BluetoothMatchTest : public ::testing::Test {
protected:
    void Build(std::uint64_t seed, Faults faults, bool third = false) {
        match.reset();  // the old radio uninstalls before the new one installs
        match = std::make_unique<RadioMatch>(seed, RadioMatch::Options{.devices = third ? 3 : 2, .faults = faults});
        net = match->net.get();
        host = match->host;
        client = match->client;
    }
    void Connect() { ASSERT_TRUE(match->Connect()) << match->phase << ": " << match->failure << match->Dump(); }
    void ReadyAll() { ASSERT_TRUE(match->ReadyAll()) << match->failure << match->Dump(); }
    void PlayOut() { ASSERT_TRUE(match->PlayOut()) << match->failure << match->Dump(); }
    // Every device drew every side exactly once, the same owners everywhere, results agree
    // and nobody reported an error.
    void ExpectSameEnd() {
        for (const std::string& d : match->Divergences()) ADD_FAILURE() << d;
        for (const std::string& e : match->Errors()) ADD_FAILURE() << e;
    }

    std::unique_ptr<RadioMatch> match;
    RadioNet* net = nullptr;
    HarnessDevice* host = nullptr;
    HarnessDevice* client = nullptr;
};

TEST_F(BluetoothMatchTest, TwoDevicesPlayAWholeMatchOnACleanLink) {
    Build(1, Faults{});
    Connect();
    ReadyAll();
    PlayOut();
    ExpectSameEnd();
    // The host corrected its own id from the hidden placeholder through Bob's hello.
    EXPECT_EQ(RadioNet::Match(*host).myParticipantOrNull()->id, HOST);
    EXPECT_EQ(RadioNet::Match(*client).myParticipantOrNull()->id, CLIENT);
}

// The score reads player 1's boxes first: on the host and on the joining device alike,
// player 1's name stands on its left and player 2's on its right.
TEST_F(BluetoothMatchTest, EachNameStandsBesideItsOwnScoreOnEveryDevice) {
    Build(2, Faults{});
    Connect();
    ReadyAll();
    PlayOut();
    ExpectSameEnd();
    auto text = [](HarnessDevice& d, const char* path) { return d.At(path)->GetComponent<engine::Text>()->text; };
    auto name = [](HarnessDevice& d) { return RadioNet::Match(d).myParticipantOrNull()->name; };
    ASSERT_EQ(RadioNet::Match(*host).myParticipantOrNull()->selectedPlayerId, 1);
    ASSERT_EQ(RadioNet::Match(*client).myParticipantOrNull()->selectedPlayerId, 2);
    auto scores = host->Events("score");
    ASSERT_FALSE(scores.empty());
    int p1 = std::stoi(HarnessDevice::Text(scores.back(), "p0")), p2 = std::stoi(HarnessDevice::Text(scores.back(), "p1"));
    ASSERT_NE(p1, p2);
    for (HarnessDevice* d : {host, client}) {
        SCOPED_TRACE(d == host ? "host" : "client");
        EXPECT_EQ(text(*d, "GameUI/Panel/Player1Name"), name(*host));
        EXPECT_EQ(text(*d, "GameUI/Panel/Player2Name"), name(*client));
        EXPECT_EQ(text(*d, "GameUI/Panel/Score"), std::to_string(p1) + " | " + std::to_string(p2));
    }
    EXPECT_EQ(text(*client, "GameUI/ResultPanel/GameResult"), p2 > p1 ? "You Won!" : "You Lost");
}

TEST_F(BluetoothMatchTest, LossDuplicatesAndReorderingStillEndWithIdenticalBoards) {
    for (std::uint64_t seed : {7u, 8u, 9u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Build(seed, Faults{.drop = 0.15, .duplicate = 0.15, .minDelay = 0.01, .maxDelay = 0.4});
        Connect();
        ReadyAll();
        PlayOut();
        ExpectSameEnd();
        EXPECT_GT(net->radio.dropped(), 0u);
        EXPECT_GT(net->radio.duplicated(), 0u);
    }
}

TEST_F(BluetoothMatchTest, AThirdDeviceIsRelayedByTheHostAndSeesTheSameBoard) {
    Build(3, Faults{.drop = 0.05, .duplicate = 0.05, .minDelay = 0.01, .maxDelay = 0.2}, true);
    Connect();
    ReadyAll();
    PlayOut();
    ExpectSameEnd();
}

// On the setup screen, over the radio: a size asked for by either side and accepted or
// rejected, then colours in one row and the same player number resolved as agreed.
TEST_F(BluetoothMatchTest, SetupNegotiationReachesTheSameStateOnBothDevices) {
    Build(5, Faults{.drop = 0.1, .duplicate = 0.1, .minDelay = 0.01, .maxDelay = 0.3});
    Connect();
    auto changePanelOpen = [](HarnessDevice& d) { return d.IsOpen("GameSetupUI/OnlineGamePanel/ChangeBoardSizePanel"); };
    auto answers = [](HarnessDevice& d) {
        int n = 0;
        for (auto& e : d.Events("send")) n += HarnessDevice::Text(e, "text").find("<_t>32</_t>") != std::string::npos;
        return n;
    };

    // An answer with no request on screen (a late or stray tap) agrees to nothing.
    ASSERT_EQ(net->Do(*host, {"call GameSetupUI.BoardSizeRequestAccept"}), "");
    EXPECT_EQ(answers(*host), 0);

    ASSERT_EQ(net->Do(*client, {"set GameSetupUI/Panel/BoardSizeSlider 7"}), "");
    ASSERT_TRUE(net->Until([&] { return changePanelOpen(*host); }));
    ASSERT_EQ(net->Do(*host, {"call GameSetupUI.BoardSizeRequestAccept"}), "");
    ASSERT_TRUE(net->Until([&] { return RadioNet::Game(*client).boardSize() == 7; }));
    EXPECT_EQ(RadioNet::Game(*host).boardSize(), 7);
    EXPECT_EQ(answers(*host), 1);

    ASSERT_EQ(net->Do(*host, {"set GameSetupUI/Panel/BoardSizeSlider 4"}), "");
    ASSERT_TRUE(net->Until([&] { return changePanelOpen(*client); }));
    ASSERT_EQ(net->Do(*client, {"call GameSetupUI.BoardSizeRequestReject"}), "");
    ASSERT_TRUE(net->Until([&] { return !host->IsOpen("GameSetupUI/OnlineGamePanel/ChangeBoardSizeRequestText"); }));
    net->Frames(10);
    for (HarnessDevice* d : {host, client}) EXPECT_EQ(RadioNet::Game(*d).boardSize(), 7) << d->world->name();

    // Bob takes a colour in the host's row (14 is in row 2): the announcer goes to its own
    // default (42); the host, whose colour is not in its default row, goes to its own (9).
    ASSERT_EQ(net->Do(*client, {"call Multiplayer.SetMyParticipantColor 16"}), "");
    ASSERT_TRUE(net->Until([&] {
        return RadioNet::Match(*client).myParticipantOrNull()->colorIndex == 42 && RadioNet::Match(*host).myParticipantOrNull()->colorIndex == 9;
    }));
    net->Frames(120);
    EXPECT_EQ(RadioNet::Match(*host).GetParticipant(CLIENT)->colorIndex, 42);
    EXPECT_EQ(RadioNet::Match(*client).GetParticipant(HOST)->colorIndex, 9);

    // Both on player 1: nobody keeps it.
    ASSERT_EQ(net->Do(*client, {"call Multiplayer.SetMyParticipantSelectedId 1"}), "");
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
        HarnessDevice* mover = RadioNet::LocalPlayer(*host) == RadioNet::Game(*host).currentPlayer ? host : client;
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
    for (HarnessDevice* d : {host, client}) {
        EXPECT_TRUE(d->IsOpen("BluetoothUI")) << d->world->name();
        EXPECT_EQ(RadioNet::Game(*d).gameState, GameController::GameState::Menu);
    }
    bool told = false;
    for (auto& e : host->Events("toast")) told |= HarnessDevice::Text(e, "text") == "Bob has left";
    EXPECT_TRUE(told);
}

}  // namespace
}  // namespace quenlit::test
