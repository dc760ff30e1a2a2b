// The games service's client in the game against a real quenlit-server on 127.0.0.1:
// sign-in and the kept session, failures shown on the sign-in screen, rooms by quick
// match and by invitation, the achievements and leaderboards screens, where and when
// results arrive, and a server that goes away.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Harness.h"
#include "engine/headless/OffscreenRenderer.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "platform/gamesservice/AchievementsScreen.h"
#include "platform/gamesservice/GamesServiceClient.h"
#include "platform/gamesservice/InboxScreen.h"
#include "platform/gamesservice/LeaderboardsScreen.h"
#include "platform/gamesservice/ServiceScreen.h"
#include "platform/gamesservice/ServiceUrl.h"
#include "scene/GameScene.h"
#include "support/ScreenFit.h"
#include "support/ServiceFixture.h"
#include "support/ServiceServer.h"
#include "util/Config.h"

namespace quenlit::test {
namespace {

namespace fs = std::filesystem;
using platform::GamesServiceClient;
using platform::ServiceResult;

// The address setting is checked once, where it is read; a bad one is a failed request
// with the reason, never a guess.
TEST(ServiceUrl, TakesWsAddressesAndRefusesTheRest) {
    struct Case {
        const char* text;
        const char* host;  // nullptr: refused
        const char* port;
        const char* path;
    };
    // A missing port becomes 80 and a missing path "/", while a query stays part of the path.
    // Ports 0 and 65536 lie just outside 1 to 65535, and "80x" starts with digits but is not a
    // number.
    for (const Case& c : {Case{"ws://127.0.0.1:8080/service", "127.0.0.1", "8080", "/service"}, Case{"ws://games.example", "games.example", "80", "/"},
                          Case{"ws://h:1/a/b?x=1", "h", "1", "/a/b?x=1"}, Case{"wss://h/service", nullptr, "", ""},
                          Case{"http://h/service", nullptr, "", ""}, Case{"ws://:8080/service", nullptr, "", ""},
                          Case{"ws://h:0/service", nullptr, "", ""}, Case{"ws://h:65536/", nullptr, "", ""}, Case{"ws://h:80x/", nullptr, "", ""},
                          Case{"ws://user@h/", nullptr, "", ""}, Case{"ws://h/a b", nullptr, "", ""}}) {
        SCOPED_TRACE(c.text);
        std::string why;
        auto url = platform::ServiceUrl::Parse(c.text, why);
        if (!c.host) {
            EXPECT_FALSE(url);
            EXPECT_FALSE(why.empty());
            // A refused address leaves url empty, so there is nothing for the checks below to
            // read.
            continue;
        }
        ASSERT_TRUE(url) << why;
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->path, c.path);
    }
}

using GamesServiceTest = ServiceFixture;

TEST_F(GamesServiceTest, SigningInKeepsTheSessionForASilentSignInAtTheNextStartUntilSignOut) {
    fs::path tokenFile;
    {
        Device& ann = Add("ann");
        bool signedIn = false;
        // Registered before the sign-up, so that it hears the change the sign-up brings.
        ann.service().AddSignInHandler([&](bool in) { signedIn = in; });
        SignUp(ann, "Ann");
        EXPECT_TRUE(signedIn);
        EXPECT_EQ(ann.service().playerName(), "Ann");
        EXPECT_EQ(ann.Showing("GamesServiceSignIn"), nullptr) << "the screen closes once signed in";
        // Kept outside the block, because the path is needed after this device is gone.
        tokenFile = ann.service().tokenPath();
        struct stat st {};
        ASSERT_EQ(::stat(tokenFile.c_str(), &st), 0);
        // The mask strips the file type bits from st_mode. What is left has to be read and write
        // for the owner and nothing for anyone else.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::ifstream in(tokenFile);
        std::string token;
        std::getline(in, token);
        // Shows that a real token was read before the log is searched for it.
        EXPECT_EQ(token.size(), 43u);
        EXPECT_EQ(ann.Log().find(token), std::string::npos) << "the token never reaches the log";
        EXPECT_EQ(ann.Log().find("secret-Ann"), std::string::npos) << "nor the password";
        // Ends the first run of the game. ann refers to a device held in this list, so the block
        // closes here and the name goes with it.
        devices.clear();
    }
    // The next start: the same preferences, no screen.
    Device& again = Add("ann");
    std::vector<ServiceResult> results;
    // The true asks for a silent sign-in, which succeeds or fails without opening the sign-in
    // screen.
    again.service().Authenticate(true, [&](const ServiceResult& r) { results.push_back(r); });
    ASSERT_TRUE(Until([&] { return !results.empty(); }));
    EXPECT_TRUE(results[0].ok) << results[0].error;
    EXPECT_TRUE(again.service().IsSignedIn());
    EXPECT_EQ(again.service().playerName(), "Ann");
    EXPECT_EQ(again.Showing("GamesServiceSignIn"), nullptr);

    again.Call("GamesService.SignOut");
    EXPECT_FALSE(again.service().IsSignedIn());
    // Signing out removes the kept token, so the third start, with the same preferences, has no
    // session to sign in with.
    EXPECT_FALSE(fs::exists(tokenFile));
    devices.clear();
    Device& third = Add("ann");
    // Without this the wait below would end at once on the earlier success.
    results.clear();
    third.service().Authenticate(true, [&](const ServiceResult& r) { results.push_back(r); });
    ASSERT_TRUE(Until([&] { return !results.empty(); }));
    EXPECT_FALSE(results[0].ok);
    EXPECT_FALSE(third.service().IsSignedIn());
}

TEST_F(GamesServiceTest, ASignInThatFailsSaysWhyOnTheScreenAndLetsThePlayerTryAgain) {
    Device& ann = Add("ann");
    // Signing up and out again leaves an account on the server for the cases to collide with, and
    // nobody signed in on the device.
    SignUp(ann, "Ann");
    ann.Call("GamesService.SignOut");
    struct Case {
        const char* line;
        const char* shown;
    };
    // "ann" is refused although the account is "Ann", so names are compared without regard to
    // case. A wrong password and an unknown name give the same text, so the screen does not tell
    // which names exist. The last password has 3 characters where 6 are needed.
    for (const Case& c : {Case{"GamesService.CreateAccount ann another-password", "That name is taken. Try another one."},
                          Case{"GamesService.SignIn Ann wrong-password", "Wrong name or password."},
                          Case{"GamesService.SignIn Nobody wrong-password", "Wrong name or password."},
                          Case{"GamesService.CreateAccount Cy 123", "A password needs at least 6 characters."}}) {
        SCOPED_TRACE(c.line);
        ann.Call("GamesService.ShowSignIn");
        ann.Call(c.line);
        // Ends at the first text that is not empty, so it counts on the screen opening without the
        // error of the case before. That is why each case closes the screen and shows it again.
        ASSERT_TRUE(Until([&] { return !ann.Text("GamesServiceSignIn/Card/Column/ErrorText").empty(); }));
        EXPECT_EQ(ann.Text("GamesServiceSignIn/Card/Column/ErrorText"), c.shown);
        EXPECT_NE(ann.Showing("GamesServiceSignIn"), nullptr) << "the screen stays for another try";
        EXPECT_FALSE(ann.service().IsSignedIn());
        ann.Call("GamesService.Close");
    }
    EXPECT_EQ(ann.Log().find("wrong-password"), std::string::npos);
    // The interactive sign-in the game asked for hears how it ended: closed, then done.
    std::vector<std::string> ends;
    auto record = [&](const ServiceResult& r) { ends.push_back(r.ok ? "ok" : r.error); };
    // The false asks for an interactive sign-in, whose result waits for the player: closing the
    // screen ends this one as "cancelled", and the next ends when the sign-in goes through.
    ann.service().Authenticate(false, record);
    ann.Call("GamesService.Close");
    ann.service().Authenticate(false, record);
    ann.Call("GamesService.SignIn Ann secret-Ann");
    // Each request has to report its own end once, and the list below also fixes the order.
    ASSERT_TRUE(Until([&] { return ends.size() == 2; }));
    EXPECT_EQ(ends, (std::vector<std::string>{"cancelled", "ok"}));
}

TEST_F(GamesServiceTest, AQuickMatchPairsTwoPlayersWhoThenHearEachOther) {
    Device& ann = Add("ann");
    Device& bob = Add("bob");
    SignUp(ann, "Ann");
    SignUp(bob, "Bob");
    // Ann asks alone and is seen waiting before Bob asks, which settles who comes first in the
    // participants list.
    ann.Call("GamesService.QuickMatch");
    ASSERT_TRUE(Until([&] { return ann.Showing("GamesServiceWaitingRoom") != nullptr; })) << "the waiting room opens as the room fills";
    EXPECT_EQ(ann.Text("GamesServiceWaitingRoom/Card/StatusText"), "Waiting for another player...");
    bob.Call("GamesService.QuickMatch");
    ASSERT_TRUE(Until([&] { return ann.service().IsRoomConnected() && bob.service().IsRoomConnected(); }));
    EXPECT_EQ(ann.Showing("GamesServiceWaitingRoom"), nullptr) << "and closes when it connects";
    for (Device* d : {&ann, &bob}) {
        // Both devices have to hold the same list in the same order, whichever of them is the
        // local player. GetSelf is what tells them apart.
        auto people = d->service().GetConnectedParticipants();
        ASSERT_EQ(people.size(), 2u);
        EXPECT_EQ(people[0].displayName, "Ann") << "the one who waited longest first";
        EXPECT_EQ(people[1].displayName, "Bob");
        EXPECT_EQ(d->service().GetSelf()->displayName, d == &ann ? "Ann" : "Bob");
    }
    ann.Call("GamesService.SendToAll <m>1</m>");
    ann.Call("GamesService.SendToAll <m>2</m>");
    ASSERT_TRUE(Until([&] { return bob.Service("message").size() == 2; }));
    // Bob having both messages shows that the server has passed them on by the time Ann's side is
    // checked.
    EXPECT_TRUE(ann.Service("message").empty()) << "a message does not come back to its sender";

    bob.Call("GamesService.LeaveRoom");
    // The leave travels through the server, so Ann hears of it some frames later, while Bob's own
    // client is out of the room by then.
    ASSERT_TRUE(Until([&] { return !ann.Service("peers.disconnected").empty(); }));
    EXPECT_FALSE(bob.service().InRoom());
}

TEST_F(GamesServiceTest, AFriendInvitedFromTheInvitationScreenDeclinesOrAcceptsFromTheInbox) {
    Device& ann = Add("ann");
    Device& bob = Add("bob");
    SignUp(ann, "Ann");
    SignUp(bob, "Bob");
    std::vector<platform::ServiceInvitation> heard;
    bob.service().SetInvitationHandler([&](const platform::ServiceInvitation& i, bool) { heard.push_back(i); });

    ann.Call("GamesService.ShowInvite");
    ann.Call("GamesService.AddFriend Nobody");
    ASSERT_TRUE(Until([&] { return !ann.Text("GamesServiceInvite/Card/ErrorText").empty(); }));
    EXPECT_EQ(ann.Text("GamesServiceInvite/Card/ErrorText"), "Nobody plays under that name.");
    ann.Call("GamesService.AddFriend Bob");
    // Fails runs the line and gives its error, empty when it worked. Bob can be invited once the
    // answer to AddFriend has made him a friend, so the line is tried again until it is accepted,
    // and the wait stops at that first success.
    ASSERT_TRUE(Until([&] { return ann.Fails("GamesService.Invite Bob").empty(); })) << ann.Log();
    ASSERT_TRUE(Until([&] { return !heard.empty(); }));
    EXPECT_EQ(heard[0].inviterName, "Ann");
    ASSERT_TRUE(Until([&] { return ann.RowText("GamesServiceWaitingRoom/Card/PlayersList/Viewport/Content", 1, "State") == "invited"; }))
        << "the waiting room shows who is still to come";
    // Row 0 is Ann, who opened the room, and row 1 the friend she asked.
    EXPECT_EQ(ann.RowText("GamesServiceWaitingRoom/Card/PlayersList/Viewport/Content", 1, "Name"), "Bob");
    EXPECT_EQ(ann.RowText("GamesServiceWaitingRoom/Card/PlayersList/Viewport/Content", 0, "State"), "joined");

    // Declined: the room fails for Ann, whose wait ends; Bob's inbox empties.
    const std::string firstEntry = "GamesServiceInbox/Card/InvitationsList/Viewport/Content/InvitationRow/Name";
    bob.Call("GamesService.ShowInbox");
    ASSERT_TRUE(Until([&] { return bob.Text(firstEntry) == "Ann"; }));
    // Entries count from 0, so with one invitation 1 is just past the end and has to be refused
    // rather than accept something else.
    EXPECT_NE(bob.Fails("GamesService.AcceptFromInbox 1"), "") << "there is one entry only";
    bob.Call("GamesService.DeclineFromInbox 0");
    // The two halves happen on different devices, each of which hears from the server in its own
    // time, so the wait covers both.
    ASSERT_TRUE(Until([&] { return !ann.service().InRoom() && bob.Text("GamesServiceInbox/Card/EmptyText") == "No invitations for you right now."; }));
    EXPECT_EQ(ann.Showing("GamesServiceWaitingRoom"), nullptr);
    bob.Call("GamesService.Close");

    // Asked again, accepted.
    ann.Call("GamesService.ShowInvite");
    ASSERT_TRUE(Until([&] { return ann.Fails("GamesService.Invite Bob").empty(); }));
    bob.Call("GamesService.ShowInbox");
    // Entry 0 has to be on the list before it can be accepted, and the inbox fills when the server
    // answers.
    ASSERT_TRUE(Until([&] { return bob.Text(firstEntry) == "Ann"; }));
    bob.Call("GamesService.AcceptFromInbox 0");
    ASSERT_TRUE(Until([&] { return ann.service().IsRoomConnected() && bob.service().IsRoomConnected(); }));
    EXPECT_EQ(bob.Showing("GamesServiceInbox"), nullptr);
    EXPECT_EQ(ann.service().GetConnectedParticipants().size(), 2u);
}

TEST_F(GamesServiceTest, TheAchievementsAndLeaderboardsScreensShowThePlayersState) {
    Device& ann = Add("ann");
    Device& bob = Add("bob");
    SignUp(ann, "Ann");
    SignUp(bob, "Bob");
    ann.Call("GamesService.IncrementAchievement achievement_machine 2");
    ann.Call("GamesService.SubmitScore leaderboard_singleplayer 12");
    bob.Call("GamesService.SubmitScore leaderboard_singleplayer 30");
    // Ann and Bob send over separate connections, with no order between them. Waiting for the
    // three answers makes sure the progress and both scores are stored before a screen loads them.
    ASSERT_TRUE(Until([&] { return ann.Answered("achievement.increment") && ann.Answered("leaderboard.submit") && bob.Answered("leaderboard.submit"); }));

    ann.Call("GamesService.ShowAchievements");
    // The cast gives null when some other screen is open, or none, so the assertion below also
    // checks which screen the line opened.
    auto* achievements = dynamic_cast<platform::AchievementsScreen*>(ann.service().OpenScreen());
    ASSERT_NE(achievements, nullptr);
    ASSERT_TRUE(Until([&] { return !achievements->achievements().empty(); }));
    const auto& list = achievements->achievements();
    engine::GameObject* rows = ann.Showing("GamesServiceAchievements/Card/AchievementsList/Viewport/Content");
    // Row i shows entry i of the list. The index found below is used for both, so the counts have
    // to agree first.
    ASSERT_EQ(rows->childCount(), list.size());
    std::size_t machine = 0;
    while (machine < list.size() && list[machine].id != "achievement_machine") ++machine;
    ASSERT_LT(machine, list.size());
    const auto& a = list[machine];
    EXPECT_EQ(a.currentSteps, 2);
    engine::GameObject* row = rows->GetChild(machine);
    EXPECT_EQ(row->FindDeep("Name")->GetComponent<engine::Text>()->text, a.name);
    EXPECT_EQ(row->FindDeep("Description")->GetComponent<engine::Text>()->text, a.description);
    EXPECT_EQ(row->FindDeep("ProgressText")->GetComponent<engine::Text>()->text, "2 / " + std::to_string(a.totalSteps));
    // The bar is filled by moving its right anchor to the finished fraction: with 50 steps in
    // total, 2 done would put it at 0.04.
    EXPECT_FLOAT_EQ(row->FindDeep("Fill")->rectTransform().anchorMax->x, 2.0f / static_cast<float>(a.totalSteps));
    EXPECT_FALSE(row->FindDeep("UnlockedMark")->activeSelf());
    // A standard one, unlocked by reporting it complete, shows its mark.
    ann.Call("GamesService.Close");
    bool unlocked = false;
    ann.service().ReportAchievementProgress("achievement_pro", 100.0, [&](const ServiceResult& r) { unlocked = r.ok; });
    // The screen is opened again after the report is confirmed, so the list it then loads includes
    // the unlock.
    ASSERT_TRUE(Until([&] { return unlocked; }));
    ann.Call("GamesService.ShowAchievements");
    // Answers are collected over the device's life: the first opening brought one list and this
    // one brings the second. Waiting for a list that is not empty would not do, as the first is
    // already there.
    ASSERT_TRUE(Until([&] { return ann.Service("achievements.list").size() == 2; }));
    // list and rows were fetched at the first opening and are read again here, so they have to
    // stay valid while the screen is closed and reopened.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == "achievement_pro") {
            EXPECT_TRUE(rows->GetChild(i)->FindDeep("UnlockedMark")->activeSelf());
            EXPECT_EQ(rows->GetChild(i)->FindDeep("ProgressText")->GetComponent<engine::Text>()->text, "Unlocked");
        }

