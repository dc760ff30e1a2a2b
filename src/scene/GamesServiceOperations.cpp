/*
 * Registers the text commands with which a test harness drives the games service, either by
 * pressing controls on its screens or by calling its client. Small wrappers turn a lambda into an
 * operation: OnClient and OnScreen find their target in the current world at run time, then the
 * body checks its arguments and acts. The operations answer with an empty string once the action
 * was made, or with a sentence saying why it was not. What the service does afterwards is not part
 * of that answer. Controls are found by object name, so the names here must match those the scene
 * gives them.
 */
#include <charconv>

#include "engine/InputField.h"
#include "engine/ParseInt.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "platform/gamesservice/AchievementsScreen.h"
#include "platform/gamesservice/GamesServiceClient.h"
#include "platform/gamesservice/InboxScreen.h"
#include "platform/gamesservice/InviteScreen.h"
#include "platform/gamesservice/LeaderboardsScreen.h"
#include "platform/gamesservice/SignInScreen.h"
#include "platform/gamesservice/WaitingRoomScreen.h"
#include "scene/Operations.h"

namespace quenlit {

namespace {

using platform::GamesServiceClient;
using Args = std::vector<std::string>;

// Until online play drives the rooms, the harness stands in for it: it asks for the
// waiting room once a room starts filling, as the game will. What the room reports is in
// the log already ("service" events).
class HarnessRoom : public platform::RoomListener {
public:
    // Progress may be reported many times for one room; the flag lets through only the first
    // report.
    void OnRoomSetupProgress(float) override {
        if (mWaitingRoomShown) return;
        mWaitingRoomShown = true;
        // The flag is already set here, so a progress report that comes in during this call
        // returns at once instead of asking for the screen again.
        if (GamesServiceClient* s = GamesServiceClient::Instance()) s->ShowWaitingRoom();
    }
    // The result is ignored: connected or failed, the setup is over, and the next room has to get
    // its own waiting room.
    void OnRoomConnected(bool) override { mWaitingRoomShown = false; }
    void OnLeftRoom() override { mWaitingRoomShown = false; }
    void OnParticipantLeft(const platform::ServiceParticipant&) override {}
    void OnPeersConnected(const std::vector<std::string>&) override {}
    void OnPeersDisconnected(const std::vector<std::string>&) override {}
    void OnRealTimeMessageReceived(bool, const std::string&, const std::vector<std::uint8_t>&) override {}

private:
    // Records that the waiting room was asked for, not that it is still open: closing the screen
    // does not clear it.
    bool mWaitingRoomShown = false;
};

// ShowInvite, ShowInbox and QuickMatch pass this bare pointer to the client, so the listener has
// to outlive the room it is told about.
HarnessRoom* Room() { return &engine::World::Current().Local<HarnessRoom>(); }

// Puts one space between words and none at the ends: "Ann", "Lee" gives "Ann Lee", and an empty
// range gives an empty string.
std::string Join(Args::const_iterator from, Args::const_iterator to) {
    std::string text;
    for (auto it = from; it != to; ++it) text += (it == from ? "" : " ") + *it;
    return text;
}

bool ParseIndex(const std::string& s, std::size_t& out) { return engine::ParseInt(s, out); }

// The client is looked up each time the operation runs, not when it is added, so operations can be
// registered before the client exists.
template <class F>
Operations::Fn OnClient(F f) {
    return [f](const Args& args) -> std::string {
        GamesServiceClient* s = GamesServiceClient::Instance();
        if (!s) return "no games service in this scene";
        return f(*s, args);
    };
}

// An operation on one of the service's screens, which must be open.
template <class T, class F>
Operations::Fn OnScreen(const char* what, F f) {
    // Only the pointer `what` is captured, so callers must pass a string that lives as long as the
    // operation, such as a literal.
    return [what, f](const Args& args) -> std::string {
        for (platform::ServiceScreen* s : platform::ServiceScreen::All(engine::World::Current()))
            if (auto* t = dynamic_cast<T*>(s)) {
                // The first screen of type T settles the answer. If it is closed, the search ends
                // here with an error and the body does not run.
                if (!t->isOpen()) return std::string("the ") + what + " is not open";
                return f(*t, args);
            }
        return std::string("no ") + what + " in this scene";
    };
}

// Presses the named button anywhere under the screen's panel. A screen without a panel, a missing
// object and an object without a Button all end in the same message.
std::string Press(const platform::ServiceScreen& screen, const char* name) {
    engine::GameObject* go = screen.panel ? screen.panel->FindDeep(name) : nullptr;
    auto* b = go ? go->GetComponent<engine::Button>() : nullptr;
    // A hidden button is refused, since a person could not press it either. `b` is set only when
    // `go` is, so the second test can use `go`.
    if (!b || !go->activeInHierarchy()) return std::string("no ") + name + " showing";
    b->Click();
    return {};
}

// Fills a field by its object name, without pressing anything; callers go on to Press only when
// this returns an empty string.
std::string Type(const platform::ServiceScreen& screen, const char* field, const std::string& text) {
    engine::GameObject* go = screen.panel ? screen.panel->FindDeep(field) : nullptr;
    auto* f = go ? go->GetComponent<engine::InputField>() : nullptr;
    if (!f) return std::string("no ") + field;
    f->SetText(text);
    return {};
}

// The button `button` of the list row `index` ("Content"'s children, top first).
std::string PressInRow(const platform::ServiceScreen& screen, std::size_t index, const char* button) {
    engine::GameObject* rows = screen.panel ? screen.panel->FindDeep("Content") : nullptr;
    // Indices start at 0: with three rows, 0 to 2 are accepted and 3 answers "no entry 3 in the
    // list".
    if (!rows || index >= rows->childCount()) return "no entry " + std::to_string(index) + " in the list";
    // The search starts at the row, not the panel, because every row carries a button of the same
    // name.
    engine::GameObject* go = rows->GetChild(index)->FindDeep(button);
    auto* b = go ? go->GetComponent<engine::Button>() : nullptr;
    if (!b) return std::string("the entry has no ") + button;
    b->Click();
    return {};
}

// "GamesService.SignIn Ann Lee secret": the last word is the password, the words before it
// the name.
Operations::Fn Credentials(const char* button) {
    // `button` is the only difference between signing in and creating an account; both fill the
    // same two fields first.
    return OnScreen<platform::SignInScreen>("sign-in screen", [button](platform::SignInScreen& s, const Args& a) {
        // With two words or more, the range before the last word is never empty, so the name has
        // at least one word. A password with a space in it cannot be given this way.
        if (a.size() < 2) return std::string("expects a name and a password");
        std::string err = Type(s, "NameInputField", Join(a.begin(), a.end() - 1));
        if (err.empty()) err = Type(s, "PasswordInputField", a.back());
        return err.empty() ? Press(s, button) : err;
    });
}

template <class T>
Operations::Fn PressOn(const char* what, const char* button) {
    // Arguments are refused rather than ignored, so a mistyped command shows up as an error.
    return OnScreen<T>(what, [button](T& s, const Args& a) { return a.empty() ? Press(s, button) : std::string("takes no arguments"); });
}

template <class T>
Operations::Fn PressInRowOf(const char* what, const char* button) {
    return OnScreen<T>(what, [button](T& s, const Args& a) {
        std::size_t index = 0;
        // The count is tested first, so a[0] is read only when it exists.
        if (a.size() != 1 || !ParseIndex(a[0], index)) return std::string("expects an entry index");
        return PressInRow(s, index, button);
    });
}

template <class F>
Operations::Fn NoArgs(F f) {
    return OnClient([f](GamesServiceClient& s, const Args& a) {
        // The results are spelled out as std::string because a lambda without a declared result
        // type must deduce the same type from each return.
        if (!a.empty()) return std::string("takes no arguments");
        f(s);
        return std::string();
    });
}

}  // namespace

// The games service: its screens' controls as a person presses them, the calls the game
// makes on it, and (until online play opens them) a way to open each screen.
void Operations::AddGamesServiceOperations() {
    // This and the silent form differ only in the flag. Both pass no callback, so the outcome of
    // the sign-in does not come back through the operation.
    Add("GamesService.ShowSignIn", NoArgs([](GamesServiceClient& s) { s.Authenticate(false, nullptr); }));
    Add("GamesService.SilentSignIn", NoArgs([](GamesServiceClient& s) { s.Authenticate(true, nullptr); }));
    Add("GamesService.SignOut", NoArgs([](GamesServiceClient& s) { s.SignOut(); }));
    Add("GamesService.SignIn", Credentials("SignInButton"));
    Add("GamesService.CreateAccount", Credentials("CreateAccountButton"));

    // Room() is called inside the lambda, so it takes the listener of the world that is current
    // when the command runs.
    Add("GamesService.ShowInvite", NoArgs([](GamesServiceClient& s) { s.ShowInvitePlayers(1, 1, 0, Room()); }));
    Add("GamesService.AddFriend", OnScreen<platform::InviteScreen>("invitation screen", [](platform::InviteScreen& s, const Args& a) {
            if (a.empty()) return std::string("expects a name");
            std::string err = Type(s, "FriendNameInputField", Join(a.begin(), a.end()));
            return err.empty() ? Press(s, "AddFriendButton") : err;
        }));
    Add("GamesService.Invite", OnScreen<platform::InviteScreen>("invitation screen", [](platform::InviteScreen& s, const Args& a) {
            if (a.empty()) return std::string("expects a friend's name");
            const std::string name = Join(a.begin(), a.end());
            const auto& friends = s.friends();
            // The position in friends() is used as the row index, so this relies on the list
            // showing its rows in the same order. The name must match exactly, and the first match
            // wins.
            for (std::size_t i = 0; i < friends.size(); ++i)
                if (friends[i] == name) return PressInRow(s, i, "InviteButton");
            return "no friend " + name + " in the list";
        }));

    Add("GamesService.ShowInbox", NoArgs([](GamesServiceClient& s) { s.ShowInvitationInbox(Room()); }));
    Add("GamesService.AcceptFromInbox", PressInRowOf<platform::InboxScreen>("inbox", "AcceptButton"));
    Add("GamesService.DeclineFromInbox", PressInRowOf<platform::InboxScreen>("inbox", "DeclineButton"));

    Add("GamesService.QuickMatch", NoArgs([](GamesServiceClient& s) { s.CreateQuickGame(1, 1, 0, Room()); }));
    Add("GamesService.ShowWaitingRoom", NoArgs([](GamesServiceClient& s) { s.ShowWaitingRoom(); }));
    // Presses the screen's own Cancel button, while LeaveRoom below calls the client directly and
    // needs no open screen.
    Add("GamesService.LeaveWaitingRoom", PressOn<platform::WaitingRoomScreen>("waiting room", "CancelButton"));
    Add("GamesService.LeaveRoom", NoArgs([](GamesServiceClient& s) { s.LeaveRoom(); }));
    // "GamesService.SendToAll <m>...</m>": a reliable message to the room, as the match sends one.
    Add("GamesService.SendToAll", OnClient([](GamesServiceClient& s, const Args& a) {
            if (!s.IsRoomConnected()) return std::string("not in a connected room");
            std::string text = Join(a.begin(), a.end());
            // The text goes out byte for byte with no terminator: "ab" is sent as two bytes.
            s.SendMessageToAll(true, std::vector<std::uint8_t>(text.begin(), text.end()));
            return std::string();
        }));

    Add("GamesService.ShowAchievements", NoArgs([](GamesServiceClient& s) { s.ShowAchievements(); }));
    // "GamesService.IncrementAchievement achievement_machine 2", as a won game does.
    Add("GamesService.IncrementAchievement", OnClient([](GamesServiceClient& s, const Args& a) {
            std::size_t steps = 0;
            // Zero steps are refused, so "achievement_machine 0" gets the usage message and the
            // client is not called.
            if (a.size() != 2 || !ParseIndex(a[1], steps) || steps < 1) return std::string("expects an achievement id and a number of steps");
            s.IncrementAchievement(a[0], static_cast<int>(steps), nullptr);
            return std::string();
        }));
    Add("GamesService.ShowLeaderboards", NoArgs([](GamesServiceClient& s) { s.ShowLeaderboards(); }));
    Add("GamesService.LeaderboardTab", OnScreen<platform::LeaderboardsScreen>("leaderboards screen", [](platform::LeaderboardsScreen& s, const Args& a) {
            if (a.size() != 1 || (a[0] != "public" && a[0] != "friends")) return std::string("expects public or friends");
            return Press(s, a[0] == "public" ? "PublicTab" : "FriendsTab");
        }));
    Add("GamesService.NextLeaderboard", PressOn<platform::LeaderboardsScreen>("leaderboards screen", "NextButton"));
    Add("GamesService.PreviousLeaderboard", PressOn<platform::LeaderboardsScreen>("leaderboards screen", "PreviousButton"));
    // "GamesService.SubmitScore leaderboard_singleplayer 12", as a won game does.
    Add("GamesService.SubmitScore", OnClient([](GamesServiceClient& s, const Args& a) {
            const std::string usage = "expects a leaderboard id and a score";
            if (a.size() != 2) return usage;
            std::int64_t score = 0;
            // Unlike the achievement steps, a score has no lower limit here, so 0 is passed on.
            if (!engine::ParseInt(a[1], score)) return usage;
            s.SubmitScore(a[0], score, nullptr);
            return std::string();
        }));

    // The close control of whichever service screen is open.
    Add("GamesService.Close", OnClient([](GamesServiceClient& s, const Args& a) {
            if (!a.empty()) return std::string("takes no arguments");
            platform::ServiceScreen* open = s.OpenScreen();
            // One name serves for whichever screen is open because ScreenCard gives each card a
            // "CloseButton".
            return open ? Press(*open, "CloseButton") : std::string("no games-service screen is open");
        }));
}

}  // namespace quenlit
