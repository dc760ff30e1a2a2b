// Accounts: creating, signing in and out, the silent sign-in token across a restart, and
// the failures a client must be able to tell apart (and the one it must not).
#include "ServerFixture.h"

namespace quenlit::server::test {
namespace {

// Drives account handling through real client connections to a test server, checking the JSON
// answers and the notes pushed to clients. A test typically signs up a player, then uses further
// connections or a restart to see what state belongs to the connection and what to the account.
// Calls such as friends.list double as a probe for whether a connection is signed in. Tests that
// sign in by password use "secret-pw", which SignUp must therefore set when it is given just a
// name.
class Accounts : public ServerTest {};

TEST_F(Accounts, CreateSignOutAndSignInAgainWithTheSameName) {
    auto c = Connect();
    json created = c->SignUp("Ann");
    ASSERT_EQ(created.value("ok", false), true) << created;
    EXPECT_EQ(created["player"]["name"], "Ann");
    EXPECT_EQ(created["token"].get<std::string>().size(), 43u);
    EXPECT_EQ(c->Call("friends.list").value("ok", false), true);
    EXPECT_EQ(c->Call("signout").value("ok", false), true);
    EXPECT_EQ(c->Call("friends.list")["error"], "not-signed-in");
    // Signs in with "ann" although the account was created as "Ann". The comparison of the whole
    // player object below shows that the original spelling is kept.
    json again = c->Call("signin", {{"name", "ann"}, {"password", "secret-pw"}});
    ASSERT_EQ(again.value("ok", false), true) << again;
    EXPECT_EQ(again["player"], created["player"]);
}

TEST_F(Accounts, ATokenSignsInSilentlyAfterARestartUntilSignOutRevokesIt) {
    std::string token;
    {
        // The inner scope drops this client before the restart, so the token string is all that is
        // carried over.
        auto c = Connect();
        token = c->SignUp("Ann")["token"];
    }
    RestartServer();
    auto c = Connect();
    json silent = c->Call("signin.token", {{"token", token}});
    ASSERT_EQ(silent.value("ok", false), true) << silent;
    EXPECT_EQ(silent["player"]["name"], "Ann");
    EXPECT_EQ(c->Call("signout").value("ok", false), true);
    EXPECT_EQ(c->Call("signin.token", {{"token", token}})["error"], "bad-token");
    // A fresh connection sends the token with one character put in front; it gets the same error
    // as the revoked one.
    EXPECT_EQ(Connect()->Call("signin.token", {{"token", "x" + token}})["error"], "bad-token");
}

TEST_F(Accounts, AStrangerCannotTellAnUnknownNameFromAWrongPassword) {
    Connect()->SignUp("Ann");
    auto c = Connect();
    json wrong = c->Call("signin", {{"name", "Ann"}, {"password", "not-it"}});
    json unknown = c->Call("signin", {{"name", "Nobody"}, {"password", "not-it"}});
    EXPECT_EQ(wrong["error"], "wrong-name-or-password");
    EXPECT_EQ(unknown["error"], wrong["error"]);
    // The reason text has to match as well as the code, since a different wording would give away
    // which names exist.
    EXPECT_EQ(unknown["why"], wrong["why"]);
}

TEST_F(Accounts, NamesAreCheckedAndTakenWhateverTheirCase) {
    Connect()->SignUp("Ann");
    struct Case {
        std::string name;
        std::string password;
        std::string error;
    };
    // Each row breaks one rule and is otherwise acceptable: the password rows use the free name
    // "Bob", and the name rows a good password. 33 letters is one past the longest name.
    const Case cases[] = {
        {"ANN", "secret-pw", "name-taken"},
        {"", "secret-pw", "bad-name"},
        {" Bob", "secret-pw", "bad-name"},
        {"Bob\n", "secret-pw", "bad-name"},
        {std::string(33, 'b'), "secret-pw", "bad-name"},
        {"Bob", "short", "bad-password"},
        {"Bob", std::string(257, 'p'), "bad-password"},
    };
    // All rows share this connection. That works because a refused sign-up leaves it signed out;
    // the first success comes with the longest name below.
    auto c = Connect();
    for (const Case& k : cases) EXPECT_EQ(c->SignUp(k.name, k.password)["error"], k.error) << k.name;
    // 32 characters of two bytes each is still a name.
    std::string longest;
    // Each round adds one two-byte UTF-8 character, giving 64 bytes in 32 characters. A limit
    // counted in bytes would refuse this name.
    for (int i = 0; i < 32; ++i) longest += "\xC3\xA9";
    EXPECT_EQ(c->SignUp(longest).value("ok", false), true);
    // "Carl" is a valid, unused name, so the refusal comes from the connection already being
    // signed in.
    EXPECT_EQ(c->SignUp("Carl")["error"], "already-signed-in");
}

class SlowSignIn : public ServerTest {
    Settings Configure(Settings s) override {
        // Two failures are free, so the third attempt is the first that has to wait.
        s.signinFreeFailures = 2;
        s.signinBackoffMs = 300;
        return s;
    }
};

TEST_F(SlowSignIn, RepeatedWrongPasswordsMustWaitEvenWithTheRightOne) {
    Connect()->SignUp("Ann");
    auto c = Connect();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(c->Call("signin", {{"name", "Ann"}, {"password", "wrong-pw"}})["error"], "wrong-name-or-password");
    // The right password is refused as well; if it got through, the wait would not slow down
    // guessing.
    json refused = c->Call("signin", {{"name", "Ann"}, {"password", "secret-pw"}});
    EXPECT_EQ(refused["error"], "try-later");
    EXPECT_GT(refused["retry_after_ms"].get<int>(), 0);
    EXPECT_LE(refused["retry_after_ms"].get<int>(), 301);
    // Sleeps for just the time the server named, so an answer that is too short makes the next
    // sign-in fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(refused["retry_after_ms"].get<int>()));
    EXPECT_EQ(c->Call("signin", {{"name", "Ann"}, {"password", "secret-pw"}}).value("ok", false), true);
}

TEST_F(Accounts, AFriendsListIsOwnedByItsPlayerAndShowsWhoIsOnline) {
    auto ann = Connect(), bob = Connect();
    ann->SignUp("Ann");
    bob->SignUp("Bob");
    // This client is a temporary that is gone at the end of the statement, which is why Cid is
    // expected offline below while Bob, whose client is kept, is online.
    Connect()->SignUp("Cid");
    EXPECT_EQ(ann->Call("friends.add", {{"name", "Nobody"}})["error"], "unknown-player");
    EXPECT_EQ(ann->Call("friends.add", {{"name", "ann"}})["error"], "self");
    ann->Call("friends.add", {{"name", "Cid"}});
    ann->Call("friends.add", {{"name", "Bob"}});
    ann->Call("friends.add", {{"name", "BOB"}});  // already there: still one entry
    json list = ann->Call("friends.list")["friends"];
    ASSERT_EQ(list.size(), 2u) << list;
    // Cid was added before Bob yet comes second, so the list does not follow the order of adding.
    EXPECT_EQ(list[0]["name"], "Bob");
    EXPECT_EQ(list[0]["online"], true);
    EXPECT_EQ(list[1]["name"], "Cid");
    EXPECT_EQ(list[1]["online"], false);
    // Adding is one-way: Ann has Bob on her list, but his stays empty.
    EXPECT_EQ(bob->Call("friends.list")["friends"].size(), 0u);
    EXPECT_EQ(ann->Call("friends.remove", {{"name", "Bob"}}).value("ok", false), true);
    EXPECT_EQ(ann->Call("friends.remove", {{"name", "Bob"}})["error"], "not-a-friend");
    RestartServer();
    auto again = Connect();
    again->Call("signin", {{"name", "Ann"}, {"password", "secret-pw"}});
    // Exact equality shows that both the addition of Cid and the removal of Bob survived the
    // restart, and that Cid kept the same id.
    EXPECT_EQ(again->Call("friends.list")["friends"], json::array({{{"id", list[1]["id"]}, {"name", "Cid"}, {"online", false}}}));
}

TEST_F(Accounts, SigningInElsewhereTakesTheAccountOverAndLeavesTheRoom) {
    auto first = Connect();
    first->SignUp("Ann");
    // Puts the first connection in a room, so that the takeover has one to leave.
    ASSERT_EQ(first->Call("room.quick").value("ok", false), true);
    auto second = Connect();
    ASSERT_EQ(second->Call("signin", {{"name", "Ann"}, {"password", "secret-pw"}}).value("ok", false), true);
    EXPECT_EQ(first->Note("room.left")["note"], "room.left");
    EXPECT_EQ(first->Note("signed-out")["reason"], "signed-in-elsewhere");
    // The displaced connection stays open and still gets answers, but as a signed-out one.
    EXPECT_EQ(first->Call("friends.list")["error"], "not-signed-in");
    EXPECT_EQ(second->Call("friends.list").value("ok", false), true);
}

}  // namespace
}  // namespace quenlit::server::test