    ann.Call("GamesService.ShowLeaderboards");
    auto* boards = dynamic_cast<platform::LeaderboardsScreen*>(ann.service().OpenScreen());
    ASSERT_NE(boards, nullptr);
    EXPECT_EQ(achievements->isOpen(), false) << "one service screen at a time";
    // To the one-device leaderboard, wherever it is in the list.
    ASSERT_TRUE(Until([&] { return !boards->leaderboards().empty(); }));
    // current() is an index into leaderboards(). The count bounds the loop, so an id that is
    // missing ends it after one round instead of turning pages without end.
    for (std::size_t i = 0; i < boards->leaderboards().size() && boards->leaderboards()[boards->current()].id != "leaderboard_singleplayer"; ++i)
        ann.Call("GamesService.NextLeaderboard");
    // Turning the page starts a new load, so the scores are waited for rather than read at once.
    // Bob's 30 comes before Ann's 12.
    ASSERT_TRUE(Until([&] { return boards->scores().size() == 2; }));
    EXPECT_EQ(boards->scores()[0].playerName, "Bob");
    EXPECT_FALSE(boards->scores()[0].own);
    EXPECT_TRUE(boards->scores()[1].own);
    engine::GameObject* mine = ann.Showing("GamesServiceLeaderboards/Card/ScoresList/Viewport/Content")->GetChild(1);
    EXPECT_TRUE(mine->FindDeep("OwnMark")->activeSelf()) << "the player's own row stands out";
    // The second row, index 1, carries rank 2: ranks count from 1.
    EXPECT_EQ(mine->FindDeep("Rank")->GetComponent<engine::Text>()->text, "2");
    EXPECT_EQ(mine->FindDeep("Score")->GetComponent<engine::Text>()->text, "12");
    // Ann has no friends: her friends ranking is herself.
    ann.Call("GamesService.LeaderboardTab friends");
    // The tab changes the ranking of the same leaderboard, and going from two rows to one shows
    // that the new answer is in.
    ASSERT_TRUE(Until([&] { return boards->scores().size() == 1; }));
    EXPECT_EQ(boards->scores()[0].playerName, "Ann");
    // The back key closes the service's screen before any rule of the game's.
    ann.Run("key back");
    EXPECT_EQ(ann.service().OpenScreen(), nullptr);
    // The key was used up by the service's screen and did not go on to open the game's quit
    // dialog.
    EXPECT_EQ(ann.Showing("QuitGameUI"), nullptr);
}

