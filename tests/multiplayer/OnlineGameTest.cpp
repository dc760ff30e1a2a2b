// Online play against a games service that the test plays itself: who may speak in the
// room, what this device is called there, which player it plays, how sign-in ends and
// where the back key leads on the online screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/Widgets.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/OnlineGame.h"
#include "platform/gamesservice/GamesService.h"
#include "support/ShellDevice.h"
#include "ui/OnlineGameInvitationUI.h"
#include "ui/OnlineGameUI.h"
#include "ui/Toast.h"
#include "util/Prefs.h"

namespace quenlit::test {
namespace {

using platform::ServiceParticipant;
using platform::ServiceResult;

// Answers as the test tells it and notes every call the game makes.
class ScriptedService : public platform::GamesService {
public:
    bool IsSignedIn() const override { return signedIn; }
    // Only stores the callback, so a sign-in stays under way until the test calls authDone with a
    // result.
    void Authenticate(bool silent, Done done) override {
        calls.push_back(silent ? "signin-silent" : "signin");
        authDone = std::move(done);
    }
    void SignOut() override { signedIn = false; }
    void AddSignInHandler(SignInHandler) override {}
    void SetInvitationHandler(InvitationHandler) override {}
    // The four ways into a room differ only in the word they note; Join does the rest for each of
    // them.
    void CreateQuickGame(int, int, unsigned, platform::RoomListener* l) override { Join("quick", l); }
    void ShowInvitePlayers(int, int, unsigned, platform::RoomListener* l) override { Join("invite", l); }
    void ShowInvitationInbox(platform::RoomListener* l) override { Join("inbox", l); }
    void AcceptInvitation(const std::string&, platform::RoomListener* l) override { Join("accept", l); }
    void DeclineInvitation(const std::string&) override {}
    void ShowWaitingRoom() override { calls.push_back("waiting-room"); }
    // Ends membership but keeps self, room and the listener. GetSelf therefore still answers after
    // leaving, while GetConnectedParticipants turns empty because it depends on the connected
    // flag.
    void LeaveRoom() override {
        calls.push_back("leave");
        inRoom = connected = false;
    }
    bool IsInRoom() const override { return inRoom; }
    bool IsRoomConnected() const override { return connected; }
    std::optional<ServiceParticipant> GetSelf() const override { return self; }
    std::vector<ServiceParticipant> GetConnectedParticipants() const override { return connected ? room : std::vector<ServiceParticipant>{}; }
    void SendMessageToAll(bool, const std::vector<std::uint8_t>&) override { calls.push_back("send-all"); }
    void SendMessage(bool, const std::string& id, const std::vector<std::uint8_t>&) override { calls.push_back("send " + id); }
    void IncrementAchievement(const std::string&, int, Done) override {}
    void ReportAchievementProgress(const std::string&, double, Done) override {}
    void LoadAchievements(std::function<void(const ServiceResult&, const std::vector<platform::ServiceAchievement>&)>) override {}
    void ShowAchievements() override {}
    void SubmitScore(const std::string&, std::int64_t, Done) override {}
    void LoadScores(const std::string&, LeaderboardStart, int, LeaderboardCollection, LeaderboardSpan,
                    std::function<void(ScoresStatus, const std::vector<platform::ServiceScore>&)>) override {}
    void ShowLeaderboards() override {}
    bool OnBackKey() override { return false; }

    // The room forms with these participants, in the service's order.
    void Connect(std::vector<ServiceParticipant> participants, const std::string& selfId) {
        room = std::move(participants);
        // If no participant has this id, self keeps the value it had before.
        for (const ServiceParticipant& p : room)
            if (p.id == selfId) self = p;
        // Both flags are set before the listener is told, because a handler that asks for the
        // participants during the call would otherwise get an empty list.
        inRoom = connected = true;
        // The listener is null until a call has gone through Join, so a room has to be requested
        // before Connect.
        listener->OnRoomConnected(true);
    }
    // Compares whole entries, so counting "signin" does not include "signin-silent".
    std::size_t Count(const std::string& call) const { return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call)); }

    bool signedIn = false, inRoom = false, connected = false;
    std::optional<ServiceParticipant> self;
    std::vector<ServiceParticipant> room;
    std::vector<std::string> calls;
    Done authDone;
    platform::RoomListener* listener = nullptr;

private:
    // Puts the device in a room that is not yet connected. This is the state in which setup
    // progress arrives and in which the back key can give up the room; Connect completes it.
    void Join(const char* how, platform::RoomListener* l) {
        calls.push_back(how);
        listener = l;
        inRoom = true;
    }
};

