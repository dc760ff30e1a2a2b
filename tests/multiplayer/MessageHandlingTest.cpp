/*
 * Feeds wire messages into a simulated device and checks how it reacts: what it sends back, which
 * error codes and toasts it logs, and what changes in the match, the setup screen and the saved
 * preferences. The first fixture is a host with one client, already on the setup screen; the
 * second is a client on a local link that has not started a match. A test usually takes a mark,
 * delivers a message through Receive, then asks for the events logged since that mark. Outcomes
 * fall into distinct groups: a message may be applied, answered with a rejection, reported and
 * dropped, silently ignored, or make the device leave the match.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Side.h"
#include "engine/Slider.h"
#include "engine/Widgets.h"
#include "multiplayer/MatchDevice.h"
#include "multiplayer/MultiplayerColorPicker.h"
#include "ui/GameSetupUI.h"
#include "util/Prefs.h"

namespace quenlit::test {
namespace {

using M = MultiplayerMessage;
using Role = Multiplayer::CommunicationRole;

constexpr const char* HOST = "AA:00:00:00:00:01";
constexpr const char* CLIENT = "BB:00:00:00:00:02";
constexpr const char* OTHER = "CC:00:00:00:00:03";

// The id goes in unescaped, so it must not contain markup characters.
std::string Pi(const std::string& id) { return "<pi>" + id + "</pi>"; }

// This device hosts a match with one client, on the setup screen.
class MatchMessageHandlingTest : public ::testing::Test {
protected:
    // The order matters: the peer has to be connected before the match starts, and the mark is
    // taken last so that events logged by joining and starting are not counted against the message
    // under test.
    MatchMessageHandlingTest() {
        dev.Join(Role::Server, HOST, "Ann");
        dev.Connect(CLIENT, "Bob");
        dev.mp().StartMatch();
        mark = dev.Mark();
    }
    // Both conditions are needed: a device that is back on standby but still holds participant
    // records has not fully left.
    bool Left() { return dev.mp().state == Multiplayer::State::StandBy && dev.mp().participants().empty(); }
    // The path is relative to the setup screen. Callers use the result at once without checking
    // it, so it must name an object that exists in the scene.
    engine::GameObject* Setup(const std::string& path) { return dev.world.Find("Scene/Canvas/GameSetupUI/" + path); }
    engine::Slider* slider() { return Setup("Panel/BoardSizeSlider")->GetComponent<engine::Slider>(); }
    MultiplayerColorPicker& picker() { return *dev.world.Instance<MultiplayerColorPicker>(); }

    MatchDevice dev{"handling"};
    // Declared after dev because it is built from dev.world. Members are initialised in
    // declaration order and destroyed in reverse, so the scope also ends before the world does.
    // Both exist before the constructor body runs.
    engine::World::Scope scope{dev.world};
    std::size_t mark = 0;
};

TEST_F(MatchMessageHandlingTest, ABoardSizeOutsideTwoToFifteenIsRejectedAndLockedWithoutAsking) {
    // 16 and 1 sit just outside the limits. 2147483647 is the largest 32-bit int, so it still
    // parses and must fail on range, not on parsing.
    for (int size : {16, 1, 0, -3, 2147483647}) {
        // A fresh mark for each size keeps the counts below at exactly one answer and one error
        // per request.
        std::size_t m = dev.Mark();
        dev.Receive(MatchDevice::Wire(M::TYPE_REQUEST_BOARD_SIZE_CHANGE, "<rbs>" + std::to_string(size) + "</rbs>"));
        auto answer = dev.Sent(M::TYPE_BOARD_SIZE_CHANGE_REJECTED, m);
        // Has to be an ASSERT, since the next line indexes the first answer.
        ASSERT_EQ(answer.size(), 1u) << size;
        EXPECT_EQ(answer[0].Get("bspfch"), "True");
        EXPECT_EQ(dev.Errors("MultiplayerMessageProcessing", m), (std::vector<std::string>{"ReqBoardSize-size-error"}));
        EXPECT_FALSE(Setup("OnlineGamePanel/ChangeBoardSizePanel")->activeSelf()) << size;
        // The refused size must not reach the stored preference, which still reads as its default.
        EXPECT_EQ(Prefs::Load(PREF_RBS, PREF_RBS_DEFAULT), PREF_RBS_DEFAULT);
    }
    EXPECT_FALSE(Left());
}

TEST_F(MatchMessageHandlingTest, ABoardSizeAtEitherEndIsPutToTheUser) {
    // Nothing here closes the panel between passes, so for 15 it is the stored size that shows the
    // second request was taken in.
    for (int size : {2, 15}) {
        std::size_t m = dev.Mark();
        dev.Receive(MatchDevice::Wire(M::TYPE_REQUEST_BOARD_SIZE_CHANGE, "<rbs>" + std::to_string(size) + "</rbs>"));
        EXPECT_TRUE(Setup("OnlineGamePanel/ChangeBoardSizePanel")->activeSelf());
        // The fallback 0 matches neither size, so a preference that was never written fails the
        // check.
        EXPECT_EQ(Prefs::Load(PREF_RBS, 0), size);
        // No reply goes out yet, because the user has not answered.
        EXPECT_TRUE(dev.Sent(-1, m).empty());
    }
}

TEST_F(MatchMessageHandlingTest, AnAnswerToMyRequestAppliesOrRestoresTheSizeAndMayLockTheSlider) {
    // Each case drags the size from 5 to 9 and then delivers the peer's answer: acceptance keeps
    // 9, rejection goes back to 5. The flag is independent of the answer, and True locks the
    // slider in either case. The mixed spellings show that its letter case does not matter.
    struct Case {
        int type;
        const char* locked;
        int sizeAfter;
        const char* toast;
        bool sliderUsable;
    } cases[] = {
        {M::TYPE_BOARD_SIZE_CHANGE_ACCEPTED, "True", 9, "Request accepted", false},
        {M::TYPE_BOARD_SIZE_CHANGE_ACCEPTED, "false", 9, "Request accepted", true},
        {M::TYPE_BOARD_SIZE_CHANGE_REJECTED, "TRUE", 5, "Request rejected", false},
        {M::TYPE_BOARD_SIZE_CHANGE_REJECTED, "False", 5, "Request rejected", true},
    };
    for (const Case& c : cases) {
        // Without this restart, the lock left by the first case would carry over into the second.
        dev.mp().StartMatch();  // setup shown again: size 5, slider free
        slider()->SetValue(9);
        // Setting the slider value is not enough; ending the drag is the step after which the
        // waiting text is expected.
        dev.world.Instance<GameSetupUI>()->BoardSizeDragEnd();
        EXPECT_TRUE(Setup("OnlineGamePanel/ChangeBoardSizeRequestText")->activeSelf());
        std::size_t m = dev.Mark();
        dev.Receive(MatchDevice::Wire(c.type, std::string("<bspfch>") + c.locked + "</bspfch>"));
        EXPECT_EQ(dev.gc().boardSize(), c.sizeAfter) << c.type << c.locked;
        EXPECT_EQ(slider()->value(), static_cast<float>(c.sizeAfter));
        EXPECT_EQ(slider()->interactable, c.sliderUsable) << c.type << c.locked;
        EXPECT_FALSE(Setup("OnlineGamePanel/ChangeBoardSizeRequestText")->activeSelf());
        EXPECT_EQ(dev.Toasts(m), (std::vector<std::string>{c.toast}));
    }
}

TEST_F(MatchMessageHandlingTest, UnreadableSizesAnswersAndSidesMakeThisDeviceLeave) {
    // Text that cannot be read is treated more harshly than a readable value out of range: the
    // device leaves the match instead of carrying on. A missing field counts as unreadable, and so
    // does a number with trailing letters or a leading space, so the whole text has to be the
    // number.
    struct Case {
        int type;
        std::string payload;
        const char* code;
    } cases[] = {
        {M::TYPE_REQUEST_BOARD_SIZE_CHANGE, "<rbs>five</rbs>", "ReqBoardSize-parse-error"},
        {M::TYPE_BOARD_SIZE_CHANGE_ACCEPTED, "<bspfch>yes</bspfch>", "BoardSizeAccepted-parse-error"},
        {M::TYPE_BOARD_SIZE_CHANGE_REJECTED, "", "BoardSizeRejected-parse-error"},
        {M::TYPE_SIDE_CLICKED, "<sdi>12a</sdi>", "SideClicked-sideId-parse-error"},
        {M::TYPE_SIDE_CLICKED, "<sdi> 12</sdi>", "SideClicked-sideId-parse-error"},
    };
    // Each case ends with the device out of its match, so each one needs a new device; the
    // fixture's host is left alone. The new device joins as a client, with the host as its peer.
    for (const Case& c : cases) {
        MatchDevice d;
        d.Join(Role::Client, CLIENT, "Bob");
        d.Connect(HOST, "Ann");
        // The scope open in this test belongs to the fixture's world, not to this device's, so the
        // direct call is passed through Run.
        d.Run([&] { d.mp().StartMatch(); });
        std::size_t m = d.Mark();
        d.Receive(MatchDevice::Wire(c.type, c.payload));
        EXPECT_EQ(d.Errors("MultiplayerMessageProcessing", m), (std::vector<std::string>{c.code}));
        EXPECT_EQ(d.mp().state, Multiplayer::State::StandBy) << c.code;
        EXPECT_TRUE(d.mp().participants().empty()) << c.code;
    }
}

TEST_F(MatchMessageHandlingTest, TheOpponentsSideIsDrawnAndOneOffTheBoardOrAlreadyDrawnIsIgnored) {
    // Both sides must be ready before the game runs, and sides can only be drawn in a running
    // game, hence the ASSERT below.
    dev.mp().OnParticipantReady(CLIENT);
    dev.mp().SetMyParticipantReadyToPlay();
    ASSERT_EQ(dev.gc().gameState, GameController::GameState::Running);
    dev.gc().currentPlayer = 1;  // the client's turn
    dev.Receive(MatchDevice::Wire(M::TYPE_SIDE_CLICKED, "<sdi>0</sdi>"));
    EXPECT_TRUE(dev.gc().side(0)->clicked());
    std::size_t m = dev.Mark();
    // Side 0 was drawn just above, so it is now a repeat. A grid of 5 by 5 boxes has 2 x 5 x 6 =
    // 60 sides with ids 0 to 59, which makes 60 the first id past the end. All four texts parse,
    // so they get as far as the game controller, which refuses them without ending the match.
    for (const char* bad : {"0", "60", "-1", "2147483647"}) dev.Receive(MatchDevice::Wire(M::TYPE_SIDE_CLICKED, std::string("<sdi>") + bad + "</sdi>"));
    EXPECT_EQ(dev.Errors("GameController", m),
              (std::vector<std::string>{"side-already-clicked", "side-id-out-of-range", "side-id-out-of-range", "side-id-out-of-range"}));
    EXPECT_FALSE(Left());
    EXPECT_EQ(dev.gc().gameState, GameController::GameState::Running);
}

TEST_F(MatchMessageHandlingTest, APlayerNumberOfZeroClearsThePeersChoiceWithoutAColour) {
    // Zero means no choice, so the message is complete without a colour. Any such message with a
    // non-zero number for a peer needs one, as the next test shows.
    dev.Receive(MatchDevice::Wire(M::TYPE_PARTICIPANT_SELECTED_PLAYER_ID, Pi(CLIENT) + "<pspi>0</pspi>"));
    EXPECT_EQ(dev.mp().GetParticipant(CLIENT)->selectedPlayerId, 0);
    EXPECT_TRUE(dev.Errors("Multiplayer", mark).empty());
    EXPECT_TRUE(dev.Sent(-1, mark).empty());
    // A number other than mine comes with its colour, which is recorded.
    dev.Receive(MatchDevice::Wire(M::TYPE_PARTICIPANT_SELECTED_PLAYER_ID, Pi(CLIENT) + "<pspi>2</pspi><pci>30</pci>"));
    EXPECT_EQ(dev.mp().GetParticipant(CLIENT)->selectedPlayerId, 2);
    EXPECT_EQ(dev.mp().GetParticipant(CLIENT)->colorIndex, 30);
    // Recording the peer's colour also takes it out of this device's picker.
    EXPECT_FALSE(picker().IsUsable(30));
}

TEST_F(MatchMessageHandlingTest, PlayerAndColourMessagesThatDoNotParseStopQuietly) {
    // Unlike an unreadable size or side, these errors are reported and the match goes on. The
    // second case parses as a number but lacks the colour that must come with it. A version has to
    // be one plain decimal number: a second point is refused, and so is nan, which common C
    // parsing functions would accept as a float.
    struct Case {
        int type;
        std::string payload;
        const char* code;
    } cases[] = {
        {M::TYPE_PARTICIPANT_SELECTED_PLAYER_ID, Pi(CLIENT) + "<pspi>x</pspi>", "ParticipantSelectedPlayerId-parse-error"},
        {M::TYPE_PARTICIPANT_SELECTED_PLAYER_ID, Pi(CLIENT) + "<pspi>2</pspi>", "ParticipantSelectedId-playerColor-error"},
        {M::TYPE_PARTICIPANT_SELECTED_PLAYER_ID_CONFLICT, Pi(HOST), "ParticipantSelectedPlayerIdConflict-parse-error"},
        {M::TYPE_PARTICIPANT_COLOR, Pi(CLIENT) + "<pci>30</pci>", "ParticipantColor-selectedPlayerId-error"},
        {M::TYPE_PARTICIPANT_COLOR, Pi(CLIENT) + "<pspi>2</pspi><pci>3.5</pci>", "ParticipantColor-parse-error"},
        {M::TYPE_APP_VERSION, "<av>1.2.3</av>", "app-version-parse-error"},
        {M::TYPE_APP_VERSION, "<av>nan</av>", "app-version-parse-error"},
    };
    for (const Case& c : cases) {
        std::size_t m = dev.Mark();
        dev.Receive(MatchDevice::Wire(c.type, c.payload));
        EXPECT_EQ(dev.Errors("Multiplayer", m), (std::vector<std::string>{c.code}));
    }
    // Checked after the whole loop: -1 is still the colour of a peer without one, so no half-read
    // message left a value behind.
    EXPECT_EQ(dev.mp().GetParticipant(CLIENT)->colorIndex, -1);
    EXPECT_EQ(dev.me().selectedPlayerId, 1);
    EXPECT_FALSE(Left());
    // The counterpart to the refused versions: a well-formed one passes without an error.
    std::size_t m = dev.Mark();
    dev.Receive(MatchDevice::Wire(M::TYPE_APP_VERSION, "<av>1.25</av>"));
    EXPECT_TRUE(dev.Errors("Multiplayer", m).empty());
}

TEST_F(MatchMessageHandlingTest, AColourInAnotherRowIsRecordedAndAConflictForSomeoneElseChangesNothing) {
    dev.Receive(MatchDevice::Wire(M::TYPE_PARTICIPANT_COLOR, Pi(CLIENT) + "<pspi>2</pspi><pci>7</pci>"));
    EXPECT_EQ(dev.mp().GetParticipant(CLIENT)->colorIndex, 7);
    // One colour claims its whole row: picking 7 blocks 7 to 12. This device's own 14 lies in
    // another row and stays usable.
    for (int i = 7; i <= 12; ++i) EXPECT_FALSE(picker().IsUsable(i));
    EXPECT_TRUE(picker().IsUsable(14));
    // The conflict names a third id, so this device keeps its colour, sends nothing and shows no
    // toast.
    dev.Receive(MatchDevice::Wire(M::TYPE_PARTICIPANT_COLOR_CONFLICT, Pi(OTHER) + "<_mt>" + OTHER + "</_mt>"));
    EXPECT_EQ(dev.me().colorIndex, 14);
    EXPECT_TRUE(dev.Sent(-1, mark).empty());
    EXPECT_TRUE(dev.Toasts(mark).empty());
    // A colour off the palette is refused, not taken as a row.
    dev.Receive(MatchDevice::Wire(M::TYPE_PARTICIPANT_COLOR, Pi(CLIENT) + "<pspi>2</pspi><pci>-2147483648</pci>"));
    // The earlier valid colour survives the refused one. The error check below counts from the
    // fixture's mark, so it also proves that the previous messages logged none.
    EXPECT_EQ(dev.mp().GetParticipant(CLIENT)->colorIndex, 7);
    EXPECT_EQ(dev.Errors("Multiplayer", mark), (std::vector<std::string>{"colorIndex-out-of-range"}));
}

TEST_F(MatchMessageHandlingTest, TheLastReadyPeerStartsTheGameWithoutAToastAndAnEarlierOneIsAnnounced) {
    // With a second peer, the first ready message cannot complete the set, so both the announcing
    // and the starting path can be seen.
    dev.Connect(OTHER, "Cid");
    dev.mp().SetMyParticipantReadyToPlay();
    std::size_t m = dev.Mark();
    dev.Receive(MatchDevice::Wire(M::TYPE_PARTICIPANT_READY, Pi(CLIENT)));
    EXPECT_NE(dev.gc().gameState, GameController::GameState::Running);
    EXPECT_EQ(dev.Toasts(m), (std::vector<std::string>{"Bob is ready"}));
    // Moving the mark forward keeps Bob's toast out of the check on the last message.
    m = dev.Mark();
    dev.Receive(MatchDevice::Wire(M::TYPE_PARTICIPANT_READY, Pi(OTHER)));
    EXPECT_EQ(dev.gc().gameState, GameController::GameState::Running);
    EXPECT_TRUE(dev.Toasts(m).empty());
    auto analytics = dev.Events("analytics", m);
    ASSERT_EQ(analytics.size(), 1u);
    EXPECT_EQ(MatchDevice::Field(analytics[0], "name"), "Multiplayer");
    EXPECT_EQ(MatchDevice::Field(analytics[0], "param"), "StartGame");
}

TEST_F(MatchMessageHandlingTest, MessagesNamingUnknownParticipantsOrMeAreReportedNotApplied) {
    // Bob is ready, so a notice that made me ready would start the game.
    dev.mp().OnParticipantReady(CLIENT);
    // The expected codes are compared in order and in full. For ready and rematch notices the
    // failed lookup logs one code and the handler adds its own, while a player choice logs the
    // lookup failure twice. This device is not in its own participant list, so a name sent for it
    // also ends as a failed lookup. A disconnect for an unknown id is ignored without an error.
    struct Case {
        int type;
        std::string payload;
        std::vector<std::string> codes;
    } cases[] = {
        {M::TYPE_PARTICIPANT_READY, Pi("ZZ"), {"participant-null", "ParticipantReady-participant-null"}},
        {M::TYPE_REMATCH_REQUEST, Pi("ZZ"), {"participant-null", "RematchRequest-participant-null"}},
        {M::TYPE_PARTICIPANT_READY, Pi(HOST), {"ParticipantReady-names-this-device"}},
        {M::TYPE_REMATCH_REQUEST, Pi(HOST), {"RematchRequest-names-this-device"}},
        {M::TYPE_PARTICIPANT_NAME, Pi("ZZ") + "<pn>Eve</pn>", {"participant-null"}},
        {M::TYPE_PARTICIPANT_NAME, Pi(HOST) + "<pn>Eve</pn>", {"participant-null"}},
        {M::TYPE_PARTICIPANT_SELECTED_PLAYER_ID, Pi("ZZ") + "<pspi>2</pspi><pci>30</pci>", {"participant-null", "participant-null"}},
        {M::TYPE_PARTICIPANT_COLOR, Pi("ZZ") + "<pspi>2</pspi><pci>30</pci>", {"participant-null"}},
        {M::TYPE_PARTICIPANT_DISCONNECTED, Pi("ZZ"), {}},
    };
    for (const Case& c : cases) {
        std::size_t m = dev.Mark();
        dev.Receive(MatchDevice::Wire(c.type, c.payload));
        EXPECT_EQ(dev.Errors("Multiplayer", m), c.codes) << c.type << c.payload;
    }
    EXPECT_EQ(dev.me().name, "Ann");
    EXPECT_FALSE(dev.me().readyToPlay);
    EXPECT_NE(dev.gc().gameState, GameController::GameState::Running);
    // Unknown ids must not create records: Bob is still the only participant.
    EXPECT_EQ(dev.mp().participants().size(), 1u);
    EXPECT_FALSE(Left());
}

TEST_F(MatchMessageHandlingTest, APeersNameIsShownAsPlainText) {
    // The entities are decoded once on receipt, so the stored name contains literal angle
    // brackets.
    dev.Receive(MatchDevice::Wire(M::TYPE_PARTICIPANT_NAME, Pi(CLIENT) + "<pn>&lt;b&gt;Bob&lt;/b&gt; &amp; co</pn>"));
    EXPECT_EQ(dev.mp().GetParticipant(CLIENT)->name, "<b>Bob</b> & co");
    auto* label = Setup("OnlineGamePanel/Player2Name")->GetComponent<engine::Text>();
    EXPECT_EQ(label->text, "<b>Bob</b> & co");
    // With rich text off, the label shows the tags as characters instead of turning the name bold.
    EXPECT_FALSE(label->richText);
}

TEST_F(MatchMessageHandlingTest, TextThatIsNoMessageIsReportedAndOtherTypesAreIgnored) {
    // The third text has a type and a payload but is still reported, so those two alone do not
    // make a message.
    for (const char* text : {"", "<m>", "<m><_t>34</_t><sdi>1</sdi></m>", "junk"}) dev.Receive(text);
    EXPECT_EQ(dev.Errors("MultiplayerMessageProcessing", mark).size(), 4u);
    for (int type : {0, 1, 2, 3, 4, 18, 30, 35, 99}) dev.Receive(MatchDevice::Wire(type, Pi(CLIENT)));
    // Same mark as before, so a count that stays at 4 shows the ignored types added no error.
    EXPECT_EQ(dev.Errors("MultiplayerMessageProcessing", mark).size(), 4u);
    EXPECT_TRUE(dev.Errors("Multiplayer", mark).empty());
    EXPECT_TRUE(dev.Sent(-1, mark).empty());
    EXPECT_FALSE(Left());
}

// A client over a local link learns of the others from the host.
class MatchClientHandlingTest : public ::testing::Test {
protected:
    // Stops short of StartMatch, so the tests can watch the host's messages build the participant
    // list and open the setup screen.
    MatchClientHandlingTest() {
        dev.Join(Role::Client, CLIENT, "Bob");
        dev.Connect(HOST, "Ann");
    }
    // Flattens each record to id/name/last message id in list order, so one comparison covers
    // content and order.
    std::vector<std::string> Ids() {
        std::vector<std::string> ids;
        for (const auto& p : dev.mp().participants()) ids.push_back(p.id + "/" + p.name + "/" + std::to_string(p.lastMessageId));
        return ids;
    }
    MatchDevice dev{"client"};
    engine::World::Scope scope{dev.world};
};

TEST_F(MatchClientHandlingTest, TheParticipantListPairsEntriesByPositionAndSkipsMe) {
    // Ids, names and message ids are matched by position. The first entry is this device and is
    // skipped. The second has an unreadable message id, which is reported and falls back to 0. The
    // third has no message id to pair with and is not added.
    dev.Receive(MatchDevice::Wire(M::TYPE_PARTICIPANTS_INFO, std::string("<pi>") + CLIENT + "</pi><pn>Bob</pn><plmi>0</plmi>" + "<pi>" + OTHER +
                                                                 "</pi><pn>Cid</pn><plmi>x</plmi><pi>DD</pi><pn>Dan</pn>"));
    EXPECT_EQ(Ids(), (std::vector<std::string>{std::string(HOST) + "/Ann/0", std::string(OTHER) + "/Cid/0"}));
    EXPECT_EQ(dev.Errors("MultiplayerMessageProcessing"), (std::vector<std::string>{"HostParticipantConnected-last-message-id-parse-error"}));
    dev.Receive(MatchDevice::Wire(M::TYPE_PARTICIPANT_CONNECTED, "<pi>DD</pi><pn>Dan</pn><plmi>12</plmi>"));
    dev.Receive(MatchDevice::Wire(M::TYPE_PARTICIPANT_CONNECTED, std::string("<pi>") + CLIENT + "</pi><pn>Bob</pn><plmi>3</plmi>"));
    // Ann, Cid and Dan make three; the notice naming this device adds nothing, and the device does
    // not count itself.
    EXPECT_EQ(dev.mp().connectedParticipantsCount(), 3);
    EXPECT_EQ(Ids().back(), "DD/Dan/12");
    // The host tells of a drop; during setup the record goes.
    dev.Receive(MatchDevice::Wire(M::TYPE_PARTICIPANT_DISCONNECTED, "<pi>DD</pi>"));
    EXPECT_EQ(dev.mp().connectedParticipantsCount(), 2);
    EXPECT_EQ(Ids().size(), 2u);
}

TEST_F(MatchClientHandlingTest, TheHostStartingTheMatchOpensTheSetupScreen) {
    dev.Receive(MatchDevice::Wire(M::TYPE_HOST_STARTS_MATCH));
    EXPECT_EQ(dev.mp().state, Multiplayer::State::Connected);
    EXPECT_TRUE(dev.world.Find("Scene/Canvas/GameSetupUI")->activeInHierarchy());
    EXPECT_TRUE(dev.Sent(M::TYPE_HOST_STARTS_MATCH).empty());  // only the host announces it
}

TEST_F(MatchClientHandlingTest, OnlineMatchesIgnoreTheLocalLinksParticipantNotices) {
    // A separate device is needed because the fixture's one has already joined over the local
    // link. Online there is no host or client role.
    MatchDevice d;
    d.Join(Role::None, CLIENT, "Bob", MatchDevice::Technology::Online);
    d.Connect(HOST, "Ann");
    d.Receive(MatchDevice::Wire(M::TYPE_PARTICIPANT_CONNECTED, "<pi>DD</pi><pn>Dan</pn><plmi>1</plmi>"));
    d.Receive(MatchDevice::Wire(M::TYPE_PARTICIPANTS_INFO, "<pi>DD</pi><pn>Dan</pn><plmi>1</plmi>"));
    d.Receive(MatchDevice::Wire(M::TYPE_PARTICIPANT_DISCONNECTED, std::string("<pi>") + HOST + "</pi>"));
    // Ann remains although a notice said she had dropped, and DD was not added by either message.
    EXPECT_EQ(d.mp().participants().size(), 1u);
    EXPECT_EQ(d.mp().connectedParticipantsCount(), 1);
}

}  // namespace
}  // namespace quenlit::test