TEST_F(GamesServiceTest, ResultsArriveOnTheMainThreadAndNothingArrivesAfterClose) {
    Device& ann = Add("ann");
    const auto main = std::this_thread::get_id();
    std::vector<std::thread::id> where;
    // No session is kept on this new device, so this request fails, but its result has to come by
    // the same route as the successful one that follows.
    ann.service().Authenticate(true, [&](const ServiceResult&) { where.push_back(std::this_thread::get_id()); });
    ann.service().CreateAccount("Ann", "secret-Ann", [&](const ServiceResult&) { where.push_back(std::this_thread::get_id()); });
    // Both requests have been made and no frame has run since. Results are handed over while
    // frames are stepped, so the list is still empty.
    EXPECT_TRUE(where.empty()) << "never inside the call";
    ASSERT_TRUE(Until([&] { return where.size() == 2; }));
    EXPECT_EQ(where, (std::vector<std::thread::id>{main, main}));

    // Asked, then closed before the answer: the answer is dropped.
    bool answered = false;
    ann.service().LoadAchievements([&](const ServiceResult&, const auto&) { answered = true; });
    ann.service().Close();
    // The server answers in real time, so the wait is by the clock and not by a count of frames.
    // Stepping throughout gives an answer the chance to be handed over if Close had let it
    // through.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) ann.harness.StepFrames(1);
    EXPECT_FALSE(answered);
    ann.service().LoadFriends([&](const ServiceResult&, const auto&) { answered = true; });
    ann.harness.StepFrames(5);
    // A request made after Close gets no callback at all, not even a failure, so a caller must not
    // wait for one.
    EXPECT_FALSE(answered);
}