class OnlineGameTest : public ::testing::Test {
protected:
    OnlineGameTest() {
        // The scripted service is registered before the first frame and before the online screen
        // opens, so that the game finds this one when it looks for a GamesService.
        d.world->RegisterInstance<platform::GamesService>(&service);
        d.Run({"frames 1", "call MainMenuUI.OnlineGame"});
    }
    // Gives each error event as method:code in the order of the events. Tests that need a fresh
    // list clear d.events first.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& e : d.Events("error")) out.push_back(ShellDevice::Text(e, "method") + ":" + ShellDevice::Text(e, "code"));
        return out;
    }
    void QuickGameWith(std::vector<ServiceParticipant> room, const std::string& selfId) {
        // Running the call makes the game request a quick room, which hands the service its
        // listener; Connect on the next line depends on that.
        d.Run({"call OnlineGameUI.QuickGame"});
        service.Connect(std::move(room), selfId);
    }
    // Hands the bytes straight to OnlineGame, as a service would on delivery, so the sender id can
    // be anything. The text itself is a well-formed chat message, which leaves the sender and the
    // room as the only grounds for refusing it.
    void Receive(const std::string& from) {
        const std::string text = "<m><_i>1</_i><_t>16</_t><chm>hi</chm></m>";
        OnlineGame::Instance().OnRealTimeMessageReceived(true, from, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    std::size_t Inbox() const { return MultiplayerCommunication::Instance()->inbox().size(); }

    // Declared before the device so that it is destroyed after it: the device's World holds a
    // plain pointer to this object.
    ScriptedService service;
    ShellDevice d;
};

const ServiceParticipant kAnn{"r1.1", "Ann", true};
const ServiceParticipant kBob{"r1.2", "Bob", true};

// The order of the room's list decides the player numbers. Both devices see Ann before Bob, so
// Ann's device takes player 1 and gives Bob 2, while Bob's takes 2 and gives Ann 1. Neither has to
// send a message to agree on it.
TEST_F(OnlineGameTest, TheFirstOfTheRoomPlaysOneAndTheOtherIsAddedOnceUnderItsServiceName) {
    struct Case {
        std::vector<ServiceParticipant> room;
        std::string self;
        int mine, theirs;
    };
    for (const Case& c : {Case{{kAnn, kBob}, "r1.1", 1, 2}, Case{{kAnn, kBob}, "r1.2", 2, 1}}) {
        SCOPED_TRACE(c.self);
        QuickGameWith(c.room, c.self);
        Multiplayer* mp = Multiplayer::Instance();
        ASSERT_NE(mp->myParticipantOrNull(), nullptr);
        EXPECT_EQ(mp->myParticipantOrNull()->id, c.self);
        EXPECT_EQ(mp->myParticipantOrNull()->name, service.self->displayName);
        EXPECT_EQ(mp->myParticipantOrNull()->selectedPlayerId, c.mine);
        // The service lists both participants, self included, so a size of one shows that the
        // device did not add itself as an opponent.
        ASSERT_EQ(mp->participants().size(), 1u);
        EXPECT_NE(mp->participants()[0].id, c.self);
        EXPECT_EQ(mp->participants()[0].selectedPlayerId, c.theirs);
        EXPECT_EQ(mp->communicationArchitecture, Multiplayer::CommunicationArchitecture::PeerToPeer);
        EXPECT_FALSE(MultiplayerCommunication::Instance()->requestMessageConfirmation());
        EXPECT_TRUE(d.IsOpen("GameSetupUI"));
        // Leaves the match so that the second case starts from a new room rather than inside the
        // first one.
        mp->LeaveMatch();
    }
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// The mended fault: only the room's other participants speak to the match, and only while
// we are in the room.
TEST_F(OnlineGameTest, TextFromOutsideTheRoomOrAfterLeavingItIsRefusedWithAnError) {
    QuickGameWith({kAnn, kBob}, "r1.1");
    d.Run({"frames 3"});
    // Taken as a baseline after a few frames, since the checks below compare against it and do not
    // expect an empty inbox.
    const std::size_t before = Inbox();
    // The first sender was never in the room, and the second is this device itself. Both are
    // refused with the same code, and neither reaches the inbox.
    Receive("r1.9");
    Receive("r1.1");
    EXPECT_EQ(Inbox(), before);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"OnRealTimeMessageReceived:participant-not-in-room",
                                                  "OnRealTimeMessageReceived:participant-not-in-room"}));
    Receive("r1.2");
    EXPECT_EQ(Inbox(), before + 1);

    OnlineGame::Instance().LeaveRoom();
    // The same sender was accepted a moment ago. Now the room is gone, and the code differs from
    // the one for a stranger, so the two causes can be told apart in the errors.
    Receive("r1.2");
    EXPECT_EQ(Inbox(), before + 1);
    EXPECT_EQ(Errors().back(), "OnRealTimeMessageReceived:room-left");
}

