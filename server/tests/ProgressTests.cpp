// Achievements and leaderboards as the game uses them: steps that unlock, progress that
// unlocks at 100 percent, scores ranked from the top, around the player and among friends,
// all kept across a restart; the leaderboards on offer, listed.
#include "ServerFixture.h"

namespace quenlit::server::test {
namespace {

// Adds nothing to ServerTest but a suite name. GoogleTest builds a fresh fixture for each test, so
// each one starts a server on an empty temporary data folder and can sign up "Ann" again.
class Progress : public ServerTest {};

// Linear search that returns a copy of the first entry with this id. When none matches, the result
// is a null json, and indexing it yields null again, so a missing achievement fails the comparison
// instead of crashing the test. Entries must carry an "id", because indexing a const json does not
// add a missing key.
json Find(const json& list, const std::string& id) {
    for (const json& a : list)
        if (a["id"] == id) return a;
    return {};
}

TEST_F(Progress, IncrementsUnlockAtTheirStepCountAndProgressAtOneHundredPercent) {
    auto c = Connect();
    c->SignUp("Ann");
    json first = c->Call("achievement.increment", {{"achievement", "achievement_multiplayer_hobby"}, {"steps", 9}});
    EXPECT_EQ(first["achievement"]["steps"], 9);
    EXPECT_EQ(first["newly_unlocked"], false);
    // 9 + 5 would make 14, so this call both crosses the total of 10 and goes past it.
    json tenth = c->Call("achievement.increment", {{"achievement", "achievement_multiplayer_hobby"}, {"steps", 5}});
    EXPECT_EQ(tenth["achievement"]["steps"], 10);  // stops at the total
    EXPECT_EQ(tenth["newly_unlocked"], true);
    // newly_unlocked marks only the call that does the unlocking; a further step on an unlocked
    // achievement answers false.
    EXPECT_EQ(c->Call("achievement.increment", {{"achievement", "achievement_multiplayer_hobby"}})["newly_unlocked"], false);

    EXPECT_EQ(c->Call("achievement.progress", {{"achievement", "achievement_pro"}, {"percent", 40.0}})["achievement"]["unlocked"], false);
    // Progress never goes back: reporting 10 after 40 leaves 40 in place.
    EXPECT_EQ(c->Call("achievement.progress", {{"achievement", "achievement_pro"}, {"percent", 10.0}})["achievement"]["percent"], 40.0);
    EXPECT_EQ(c->Call("achievement.progress", {{"achievement", "achievement_pro"}, {"percent", 100.0}})["newly_unlocked"], true);

    // The percent achievement has no steps to count, so an increment is refused by kind, while an
    // id missing from the configuration gets its own error.
    EXPECT_EQ(c->Call("achievement.increment", {{"achievement", "achievement_pro"}})["error"], "not-incremental");
    EXPECT_EQ(c->Call("achievement.increment", {{"achievement", "nope"}})["error"], "unknown-achievement");
    // A percent above 100 is refused outright, unlike surplus steps, which are cut to the total.
    EXPECT_EQ(c->Call("achievement.progress", {{"achievement", "achievement_pro"}, {"percent", 101}})["error"], "malformed");

    // The restart ends the old connection and the new server may listen on another port, so the
    // test has to connect and sign in again. The password is the default that SignUp used.
    RestartServer();
    c = Connect();
    c->Call("signin", {{"name", "Ann"}, {"password", "secret-pw"}});
    json list = c->Call("achievements.list")["achievements"];
    EXPECT_EQ(list.size(), 10u);
    EXPECT_EQ(list[0]["id"], "achievement_beginning_of_the_way");  // config order
    EXPECT_EQ(Find(list, "achievement_multiplayer_hobby")["unlocked"], true);
    EXPECT_EQ(Find(list, "achievement_pro")["unlocked"], true);
    // Ann never touched this one; it is listed all the same, with zero steps and its configured
    // total.
    EXPECT_EQ(Find(list, "achievement_machine")["steps"], 0);
    EXPECT_EQ(Find(list, "achievement_machine")["total_steps"], 100);
}

TEST_F(Progress, ScoresRankFromTheTopAroundThePlayerAndAmongFriends) {
    // This is 2^53 + 1. A score that passed through a double anywhere on its way would come back
    // as 9007199254740992.
    const std::int64_t big = 9007199254740993LL;  // past a double's exact range
    std::vector<std::unique_ptr<Client>> players;
    const char* names[] = {"P1", "P2", "P3", "P4", "P5"};
    // P1 to P5 get 10, 20, 30, 40 and 50, so the ranking is the reverse of the sign-up order. The
    // vector keeps the connections open for the rest of the test.
    for (int i = 0; i < 5; ++i) {
        players.push_back(Connect());
        players.back()->SignUp(names[i]);
        json r = players.back()->Call("leaderboard.submit", {{"leaderboard", "leaderboard_online_game"}, {"score", (i + 1) * 10}});
        ASSERT_EQ(r["best"], (i + 1) * 10) << r;
    }
    Client& p2 = *players[1];
    // A worse score is accepted without an error, but the reply gives the best so far, 20, and
    // nothing is improved.
    json lower = p2.Call("leaderboard.submit", {{"leaderboard", "leaderboard_online_game"}, {"score", 5}});
    EXPECT_EQ(lower["best"], 20);
    EXPECT_EQ(lower["improved"], false);

    json top = p2.Call("leaderboard.load", {{"leaderboard", "leaderboard_online_game"}, {"rows", 2}});
    EXPECT_EQ(top["status"], "success");
    // The total counts everyone on the board, not the two rows asked for.
    EXPECT_EQ(top["total"], 5);
    ASSERT_EQ(top["scores"].size(), 2u);
    EXPECT_EQ(top["scores"][0]["player"]["name"], "P5");
    EXPECT_EQ(top["scores"][0]["rank"], 1);

    // Starting at the player with a single row gives the player's own entry. P2's 20 stands behind
    // 50, 40 and 30, hence rank 4.
    json mine = p2.Call("leaderboard.load", {{"leaderboard", "leaderboard_online_game"}, {"start", "player"}, {"rows", 1}});
    ASSERT_EQ(mine["scores"].size(), 1u);
    EXPECT_EQ(mine["scores"][0]["rank"], 4);
    EXPECT_EQ(mine["scores"][0]["score"], 20);
    EXPECT_EQ(mine["scores"][0]["mine"], true);
    json around = p2.Call("leaderboard.load", {{"leaderboard", "leaderboard_online_game"}, {"start", "player"}, {"rows", 3}});
    ASSERT_EQ(around["scores"].size(), 3u);
    // Three rows put the player in the middle: ranks 3, 4 and 5, with P2 at index 1.
    EXPECT_EQ(around["scores"][1]["mine"], true);

    // Friends: P2 and the friends on P2's list, ranked among themselves.
    p2.Call("friends.add", {{"name", "P1"}});
    p2.Call("friends.add", {{"name", "P4"}});
    json friends = p2.Call("leaderboard.load", {{"leaderboard", "leaderboard_online_game"}, {"collection", "friends"}});
    EXPECT_EQ(friends["total"], 3);
    std::vector<std::string> order;
    for (const json& s : friends["scores"]) order.push_back(s["player"]["name"]);
    EXPECT_EQ(order, (std::vector<std::string>{"P4", "P2", "P1"}));
    // The rank is counted within the collection: P2 is second of P4 (40), P2 (20) and P1 (10),
    // though fourth on the whole board.
    json friendMine = p2.Call("leaderboard.load", {{"leaderboard", "leaderboard_online_game"}, {"collection", "friends"}, {"start", "player"}, {"rows", 1}});
    EXPECT_EQ(friendMine["scores"][0]["rank"], 2);

    // No entry yet: an empty page, which the game treats as "no score".
    json none = p2.Call("leaderboard.load", {{"leaderboard", "leaderboard_singleplayer"}, {"start", "player"}, {"rows", 1}});
    EXPECT_EQ(none["status"], "success");
    EXPECT_EQ(none["scores"].size(), 0u);
    EXPECT_EQ(p2.Call("leaderboard.load", {{"leaderboard", "nope"}})["error"], "unknown-leaderboard");
    EXPECT_EQ(p2.Call("leaderboard.load", {{"leaderboard", "leaderboard_singleplayer"}, {"span", "weekly"}})["error"], "malformed");

    EXPECT_EQ(p2.Call("leaderboard.submit", {{"leaderboard", "leaderboard_singleplayer"}, {"score", big}})["best"], big);
    RestartServer();
    auto again = Connect();
    again->Call("signin", {{"name", "P2"}, {"password", "secret-pw"}});
    json kept = again->Call("leaderboard.load", {{"leaderboard", "leaderboard_singleplayer"}, {"start", "player"}, {"rows", 1}});
    // Read as a 64-bit integer so that the comparison itself cannot round the value.
    EXPECT_EQ(kept["scores"][0]["score"].get<std::int64_t>(), big);
}

TEST_F(Progress, LeaderboardsAreListedInConfigOrderForASignedInPlayer) {
    auto c = Connect();
    // The list needs a signed-in player; a bare connection is not enough.
    EXPECT_EQ(c->Call("leaderboards.list")["error"], "not-signed-in");
    c->SignUp("Ann");
    json list = c->Call("leaderboards.list")["leaderboards"];
    ASSERT_EQ(list.size(), 2u) << list;
    // Compares the whole object, so an added or missing field fails here too, while the second
    // board is checked field by field.
    EXPECT_EQ(list[0], (json{{"id", "leaderboard_online_game"}, {"name", "Online games"}, {"order", "larger"}}));
    EXPECT_EQ(list[1]["id"], "leaderboard_singleplayer");
    EXPECT_EQ(list[1]["name"], "One-device games");
}

}  // namespace
}  // namespace quenlit::server::test