TEST_F(GamesServiceTest, AServerThatGoesAwayIsReportedAndTheGameCarriesOn) {
    Device& ann = Add("ann");
    Device& bob = Add("bob");
    SignUp(ann, "Ann");
    SignUp(bob, "Bob");
    // Starts true because Ann is already signed in. The handler is there to hear the one change
    // that follows, when the connection is lost.
    bool signedIn = true;
    ann.service().AddSignInHandler([&](bool in) { signedIn = in; });
    ann.Call("GamesService.QuickMatch");
    bob.Call("GamesService.QuickMatch");
    ASSERT_TRUE(Until([&] { return ann.service().IsRoomConnected(); }));
    // Leaves a service screen open and a room connected, so that the server goes away in the
    // middle of both.
    ann.Call("GamesService.ShowAchievements");

    server->Stop();
    ASSERT_TRUE(Until([&] { return !signedIn; }));
    // Checked with no further frames: by the time the sign-in handler reports the loss, the room
    // has to be gone already.
    EXPECT_FALSE(ann.service().InRoom());
    EXPECT_FALSE(ann.Service("connection-lost").empty());
    // The game goes on; a request now fails cleanly, and the screen says why.
    ann.Call("GamesService.ShowAchievements");
    // The screen was asked for with no server to answer, and the failed request has to end as a
    // text on it.
    ASSERT_TRUE(Until([&] { return !ann.Text("GamesServiceAchievements/Card/ErrorText").empty(); }));
    EXPECT_EQ(ann.Text("GamesServiceAchievements/Card/ErrorText"), "Cannot reach the games service. Check your connection and try again.");
    ann.Call("GamesService.Close");
    // An offline game still starts from the main menu, with no sign-in.
    ann.Call("MainMenuUI.Singleplayer");
    EXPECT_NE(ann.Showing("GameSetupUI"), nullptr);

    // Back again: the kept session signs in silently.
    ASSERT_TRUE(server->Start());
    std::vector<ServiceResult> results;
    // Losing the connection is not a sign-out: the token stays on the device, and the restarted
    // server has to know it still.
    ann.service().Authenticate(true, [&](const ServiceResult& r) { results.push_back(r); });
    ASSERT_TRUE(Until([&] { return !results.empty(); }));
    EXPECT_TRUE(results[0].ok) << results[0].error;
}

