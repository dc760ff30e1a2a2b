// Several server nodes on one PostgreSQL and one Redis, as a cluster runs: players on
// different nodes quick-match and play a whole match with every message in order exactly
// once, an invitation crosses nodes, leaderboards and achievements read the same whichever
// node wrote them, and a node killed with -9 mid-match is told to its players' peers while
// its own players sign in silently on another node and find everything acknowledged kept.
#include <cstdlib>

#include "ClusterFixture.h"
#include "RedisConnection.h"

namespace quenlit::server::test {
namespace {

class Cluster : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(PgCluster::Shared().error(), "");
        ASSERT_EQ(RedisServer::Shared().error(), "");
        // Each test starts from an empty Redis: presence and queues of an earlier test are gone.
        RedisConnection redis("127.0.0.1", RedisServer::Shared().port());
        ASSERT_FALSE(redis.Command({"FLUSHALL"}).failed());
        mStore = PgCluster::Shared().NewDatabase();
    }

    Settings NodeSettings() {
        Settings s = TestSettings(mData.path());
        s.store = mStore;
        s.bus = RedisServer::Shared().url();
        s.presenceTtlS = 1;  // a dead node is noticed within about a second
        return s;
    }
    std::unique_ptr<Server> StartNode() {
        auto node = std::make_unique<Server>(NodeSettings());
        std::string err = node->Start();
        EXPECT_EQ(err, "");
        return node;
    }
    // A node as a process of its own, so it can be killed with -9.
    std::unique_ptr<Daemon> StartProcessNode(unsigned short& port) {
        port = FreePort();
        ::setenv("PGPASSFILE", PgCluster::Shared().PasswordFile(mData.path()).c_str(), 1);
        std::string store = mStore;
        store.replace(store.find("quenlit:") + 7, store.find('@') - store.find("quenlit:") - 7, "");  // the password stays in the file
        auto node = std::make_unique<Daemon>(
            std::vector<std::string>{QUENLIT_SERVER_BINARY, "--config", QUENLIT_SERVER_CONFIG, "--listen", "127.0.0.1:" + std::to_string(port),
                                     "--data", mData.path(), "--store", store, "--set", "bus=" + RedisServer::Shared().url(), "--set",
                                     "pwhash=min", "--set", "log=off", "--set", "presence_ttl_s=1", "--set", "threads=2"},
            "", mData.path() + "/node.log", false);
        auto up = [port] {
            try {
                return Http(port, "GET", "/healthz").status == 200;
            } catch (const std::exception&) {
                return false;  // not listening yet
            }
        };
        bool ready = false;
        for (int i = 0; i < 200 && !(ready = up()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_TRUE(ready) << "the node did not start; see " << mData.path() << "/node.log";
        return node;
    }

    TempDir mData;
    std::string mStore;
};

// Sends `count` reliable moves from `from` without waiting, then checks `to` gets them all,
// in order, once.
void Burst(Client& from, Client& to, const std::string& tag, int count) {
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < count; ++i) ids.push_back(from.Send("room.send", {{"data", "<m>" + tag + std::to_string(i) + "</m>"}}));
    for (std::uint64_t id : ids) ASSERT_EQ(from.ReplyTo(id).value("ok", false), true);
    for (int i = 0; i < count; ++i) ASSERT_EQ(to.Note("message")["data"], "<m>" + tag + std::to_string(i) + "</m>") << i;
    EXPECT_TRUE(to.NoNote("message"));
}

TEST_F(Cluster, PlayersOnTwoNodesQuickMatchPlayAWholeMatchAndShareTheirProgress) {
    auto a = StartNode(), b = StartNode();
    Client ann(a->port()), bob(b->port());
    ann.SignUp("Ann");
    bob.SignUp("Bob");
    ASSERT_EQ(ann.Call("room.quick")["ok"], true);
    ASSERT_EQ(bob.Call("room.quick")["ok"], true);
    json connected = bob.Note("room.connected");
    ASSERT_EQ(connected["ok"], true) << connected;
    ASSERT_EQ(connected["participants"].size(), 2u);
    EXPECT_EQ(connected["participants"][0]["name"], "Ann");  // she waited longest
    ASSERT_EQ(ann.Note("room.connected")["ok"], true);

    // A match: moves both ways in turn, then bursts each way.
    for (int turn = 0; turn < 20; ++turn) {
        Client& mover = turn % 2 ? bob : ann;
        Client& other = turn % 2 ? ann : bob;
        ASSERT_EQ(mover.Call("room.send", {{"data", "<m>" + std::to_string(turn) + "</m>"}})["ok"], true);
        json got = other.Note("message");
        EXPECT_EQ(got["data"], "<m>" + std::to_string(turn) + "</m>");
        EXPECT_EQ(got["from"], turn % 2 ? connected["participants"][1]["id"] : connected["participants"][0]["id"]);
    }
    Burst(ann, bob, "a", 150);
    Burst(bob, ann, "b", 150);

    // Scores and achievements written on either node read the same on both.
    EXPECT_EQ(ann.Call("leaderboard.submit", {{"leaderboard", "leaderboard_online_game"}, {"score", 50}})["best"], 50);
    EXPECT_EQ(bob.Call("leaderboard.submit", {{"leaderboard", "leaderboard_online_game"}, {"score", 70}})["best"], 70);
    json fromA = ann.Call("leaderboard.load", {{"leaderboard", "leaderboard_online_game"}});
    json fromB = bob.Call("leaderboard.load", {{"leaderboard", "leaderboard_online_game"}});
    ASSERT_EQ(fromA["scores"].size(), 2u);
    for (json* page : {&fromA, &fromB})
        for (json& row : (*page)["scores"]) row.erase("mine");  // that one is the reader's own
    EXPECT_EQ(fromA["scores"], fromB["scores"]);
    EXPECT_EQ(fromA["scores"][0]["player"]["name"], "Bob");
    EXPECT_EQ(ann.Call("achievement.increment", {{"achievement", "achievement_multiplayer_hobby"}, {"steps", 3}})["achievement"]["steps"], 3);
    // Ann again, now on node B: node A's connection is signed out, and her steps carry on.
    Client annOnB(b->port());
    ASSERT_EQ(annOnB.Call("signin", {{"name", "Ann"}, {"password", "secret-pw"}})["ok"], true);
    EXPECT_EQ(ann.Note("signed-out")["reason"], "signed-in-elsewhere");
    EXPECT_EQ(bob.Note("peers.disconnected")["ids"], json::array({connected["participants"][0]["id"]}));
    EXPECT_EQ(annOnB.Call("achievement.increment", {{"achievement", "achievement_multiplayer_hobby"}, {"steps", 2}})["achievement"]["steps"], 5);
}

TEST_F(Cluster, AnInvitationCrossesNodesAndIsAcceptedDeclinedOrWithdrawn) {
    auto a = StartNode(), b = StartNode();
    Client ann(a->port()), bob(b->port());
    ann.SignUp("Ann");
    bob.SignUp("Bob");
    ann.Call("friends.add", {{"name", "Bob"}});
    json friends = ann.Call("friends.list")["friends"];
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0]["online"], true);  // signed in on the other node

    // Accepted: the room connects across the nodes and messages flow.
    json created = ann.Call("room.create", {{"invite", {"Bob"}}});
    ASSERT_EQ(created["ok"], true) << created;
    json invitation = bob.Note("invitation")["invitation"];
    EXPECT_EQ(invitation["inviter"]["name"], "Ann");
    json inbox = bob.Call("invitations.list")["invitations"];
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0]["id"], invitation["id"]);
    ASSERT_EQ(bob.Call("invitation.accept", {{"invitation", invitation["id"]}})["ok"], true);
    EXPECT_EQ(ann.Note("room.connected")["ok"], true);
    EXPECT_EQ(bob.Note("room.connected")["ok"], true);
    Burst(bob, ann, "x", 20);
    EXPECT_EQ(bob.Call("invitation.accept", {{"invitation", invitation["id"]}})["error"], "in-room");
    bob.Call("room.leave");
    ann.Call("room.leave");

    // Declined on B: the room on A fails for Ann.
    ann.Call("room.create", {{"invite", {"Bob"}}});
    json second = bob.Note("invitation")["invitation"];
    ASSERT_EQ(bob.Call("invitation.decline", {{"invitation", second["id"]}})["ok"], true);
    json failed = ann.Note("room.connected");
    EXPECT_EQ(failed["ok"], false);
    EXPECT_EQ(failed["reason"], "declined");
    EXPECT_EQ(bob.Call("invitation.accept", {{"invitation", second["id"]}})["error"], "unknown-invitation");

    // Withdrawn: Ann leaves the gathering room and Bob is told.
    ann.Call("room.create", {{"invite", {"Bob"}}});
    json third = bob.Note("invitation")["invitation"];
    ann.Call("room.leave");
    json removed = bob.Note("invitation.removed");
    EXPECT_EQ(removed["invitation"], third["id"]);
    EXPECT_EQ(removed["reason"], "cancelled");
    EXPECT_TRUE(bob.Call("invitations.list")["invitations"].empty());
}