TEST_F(OnlineGameTest, WithoutItsOwnParticipantTheDeviceIsReportedAndNamedByTheEmptyString) {
    struct Case {
        std::optional<ServiceParticipant> self;
        std::string id, name;
        std::vector<std::string> errors;
    };
    // The id and the name are checked separately: a missing participant spoils both, while an
    // empty display name leaves the id usable and reports only the name. In each failing case the
    // caller gets an empty string and one error per call.
    for (const Case& c : {Case{std::nullopt, "", "", {"GetMyId:GetSelf-null", "GetMyName:GetSelf-null"}},
                          Case{ServiceParticipant{"", "Ann", true}, "", "", {"GetMyId:ParticipantId-null-or-empty", "GetMyName:DisplayName-null-or-empty"}},
                          Case{ServiceParticipant{"r1.1", "", true}, "r1.1", "", {"GetMyName:DisplayName-null-or-empty"}},
                          Case{kAnn, "r1.1", "Ann", {}}}) {
        SCOPED_TRACE(c.id + "/" + c.name);
        d.events.clear();
        // Set directly, without forming a room, because the two getters read only what GetSelf
        // returns.
        service.self = c.self;
        EXPECT_EQ(OnlineGame::Instance().GetMyId(), c.id);
        EXPECT_EQ(OnlineGame::Instance().GetMyName(), c.name);
        EXPECT_EQ(Errors(), c.errors);
    }
}

TEST_F(OnlineGameTest, TheWaitingRoomIsAskedForOncePerRoom) {
    d.Run({"call OnlineGameUI.QuickGame"});
    // Progress can be reported many times while a room fills; three reports here still open the
    // waiting room once. Leaving resets this, so the next room brings the count to 2.
    for (int i = 0; i < 3; ++i) service.listener->OnRoomSetupProgress(50.0f);
    EXPECT_EQ(service.Count("waiting-room"), 1u);
    OnlineGame::Instance().LeaveRoom();
    d.Run({"call OnlineGameUI.QuickGame"});
    service.listener->OnRoomSetupProgress(50.0f);
    EXPECT_EQ(service.Count("waiting-room"), 2u);
}

// A failed silent sign-in is told but checks no connection; an interactive one does.
TEST_F(OnlineGameTest, AFailedSignInSaysSoForgetsTheAutoSignInAndChecksTheConnectionOnlyWhenAsked) {
    for (bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "interactive");
        // Starts each round with the preference on, so that the 0 read afterwards must come from
        // the failure.
        Prefs::Save(OnlineGame::GOOGLE_PLUS_AUTO_SIGN_IN, 1);
        // Without this the toast of the silent round could satisfy the check in the interactive
        // one.
        Toast::Instance()->Clear();
        d.events.clear();
        OnlineGame::Instance().Authenticate(silent);
        OnlineGame::Instance().Authenticate(silent);  // under way: nothing more
        EXPECT_EQ(service.Count(silent ? "signin-silent" : "signin"), 1u);
        service.authDone(ServiceResult::Failure("service-unavailable"));
        EXPECT_FALSE(OnlineGame::Instance().Authenticating());
        // The fallback of -1 tells a stored 0 from a preference that is missing.
        EXPECT_EQ(Prefs::Load(OnlineGame::GOOGLE_PLUS_AUTO_SIGN_IN, -1), 0);
        EXPECT_TRUE(Toast::Instance()->Pending("Sign in failed"));
        // The connection check shows up as an http event: none after a silent attempt, one after
        // an interactive one.
        EXPECT_EQ(d.Events("http").size(), silent ? 0u : 1u);
        EXPECT_TRUE(d.IsOpen("OnlineGameUI/MenuPanel/SignInButton"));
    }
}

TEST_F(OnlineGameTest, BackOnTheOnlineScreensFollowsWhatItShows) {
    OnlineGameUI* screen = OnlineGameUI::Instance();
    // Under way: back gives up the room; once leaving, back goes to the menu.
    d.Run({"call OnlineGameUI.QuickGame", "key back"});
    EXPECT_EQ(service.Count("leave"), 1u);
    EXPECT_TRUE(d.IsOpen("OnlineGameUI"));
    // Set by hand to reach the leaving state without playing through a match. In this state back
    // must move on to the menu rather than leave the room again.
    Multiplayer::Instance()->state = Multiplayer::State::LeavingMatch;
    d.Run({"key back"});
    EXPECT_TRUE(d.IsOpen("MainMenuUI"));

    // The client information panel asks first.
    d.Run({"call MainMenuUI.OnlineGame"});
    screen->ShowClientInfoPanel();
    d.Run({"key back"});
    EXPECT_TRUE(d.IsOpen("QuitToMainMenuUI"));
    d.Run({"key back"});

    // An invitation waits for its answer.
    OnlineGameInvitationUI::Instance()->Show("<b>Eve</b>");
    // Back on the main menu would normally lead to the quit question. With an invitation pending
    // it has to bring up the invitation instead.
    d.Run({"call MainMenuUI.Show", "key back"});
    EXPECT_TRUE(d.IsOpen("OnlineGameInvitationUI"));
    EXPECT_FALSE(d.IsOpen("QuitGameUI"));
    // The name carries markup of its own. The same three bytes are expected after each < that
    // belongs to the name, which breaks up its tags, while the outer bold tags of the message stay
    // whole. The literal is split before b because b is a hex digit and would be read as part of
    // the escape.
    EXPECT_EQ(d.At("OnlineGameInvitationUI/Dialog/Text")->GetComponent<engine::Text>()->text,
              "Invitation received from <b><\xE2\x81\xA0" "b>Eve<\xE2\x81\xA0/b></b>");
}

}  // namespace
}  // namespace quenlit::test