// Each of the service's screens, filled with a player's state, on the five device shapes:
// drawn (not blank), and every control on the screen and big enough for a finger. The
// PNGs go to QUENLIT_SHOT_DIR when it is set, to be looked at.
TEST_F(GamesServiceTest, EveryServiceScreenFitsPhonesAndTabletsInBothOrientations) {
    Device& ann = Add("ann");
    Device& bob = Add("bob");
    Device& cy = Add("cy");
    SignUp(ann, "Ann");
    SignUp(bob, "Bob");
    SignUp(cy, "Cy");
    for (auto [who, friendName] : {std::pair{&ann, "Bob"}, std::pair{&ann, "Cy"}, std::pair{&bob, "Ann"}}) {
        // Ann gets two friends for her invite screen. Bob adds Ann as well, because he is the one
        // who invites her below.
        who->Call("GamesService.ShowInvite");
        who->Call(std::string("GamesService.AddFriend ") + friendName);
    }
    // Gives Ann's inbox an entry to show. It is tried again until Bob's friend request has been
    // answered.
    ASSERT_TRUE(Until([&] { return bob.Fails("GamesService.Invite Ann").empty(); }));
    ann.Call("GamesService.IncrementAchievement achievement_machine 37");
    ann.Call("GamesService.IncrementAchievement achievement_beginning_of_the_way 1");
    int scores = 0;
    // Three scores on one leaderboard, so that its screen has several rows. The count goes up with
    // each answer, whether or not the score was taken.
    for (auto [who, score] : {std::pair{&ann, 42}, std::pair{&bob, 57}, std::pair{&cy, 12}})
        who->service().SubmitScore("leaderboard_online_game", score, [&](const ServiceResult&) { ++scores; });
    // Ann's device is removed next, so what she has asked for has to be answered first. Her
    // invitation has to have arrived as well.
    ASSERT_TRUE(Until([&] { return scores == 3 && ann.Answered("achievement.increment") && !ann.Service("invitation").empty(); }));
    ann.Call("GamesService.Close");
    devices.erase(devices.begin());  // Ann comes back on each shape through her kept session

    struct Shot {
        const char* name;
        // Complete script lines for Run, which is why they begin with "call ", unlike the text
        // given to Call. They run in order.
        std::vector<const char*> lines;
        const char* panel;
        const char* loaded;  // the answer the screen waits for
    };
    // The order matters. The first five need Ann signed in and the last signs her out, so it has
    // to stay at the end. It waits for the refused sign-in, so that the screen is checked with its
    // error text on it.
    const std::vector<Shot> shots = {
        {"service-invite", {"call GamesService.ShowInvite"}, "GamesServiceInvite", "friends.list"},
        {"service-inbox", {"call GamesService.ShowInbox"}, "GamesServiceInbox", "invitations.list"},
        {"service-achievements", {"call GamesService.ShowAchievements"}, "GamesServiceAchievements", "achievements.list"},
        {"service-leaderboards", {"call GamesService.ShowLeaderboards"}, "GamesServiceLeaderboards", "leaderboard.load"},
        {"service-waiting", {"call GamesService.QuickMatch"}, "GamesServiceWaitingRoom", "room.progress"},
        {"service-signin", {"call GamesService.SignOut", "call GamesService.ShowSignIn", "call GamesService.SignIn Ann not-her-password"},
         "GamesServiceSignIn", "signin"},
    };
    // Null when the variable is not set. The screens are then still drawn and checked, but no
    // picture is saved.
    const char* shotDir = std::getenv("QUENLIT_SHOT_DIR");
    engine::OffscreenRenderer renderer;
    for (const DeviceShape& shape : DeviceShapes()) {
        SCOPED_TRACE(shape.name);
        Device& me = Add("ann", shape);
        // No callback is given here, and the wait below asks the client itself. This works through
        // the session kept by the device before, so a shape depends on how the last one ended.
        me.service().Authenticate(true, nullptr);
        ASSERT_TRUE(Until([&] { return me.service().IsSignedIn(); }));
        for (const Shot& shot : shots) {
            SCOPED_TRACE(shot.name);
            // Answers of one kind add up while the device lives, so the wait is for one more than
            // there were before the lines ran. An older answer would otherwise end it too early.
            std::size_t before = me.Service(shot.loaded).size();
            for (const char* line : shot.lines) me.Run(line);
            ASSERT_TRUE(Until([&] { return me.Service(shot.loaded).size() > before; }));
            me.harness.StepFrames(2);
            engine::GameObject* panel = me.Showing(shot.panel);
            ASSERT_NE(panel, nullptr);
            // Several devices, each with a World of its own, live in this process. The scope makes
            // this one current for drawing and for the fit check.
            engine::World::Scope scope(me.world);
            ASSERT_TRUE(renderer.Render(me.world));
            if (shotDir) renderer.SavePng(std::string(shotDir) + "/" + shot.name + "-" + shape.name + ".png");
            // Uses the frame just drawn as well as the panel, so it has to follow Render for the
            // same World.
            ExpectFitsScreen(renderer, *panel, shape.w, shape.h);
        }
        // Puts things back for the next shape. The quick match may have left a room open, and the
        // sign-out in the last shot discarded the kept session, so Ann signs in by password to
        // have a new one kept.
        me.service().LeaveRoom();
        me.service().Authenticate(false, nullptr);
        me.Call("GamesService.SignIn Ann secret-Ann");
        ASSERT_TRUE(Until([&] { return me.service().IsSignedIn(); }));
        // This device was added last, so it is the one removed. It goes before the next shape adds
        // "ann" again with the same preferences.
        devices.pop_back();
    }
}

}  // namespace
}  // namespace quenlit::test
