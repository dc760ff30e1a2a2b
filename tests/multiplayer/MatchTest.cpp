/*
 * Checks the state of a networked match on the device that holds it: who takes part, with which
 * player number, colour, name and readiness, and how the match starts, breaks off and is cleared.
 * Most tests act on one device and play the peers by calling the connect and disconnect handlers
 * or by feeding in wire text. The conflict tests build two devices and carry the sent texts
 * between them by hand, in the order a real exchange would need. Outcomes are read from the
 * participant records, the scene's objects and the event log, usually from a mark taken just
 * before the action.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Widgets.h"
#include "multiplayer/MatchDevice.h"
#include "multiplayer/MultiplayerColorPicker.h"
#include "ui/GameSetupUI.h"
#include "util/Prefs.h"

namespace quenlit::test {
namespace {

using M = MultiplayerMessage;
using Role = Multiplayer::CommunicationRole;
using Status = MultiplayerParticipant::Status;

constexpr const char* HOST = "AA:00:00:00:00:01";
constexpr const char* CLIENT = "BB:00:00:00:00:02";
constexpr const char* OTHER = "CC:00:00:00:00:03";

// Keeps the World of `dev` current for the whole test, which is why the tests call its methods
// directly. A test that builds further devices has to wrap calls on those in Run, or they would
// act with the wrong World current.
class MatchTest : public ::testing::Test {
protected:
    // Gives null when the object is missing, as well as when it has no Text.
    engine::Text* TextAt(const std::string& path) {
        engine::GameObject* go = dev.world.Find("Scene/Canvas/" + path);
        return go ? go->GetComponent<engine::Text>() : nullptr;
    }
    // The colour is shown by the Image on the first child, not on the PlayerColor object itself.
    engine::Color SetupColor(int player) {
        engine::GameObject* go = dev.world.Find("Scene/Canvas/GameSetupUI/OnlineGamePanel/Player" + std::to_string(player) + "Color");
        return go->GetChild(0)->GetComponent<engine::Image>()->color;
    }
    MultiplayerColorPicker& picker() { return *dev.world.Instance<MultiplayerColorPicker>(); }

    // Must stay ahead of `scope`, which is built from its World and has to be gone before that
    // World is destroyed.
    MatchDevice dev{"match"};
    engine::World::Scope scope{dev.world};
};

TEST_F(MatchTest, DefaultColourIndicesGoByPlayerNumber) {
    // Position in the array is the player number: player 1 has 9 and player 2 has 42. Numbers 1 to
    // 5 have a colour of their own, while 0 and 6 lie outside that range and both get 3.
    const int expected[] = {3, 9, 42, 22, 15, 27, 3};
    for (int player = 0; player <= 6; ++player) EXPECT_EQ(Multiplayer::GetDefaultColorIndex(player), expected[player]) << player;
}

TEST_F(MatchTest, TheHostPlaysOneInColourFourteenAndAJoiningDeviceTwoInTwentyOne) {
    // The colour a device starts with is not the default of its player number: player 1 starts
    // with 14, though GetDefaultColorIndex(1) is 9. A stored colour wins over the starting one, as
    // the client with 30 shows.
    struct Case {
        Role role;
        int storedColor;  // 0: nothing stored
        int player, color;
    } cases[] = {{Role::Server, 0, 1, 14}, {Role::Client, 0, 2, 21}, {Role::Client, 30, 2, 30}};
    for (const Case& c : cases) {
        MatchDevice d;
        // Has to happen before Join, which creates the participant and picks its colour there.
        d.Run([&] {
            if (c.storedColor) Prefs::Save(PREF_ONLINE_GAME_PLAYER_COLOR_INDEX, c.storedColor);
        });
        d.Join(c.role, HOST, "Ann");
        EXPECT_EQ(d.me().selectedPlayerId, c.player);
        EXPECT_EQ(d.me().colorIndex, c.color);
        EXPECT_EQ(d.me().color, MultiplayerColorPicker::PaletteColor(c.color));
        EXPECT_EQ(d.world.Instance<MultiplayerColorPicker>()->selectedIndex(), c.color);
        std::string label = "Scene/Canvas/GameSetupUI/OnlineGamePanel/Player" + std::to_string(c.player);
        EXPECT_EQ(d.world.Find(label + "Name")->GetComponent<engine::Text>()->text, "Ann");
        EXPECT_EQ(d.world.Find(label + "Color")->GetChild(0)->GetComponent<engine::Image>()->color, MultiplayerColorPicker::PaletteColor(c.color));
        // Match setup announces nothing by itself.
        EXPECT_TRUE(d.Sent().empty());
        auto logged = d.Events("participant");
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(MatchDevice::Field(logged.back(), "player"), std::to_string(c.player));
        EXPECT_EQ(MatchDevice::Field(logged.back(), "color"), std::to_string(c.color));
        EXPECT_EQ(MatchDevice::Field(logged.back(), "status"), "Connected");
    }
}

// Both gaps are reported, but only the name has something to fall back on. The id stays empty.
TEST_F(MatchTest, AMissingOwnIdOrNameIsReportedAndTheStoredNameIsUsed) {
    dev.Run([] { Prefs::Save(PREF_MULTIPLAYER_MY_PARTICIPANT_NAME, "Stored"); });
    dev.Join(Role::Server, "", "");
    EXPECT_EQ(dev.Errors("Multiplayer"), (std::vector<std::string>{"myParticipantId-empty", "myParticipantName-empty"}));
    EXPECT_EQ(dev.me().name, "Stored");
    EXPECT_EQ(dev.me().id, "");
}

// Giving up the number with 0 also gives up the colour: the index becomes -1, and the announcement
// leaves out `pci` instead of sending -1.
TEST_F(MatchTest, ChoosingAPlayerNumberTakesItsDefaultColourAndAnnouncesIt) {
    dev.Join(Role::Server, HOST, "Ann");
    std::size_t mark = dev.Mark();
    dev.mp().SetMyParticipantSelectedId(2);
    EXPECT_EQ(dev.me().colorIndex, 42);
    dev.mp().SetMyParticipantSelectedId(0);
    EXPECT_EQ(dev.me().colorIndex, -1);
    auto sent = dev.Sent(M::TYPE_PARTICIPANT_SELECTED_PLAYER_ID, mark);
    ASSERT_EQ(sent.size(), 2u);
    // Compares the whole message, with its order. The id is 1 because this is the first message
    // the device sends, as joining announces nothing.
    EXPECT_EQ(sent[0].pairs(), (MessagePairs{{"_i", "1"}, {"_t", "8"}, {"pi", HOST}, {"pspi", "2"}, {"pci", "42"}}));
    EXPECT_EQ(sent[1].Get("pspi"), "0");
    EXPECT_FALSE(sent[1].Get("pci"));
}

// The host holds player 1 from joining and the client asks for the same number. Neither side wins:
// both drop to 0 and both show the toast.
TEST_F(MatchTest, TwoDevicesAnnouncingTheSamePlayerBothGiveItUp) {
    MatchDevice a{"a"}, b{"b"};
    a.Join(Role::Server, HOST, "Ann");
    b.Join(Role::Client, CLIENT, "Bob");
    a.Connect(CLIENT, "Bob");
    b.Connect(HOST, "Ann");
    // Marks are taken after connecting, so only the messages of this conflict are carried across.
    std::size_t aMark = a.Mark(), bMark = b.Mark();
    b.Run([&] { b.mp().SetMyParticipantSelectedId(1); });
    // The client's announcement has to arrive first, since it is what makes the host write its
    // conflict message. Delivered the other way round, there would be nothing yet to hand to the
    // client.
    b.DeliverTo(a, bMark);
    a.DeliverTo(b, aMark);
    EXPECT_EQ(a.me().selectedPlayerId, 0);
    EXPECT_EQ(b.me().selectedPlayerId, 0);
    EXPECT_EQ(a.Toasts(), (std::vector<std::string>{"Selected player conflict"}));
    EXPECT_EQ(b.Toasts(), (std::vector<std::string>{"Selected player conflict"}));
    // A named B as the announcer of the contested number.
    auto conflict = a.Sent(M::TYPE_PARTICIPANT_SELECTED_PLAYER_ID_CONFLICT, aMark);
    ASSERT_EQ(conflict.size(), 1u);
    EXPECT_EQ(conflict[0].Get("pi"), CLIENT);
    EXPECT_EQ(conflict[0].Get("pspi"), "1");
}

// A palette row holds six colours, so 9 and 10 share the row 7 to 12, and 14 and 15 share 13 to
// 18. The host is player 1 with default 9. Holding 9, it is already in its default row and stays
// put without a toast. Holding 14, it is not, so it moves to 9 and is told. The announcer goes to
// 42 in both cases.
TEST_F(MatchTest, AColourInMyRowMovesTheAnnouncerAndMeOnlyWhenMineIsNotMyDefaultRow) {
    struct Case {
        int mine, announced;
        int mineAfter;
        bool myToast;
    } cases[] = {{9, 10, 9, false}, {14, 15, 9, true}};
    for (const Case& c : cases) {
        MatchDevice a{"a"}, b{"b"};
        a.Join(Role::Server, HOST, "Ann");
        b.Join(Role::Client, CLIENT, "Bob");
        a.Connect(CLIENT, "Bob");
        b.Connect(HOST, "Ann");
        a.Run([&] { a.mp().SetMyParticipantColor(c.mine, false); });
        std::size_t aMark = a.Mark(), bMark = b.Mark();
        b.Run([&] { b.mp().SetMyParticipantColor(c.announced, true); });
        b.DeliverTo(a, bMark);
        a.DeliverTo(b, aMark);
        EXPECT_EQ(a.me().colorIndex, c.mineAfter) << c.mine;
        EXPECT_EQ(b.me().colorIndex, 42) << c.mine;  // player 2's default
        auto conflict = a.Sent(M::TYPE_PARTICIPANT_COLOR_CONFLICT, aMark);
        ASSERT_EQ(conflict.size(), 1u);
        // The announcer is named as the participant concerned and is also the one the message is
        // addressed to.
        EXPECT_EQ(conflict[0].Get("pi"), CLIENT);
        EXPECT_EQ(conflict[0].Get("_mt"), CLIENT);
        // The conflicting colour was never recorded for B on A.
        EXPECT_NE(a.mp().GetParticipant(CLIENT)->colorIndex, c.announced);
        EXPECT_EQ(b.Toasts(), (std::vector<std::string>{"Color conflict"}));
        EXPECT_EQ(a.Toasts(), c.myToast ? std::vector<std::string>{"Color conflict"} : std::vector<std::string>{});
    }
}

TEST_F(MatchTest, AParticipantsColourRowIsClosedInThePicker) {
    dev.Join(Role::Server, HOST, "Ann");
    dev.Connect(CLIENT, "Bob");
    dev.Connect(OTHER, "Cid");
    // Index 7 closes the row 7 to 12 and index 6 closes 1 to 6, so together they cover 1 to 12 and
    // leave 13 free.
    dev.mp().SetParticipantColorIndex(CLIENT, 2, 7);
    dev.mp().SetParticipantColorIndex(OTHER, 2, 6);
    for (int i = 1; i <= 12; ++i) EXPECT_FALSE(picker().IsUsable(i)) << i;
    EXPECT_TRUE(picker().IsUsable(13));
    EXPECT_EQ(dev.mp().GetParticipant(CLIENT)->color, MultiplayerColorPicker::PaletteColor(7));
    // Both participants are given player 2 here, so the label shows the colour set last.
    EXPECT_EQ(SetupColor(2), MultiplayerColorPicker::PaletteColor(6));
    // A later colour frees the old row.
    dev.mp().SetParticipantColorIndex(CLIENT, 2, 20);
    EXPECT_TRUE(picker().IsUsable(7));
    EXPECT_FALSE(picker().IsUsable(20));
}

// Five refused calls give six errors. The unknown participant gives one, the missing number gives
// two because it is missing both in the record and in the call, and the three bad indices give one
// each. The order in the list is the order of the calls.
TEST_F(MatchTest, ColourRecordsRefuseUnknownParticipantsMissingPlayersAndIndicesOffThePalette) {
    dev.Join(Role::Server, HOST, "Ann");
    dev.Connect(CLIENT, "Bob");
    // Connecting has already given the participant a number. It is cleared so that the next calls
    // meet a record without one.
    dev.mp().GetParticipant(CLIENT)->selectedPlayerId = 0;
    dev.mp().SetParticipantColorIndex("nobody", 2, 7);
    dev.mp().SetParticipantColorIndex(CLIENT, 0, 7);
    dev.mp().SetParticipantColorIndex(CLIENT, 2, 0);
    // The lowest int, written as a difference because 2147483648 does not fit an int before the
    // minus is applied. It makes sure that the range check copes with extreme values, not just
    // with 0 and 49.
    dev.mp().SetParticipantColorIndex(CLIENT, 2, -2147483647 - 1);
    dev.mp().SetParticipantColorIndex(CLIENT, 2, 49);
    EXPECT_EQ(dev.Errors("Multiplayer"), (std::vector<std::string>{"participant-null", "participant-selectedPlayerId-zero", "selectedPlayerId-zero",
                                                                    "colorIndex-out-of-range", "colorIndex-out-of-range",
                                                                    "colorIndex-out-of-range"}));
    // None of the refused calls left a colour behind.
    EXPECT_EQ(dev.mp().GetParticipant(CLIENT)->colorIndex, -1);
    // A number given with the colour is taken when none was known.
    dev.mp().SetParticipantColorIndex(CLIENT, 2, 7);
    EXPECT_EQ(dev.mp().GetParticipant(CLIENT)->selectedPlayerId, 2);
    EXPECT_EQ(dev.mp().GetParticipant(CLIENT)->colorIndex, 7);
}

// During setup the record is erased, so Cid moves up to index 0. Once the match has started the
// record stays and only its status changes, so the list still holds two while the connected count
// is 1. Code that needs the players still present must go by the status or the count, not by the
// size of the list.
TEST_F(MatchTest, ADroppedClientIsRemovedDuringSetupAndStaysDisconnectedOnceTheMatchStarted) {
    for (Multiplayer::State state : {Multiplayer::State::MatchSetup, Multiplayer::State::Connected}) {
        MatchDevice d;
        d.Join(Role::Server, HOST, "Ann");
        d.Connect(CLIENT, "Bob");
        d.Connect(OTHER, "Cid");
        // The state is set directly, which takes the test to either case without the screens and
        // messages of StartMatch.
        d.mp().state = state;
        std::size_t mark = d.Mark();
        d.Run([&] { d.mp().OnParticipantDisconnected(CLIENT); });
        EXPECT_EQ(d.mp().connectedParticipantsCount(), 1);
        auto logged = d.Events("participant", mark);
        ASSERT_FALSE(logged.empty());
        if (state == Multiplayer::State::MatchSetup) {
            ASSERT_EQ(d.mp().participants().size(), 1u);
            EXPECT_EQ(d.mp().participants()[0].id, OTHER);
            EXPECT_EQ(MatchDevice::Field(logged.back(), "status"), "Removed");
        } else {
            ASSERT_EQ(d.mp().participants().size(), 2u);
            EXPECT_EQ(d.mp().GetParticipant(CLIENT)->status, Status::Disconnected);
            EXPECT_EQ(MatchDevice::Field(logged.back(), "status"), "Disconnected");
        }
        // The host tells the remaining client either way.
        auto told = d.Sent(M::TYPE_PARTICIPANT_DISCONNECTED, mark);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].Get("pi"), CLIENT);
        EXPECT_EQ(d.Toasts(mark), (std::vector<std::string>{"Bob has left"}));
        // A second notice of the same drop changes nothing.
        d.Run([&] { d.mp().OnParticipantDisconnected(CLIENT); });
        EXPECT_EQ(d.mp().connectedParticipantsCount(), 1);
    }
}

// Cid is still connected, yet the host's drop alone ends the match for this client. That sets it
// apart from the drop of an ordinary peer, which leaves the others playing.
TEST_F(MatchTest, TheHostDroppingMakesAClientLeaveTheMatch) {
    dev.Join(Role::Client, CLIENT, "Bob");
    dev.Connect(HOST, "Ann");
    dev.Connect(OTHER, "Cid");
    dev.mp().state = Multiplayer::State::Connected;
    dev.mp().OnParticipantDisconnected(HOST);
    EXPECT_TRUE(dev.mp().participants().empty());
    EXPECT_EQ(dev.mp().connectedParticipantsCount(), 0);
    EXPECT_EQ(dev.mp().state, Multiplayer::State::StandBy);
    EXPECT_EQ(dev.mp().communicationRole, Role::None);
    EXPECT_FALSE(dev.mp().myIdChecked);
    // The own participant outlives the match, but its id counts as unchecked again.
    ASSERT_NE(dev.mp().myParticipantOrNull(), nullptr);  // kept for the next match
}

// Uses the peer-to-peer setup, with no host whose drop could end the match by itself. With the
// game running, the loss of the only peer returns the device to StandBy and empties the list. With
// the game ended, both stay, so Bob's record remains beside the result.
TEST_F(MatchTest, TheLastPeerLeavingEndsTheMatchUnlessTheGameHasEnded) {
    for (auto gameState : {GameController::GameState::Running, GameController::GameState::Ended}) {
        MatchDevice d;
        d.Join(Role::None, HOST, "Ann", MatchDevice::Technology::Online);
        d.Connect(CLIENT, "Bob");
        d.mp().state = Multiplayer::State::Connected;
        d.gc().gameState = gameState;
        d.Run([&] { d.mp().OnParticipantDisconnected(CLIENT); });
        bool left = gameState != GameController::GameState::Ended;
        EXPECT_EQ(d.mp().state == Multiplayer::State::StandBy, left);
        EXPECT_EQ(d.mp().participants().empty(), left);
    }
}

// Bob is ready and Cid has dropped, so the device's own readiness is the last thing the game waits
// for. Announcing it must therefore start the game within the same call.
TEST_F(MatchTest, ReadinessStartsTheGameWhenEveryConnectedPeerIsReady) {
    dev.Join(Role::Server, HOST, "<b>Ann</b>");
    dev.Connect(CLIENT, "Bob");
    dev.Connect(OTHER, "Cid");
    dev.mp().state = Multiplayer::State::Connected;
    dev.mp().OnParticipantReady(CLIENT);
    dev.mp().GetParticipant(OTHER)->status = Status::Disconnected;  // a dropped one does not count
    std::size_t mark = dev.Mark();
    dev.mp().SetMyParticipantReadyToPlay();
    auto ready = dev.Sent(M::TYPE_PARTICIPANT_READY, mark);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].Get("pi"), HOST);
    EXPECT_EQ(dev.gc().gameState, GameController::GameState::Running);
    auto analytics = dev.Events("analytics", mark);
    ASSERT_FALSE(analytics.empty());
    EXPECT_EQ(MatchDevice::Field(analytics.back(), "name"), "Multiplayer-Wifi");
    EXPECT_EQ(MatchDevice::Field(analytics.back(), "param"), "StartGame");
    // Nobody stays ready into the game, and names on the board are plain text.
    EXPECT_FALSE(dev.me().readyToPlay);
    EXPECT_FALSE(dev.mp().GetParticipant(CLIENT)->readyToPlay);
    engine::Text* name = TextAt("GameUI/Panel/Player1Name");
    EXPECT_EQ(name->text, "<b>Ann</b>");
    EXPECT_FALSE(name->richText);
}

// The device's own request is sent but leaves the game in Ended. Bob's request, arriving as wire
// text, completes the set and starts the new game.
TEST_F(MatchTest, ARematchStartsOnlyOnceEveryoneAsked) {
    dev.Join(Role::Server, HOST, "Ann");
    dev.Connect(CLIENT, "Bob");
    dev.gc().StartGame();
    dev.gc().gameState = GameController::GameState::Ended;
    std::size_t mark = dev.Mark();
    dev.mp().RematchRequest();
    EXPECT_EQ(dev.gc().gameState, GameController::GameState::Ended);
    ASSERT_EQ(dev.Sent(M::TYPE_REMATCH_REQUEST, mark).size(), 1u);
    // The explicit std::string is needed because two character pointers cannot be added.
    dev.Receive(MatchDevice::Wire(M::TYPE_REMATCH_REQUEST, std::string("<pi>") + CLIENT + "</pi>"));
    EXPECT_EQ(dev.gc().gameState, GameController::GameState::Running);
}

// Both roles end up in the same state with the same screens open. Only the host sends the start
// message, as a client announcing it too would give the match a second starter.
TEST_F(MatchTest, StartingTheMatchOpensSetupAndChatAndTheHostTellsTheOthers) {
    for (Role role : {Role::Server, Role::Client}) {
        MatchDevice d;
        d.Join(role, HOST, "Ann");
        d.Connect(CLIENT, "Bob");
        std::size_t mark = d.Mark();
        d.Run([&] { d.mp().StartMatch(); });
        EXPECT_EQ(d.mp().state, Multiplayer::State::Connected);
        EXPECT_TRUE(d.world.Find("Scene/Canvas/GameSetupUI")->activeInHierarchy());
        EXPECT_TRUE(d.world.Find("Scene/Canvas/Chat")->activeSelf());
        EXPECT_EQ(d.Sent(M::TYPE_HOST_STARTS_MATCH, mark).size(), role == Role::Server ? 1u : 0u);
    }
}

// The dialog sets ignoreInput while it is up and clears it when hidden. Of the three calls, show,
// show again and hide, only the first and the last are logged.
TEST_F(MatchTest, TheConnectionProblemDialogShowsItsTextInBoldAndHoldsTheBoard) {
    dev.Join(Role::Server, HOST, "Ann");
    std::size_t mark = dev.Mark();
    dev.mp().ShowConnectionProblemDialog("Waiting for <b>Bob</b>");
    EXPECT_TRUE(dev.mp().isConnectionProblemDialogActive());
    EXPECT_TRUE(dev.gc().ignoreInput);
    engine::GameObject* body = dev.mp().connectionProblemPanel->GetChild(0);
    engine::Text* text = body->Find("Text")->GetComponent<engine::Text>();
    EXPECT_EQ(text->text, "Waiting for <b>Bob</b>");
    EXPECT_TRUE(text->richText);  // the names are bold; the layer makes them tag-proof
    dev.mp().ShowConnectionProblemDialog("Waiting for <b>Bob</b>");  // a repeat changes nothing
    dev.mp().HideConnectionProblemDialog();
    EXPECT_FALSE(dev.mp().isConnectionProblemDialogActive());
    EXPECT_FALSE(dev.gc().ignoreInput);
    auto dialogs = dev.Events("dialog", mark);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(MatchDevice::Field(dialogs[0], "name"), "connectionProblemPanel");
    EXPECT_EQ(MatchDevice::Field(dialogs[0], "visible"), "true");
    EXPECT_EQ(MatchDevice::Field(dialogs[1], "visible"), "false");
}

// Rows follow the order of the participant list: Bob is row 0 and Cid row 1. A row starts with its
// spinner on and its image off, and an answer swaps the two for that row alone.
TEST_F(MatchTest, TheHostInfoPanelListsEachParticipantOnceAndTicksThoseThatAnswered) {
    dev.Join(Role::Server, HOST, "Ann");
    dev.Connect(CLIENT, "Bob");
    dev.Connect(OTHER, "<size=200>Cid");
    dev.mp().ShowHostConnectionInfoPanel();
    dev.mp().ShowHostConnectionInfoPanel();  // shown again: rows rebuilt, not added
    dev.Frames(1);                           // the old rows go at the end of the frame
    engine::GameObject* rows = dev.mp().hostConnectionInfoPanel->GetChild(0)->Find("Participants");
    ASSERT_EQ(rows->childCount(), 2u);
    EXPECT_EQ(rows->GetChild(1)->GetComponent<engine::Text>()->text, "<size=200>Cid");
    EXPECT_FALSE(rows->GetChild(1)->GetComponent<engine::Text>()->richText);
    EXPECT_TRUE(dev.gc().ignoreInput);
    // Marks the second participant and not the first, so a tick put on the wrong row would show.
    dev.mp().SetHostConnectionInfoPanelParticipantConnected(*dev.mp().GetParticipant(OTHER));
    EXPECT_TRUE(rows->GetChild(0)->Find("Spinner")->activeSelf());
    EXPECT_FALSE(rows->GetChild(0)->Find("Image")->activeSelf());
    EXPECT_FALSE(rows->GetChild(1)->Find("Spinner")->activeSelf());
    EXPECT_TRUE(rows->GetChild(1)->Find("Image")->activeSelf());
    dev.mp().HideHostConnectionInfoPanel();
    EXPECT_FALSE(dev.mp().isHostConnectionInfoPanelActive());
    EXPECT_FALSE(dev.gc().ignoreInput);
    auto dialogs = dev.Events("dialog");
    ASSERT_FALSE(dialogs.empty());
    // The logged text lists the names one per line and leaves out the host's own.
    EXPECT_EQ(MatchDevice::Field(dialogs.front(), "text"), "Bob\n<size=200>Cid");
    EXPECT_EQ(MatchDevice::Field(dialogs.back(), "visible"), "false");
}

// The newcomer is told about the whole list, itself included, and each entry carries the last
// message id known for that participant: 7 for Bob, 0 for Cid.
TEST_F(MatchTest, ANewClientHearsOfEveryParticipantInListOrder) {
    dev.Join(Role::Server, HOST, "Ann");
    dev.Connect(CLIENT, "Bob");
    std::size_t mark = dev.Mark();
    dev.mp().InformAfterNewConnect(CLIENT);
    EXPECT_TRUE(dev.Sent(-1, mark).empty());  // one participant: nobody to tell about
    dev.Connect(OTHER, "Cid");
    dev.mp().GetParticipant(CLIENT)->lastMessageId = 7;
    dev.mp().InformAfterNewConnect(OTHER);
    auto info = dev.Sent(M::TYPE_PARTICIPANTS_INFO, mark);
    ASSERT_EQ(info.size(), 1u);
    // Skips the first two pairs, the message id and type, to leave the payload. The keys repeat
    // for each participant, so the pairs are compared as an ordered list; a lookup by key could
    // not tell the entries apart.
    MessagePairs payload(info[0].pairs().begin() + 2, info[0].pairs().end());
    EXPECT_EQ(payload, (MessagePairs{{"pi", CLIENT}, {"pn", "Bob"}, {"plmi", "7"}, {"pi", OTHER}, {"pn", "Cid"}, {"plmi", "0"}, {"_mt", OTHER}, {"_mt", OTHER}}));
}

// Both panels and the picker are open when Clear runs, so it has to close each of them. The
// technology and the own participant survive, while the role and the peers do not.
TEST_F(MatchTest, ClearingEndsTheMatchButKeepsMyParticipantAndTheTechnology) {
    dev.Join(Role::Server, HOST, "Ann");
    dev.Connect(CLIENT, "Bob");
    dev.mp().ShowConnectionProblemDialog("Waiting for Bob");
    dev.mp().ShowHostConnectionInfoPanel();
    int reported = 0;
    // Opened on 30, but nothing is confirmed. Closing it through Clear calls back with 14, the
    // colour selected before it was opened, so the unconfirmed choice is dropped.
    picker().Show(30, [&](int index, engine::Color) { reported = index; });
    std::size_t mark = dev.Mark();
    dev.mp().Clear();
    EXPECT_FALSE(picker().isOpen());
    EXPECT_EQ(reported, 14);  // the index it was opened over
    EXPECT_FALSE(dev.mp().isConnectionProblemDialogActive());
    EXPECT_FALSE(dev.mp().isHostConnectionInfoPanelActive());
    EXPECT_TRUE(dev.mp().participants().empty());
    EXPECT_EQ(dev.mp().communicationRole, Role::None);
    EXPECT_EQ(dev.mp().technology, Multiplayer::Technology::Wifi);
    EXPECT_EQ(dev.me().name, "Ann");
    EXPECT_FALSE(dev.world.Find("Scene/Canvas/Chat")->activeSelf());
    auto logged = dev.Events("participant", mark);
    // The one logged change is Bob's removal; the device's own record is not reported as removed.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(MatchDevice::Field(logged[0], "status"), "Removed");
}

// The second notice for a known id must neither add a record nor raise the count, or readiness
// would later wait for a peer that does not exist.
TEST_F(MatchTest, ARepeatedConnectNoticeKeepsOneRecordPerDevice) {
    dev.Join(Role::Client, CLIENT, "Bob");
    dev.Connect(HOST, "Ann");
    dev.Connect(HOST, "Ann");
    EXPECT_EQ(dev.mp().participants().size(), 1u);
    EXPECT_EQ(dev.mp().connectedParticipantsCount(), 1);
    EXPECT_EQ(dev.mp().participants()[0].selectedPlayerId, 1);  // I play 2
}

// The name is stored, shown and sent exactly as typed, tags included. What keeps the tags from
// acting as formatting is the label, which has rich text turned off.
TEST_F(MatchTest, MyNameChangeIsStoredShownAndAnnounced) {
    dev.Join(Role::Server, HOST, "Ann");
    std::size_t mark = dev.Mark();
    dev.mp().SetMyParticipantName("<i>Annie</i>");
    EXPECT_EQ(Prefs::Load(PREF_MULTIPLAYER_MY_PARTICIPANT_NAME, ""), "<i>Annie</i>");
    engine::Text* label = TextAt("GameSetupUI/SingleplayerPanel/Player1Name");
    EXPECT_EQ(label->text, "<i>Annie</i>");
    EXPECT_FALSE(label->richText);
    auto sent = dev.Sent(M::TYPE_PARTICIPANT_NAME, mark);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Get("pn"), "<i>Annie</i>");
}

// There are two limits. The record is cut to MAX_NAME_LENGTH, whether the name comes with the
// connection or in a later change, and the label is cut further and gets an ellipsis. The record
// itself holds no ellipsis.
TEST_F(MatchTest, APeersNameIsKeptCutAndOnOneLineAndShownCutShorter) {
    dev.Join(Role::Server, HOST, "Ann");
    std::string huge(5000, 'x');
    dev.Connect(CLIENT, huge);
    EXPECT_EQ(dev.mp().GetParticipant(CLIENT)->name, std::string(Multiplayer::MAX_NAME_LENGTH, 'x'));
    dev.mp().SetParticipantName(CLIENT, huge);
    EXPECT_EQ(dev.mp().GetParticipant(CLIENT)->name, std::string(Multiplayer::MAX_NAME_LENGTH, 'x'));
    std::string shown = TextAt("GameSetupUI/OnlineGamePanel/Player2Name")->text;
    EXPECT_EQ(shown, std::string(Multiplayer::MAX_SHOWN_NAME_LENGTH, 'x') + "\u2026");

    // The line break turns into a space, and the two bytes at the end leave a single space between
    // them. Kept as received, the break would put "[Ann]: hi" on a line of its own, looking like
    // something Ann had said.
    dev.mp().SetParticipantName(CLIENT, "Bob\n[Ann]: hi\x07\xff");
    EXPECT_EQ(dev.mp().GetParticipant(CLIENT)->name, "Bob [Ann]: hi ");
}

// Two participants in one colour could not tell their sides apart: the pick is refused
// with the reason, neither kept nor announced.
TEST_F(MatchTest, TheSetupScreenRefusesTheColourAnotherParticipantHas) {
    dev.Join(Role::Server, HOST, "Ann");
    dev.Connect(CLIENT, "Bob");
    dev.mp().StartMatch();
    MultiplayerParticipant& bob = *dev.mp().GetParticipant(CLIENT);
    // Written straight into the record. SetParticipantColorIndex would also close Bob's row in the
    // picker, and 33 could then not be picked at all, so the refusal on confirming would go
    // untested.
    bob.colorIndex = 33;
    bob.color = MultiplayerColorPicker::PaletteColor(33);
    int mine = dev.me().colorIndex;
    std::size_t mark = dev.Mark();
    // Opens the picker for player 1, the device's own number as host.
    dev.world.Instance<GameSetupUI>()->ChangeOnlineGamePlayerColor(1);
    picker().SetSelectedIndex(33);
    picker().Confirm();
    EXPECT_EQ(dev.me().colorIndex, mine);
    EXPECT_TRUE(dev.Sent(M::TYPE_PARTICIPANT_COLOR, mark).empty());
    auto toasts = dev.Events("toast", mark);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(MatchDevice::Field(toasts[0], "text"), "Too close to Bob's colour: pick another");
}

// Follows one colour choice through everything it has to reach: the preferences, the own record,
// the setup screen and the peers. The request for the opponent's colour comes first and must leave
// the picker closed.
TEST_F(MatchTest, TheSetupScreenPicksOnlyMyOwnColourAndReportsMeReady) {
    dev.Join(Role::Server, HOST, "Ann");
    dev.Connect(CLIENT, "Bob");
    dev.mp().StartMatch();
    GameSetupUI& setup = *dev.world.Instance<GameSetupUI>();
    setup.ChangeOnlineGamePlayerColor(2);  // the opponent's
    EXPECT_FALSE(picker().isOpen());
    // ... and it looks it: only my own button is switched on.
    dev.Frames(1);
    auto colorButton = [&](int n) {
        return dev.world.Find("Scene/Canvas/GameSetupUI/OnlineGamePanel/Player" + std::to_string(n) + "Color")->GetComponent<engine::Button>();
    };
    EXPECT_TRUE(colorButton(1)->interactable);
    EXPECT_FALSE(colorButton(2)->interactable);
    // Taken after the frame above, so that only the colour choice and the readiness are counted.
    std::size_t mark = dev.Mark();
    setup.ChangeOnlineGamePlayerColor(1);
    ASSERT_TRUE(picker().isOpen());
    EXPECT_EQ(picker().selectedIndex(), PREF_ONLINE_GAME_PLAYER_COLOR_INDEX_PICKER_DEFAULT);
    picker().SetSelectedIndex(33);
    picker().Confirm();
    EXPECT_EQ(Prefs::Load(PREF_ONLINE_GAME_PLAYER_COLOR_INDEX, 0), 33);
    EXPECT_EQ(dev.me().colorIndex, 33);
    EXPECT_EQ(SetupColor(1), MultiplayerColorPicker::PaletteColor(33));
    auto announced = dev.Sent(M::TYPE_PARTICIPANT_COLOR, mark);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].Get("pci"), "33");
    EXPECT_EQ(MatchDevice::Field(dev.Events("analytics", mark).back(), "name"), "OnlineGame");

    // Bob has not reported ready, so the game does not start and the flag can still be seen as
    // true; a started game would have cleared it. The button is switched off afterwards, so
    // readiness cannot be announced a second time from it.
    setup.Ready();
    EXPECT_TRUE(dev.me().readyToPlay);
    EXPECT_EQ(dev.Sent(M::TYPE_PARTICIPANT_READY, mark).size(), 1u);
    EXPECT_FALSE(dev.world.Find("Scene/Canvas/GameSetupUI/OnlineGamePanel/ReadyButton")->GetComponent<engine::Button>()->interactable);
}

}  // namespace
}  // namespace quenlit::test