TEST_F(Cluster, ANodeKilledMidMatchIsToldToThePeerAndItsPlayerSignsInElsewhere) {
    auto survivor = StartNode();
    for (bool killedHosts : {true, false}) {
        SCOPED_TRACE(killedHosts ? "the killed node hosts the room" : "the surviving node hosts the room");
        unsigned short port = 0;
        std::unique_ptr<Daemon> doomed = StartProcessNode(port);
        std::string suffix = killedHosts ? "1" : "2";
        Client ann(port), bob(survivor->port());
        json made = ann.SignUp("Ann" + suffix);
        bob.SignUp("Bob" + suffix);
        ASSERT_EQ((killedHosts ? ann : bob).Call("room.quick")["ok"], true);
        ASSERT_EQ((killedHosts ? bob : ann).Call("room.quick")["ok"], true);
        json connected = bob.Note("room.connected");
        ASSERT_EQ(connected["ok"], true) << connected;
        ASSERT_EQ(ann.Note("room.connected")["ok"], true);
        Burst(ann, bob, "m", 10);
        ASSERT_EQ(ann.Call("leaderboard.submit", {{"leaderboard", "leaderboard_online_game"}, {"score", 42}})["best"], 42);

        doomed->Kill();
        json gone = bob.Note("peers.disconnected", std::chrono::seconds(8));
        ASSERT_TRUE(gone.contains("ids")) << gone;
        std::string annId = connected["participants"][killedHosts ? 0 : 1]["id"];
        EXPECT_EQ(gone["ids"], json::array({annId}));

        // Ann's game signs in again without asking her, on the node still standing.
        Client again(survivor->port());
        json back = again.Call("signin.token", {{"token", made["token"]}});
        ASSERT_EQ(back["ok"], true) << back;
        json mine = again.Call("leaderboard.load", {{"leaderboard", "leaderboard_online_game"}, {"start", "player"}, {"rows", 1}});
        ASSERT_EQ(mine["scores"].size(), 1u);
        EXPECT_EQ(mine["scores"][0]["score"], 42);
        bob.Call("room.leave");
    }
}

}  // namespace
}  // namespace quenlit::server::test
