// Several server nodes on one PostgreSQL and one Redis, as a cluster runs: players on
// different nodes quick-match and play a whole match with every message in order exactly
// once, an invitation crosses nodes, leaderboards and achievements read the same whichever
// node wrote them, and a node killed with -9 mid-match is told to its players' peers while
// its own players sign in silently on another node and find everything acknowledged kept; a
// dead node leaves the node list, and a link to Redis broken mid-match loses nothing while it
// is mended within the presence time, and past that (or when Redis loses what it held) ends
// the match on both sides.
#include <cstdlib>
#include <set>

#include "ClusterFixture.h"
#include "RedisBus.h"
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
    std::unique_ptr<ChildProcess> StartProcessNode(unsigned short& port) {
        port = FreePort();
        ::setenv("PGPASSFILE", PgCluster::Shared().PasswordFile(mData.path()).c_str(), 1);
        std::string store = mStore;
        store.replace(store.find("quenlit:") + 7, store.find('@') - store.find("quenlit:") - 7, "");  // the password stays in the file
        auto node = std::make_unique<ChildProcess>(
            std::vector<std::string>{QUENLIT_SERVER_BINARY, "--config", QUENLIT_SERVER_CONFIG, "--listen", "127.0.0.1:" + std::to_string(port),
                                     "--data", mData.path(), "--store", store, "--set", "bus=" + RedisServer::Shared().url(), "--set",
                                     "pwhash=min", "--set", "log=off", "--set", "presence_ttl_s=1", "--set", "threads=2"},
            ChildProcess::Options{mData.path() + "/node.log", true, "", SIGTERM});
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

// Sends `count` reliable moves from `from` without waiting for them.
std::vector<std::uint64_t> SendMoves(Client& from, const std::string& tag, int count) {
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < count; ++i) ids.push_back(from.Send("room.send", {{"data", "<m>" + tag + std::to_string(i) + "</m>"}}));
    return ids;
}
// Checks the moves were taken and `to` gets them all, in order, once.
void ExpectMoves(Client& from, const std::vector<std::uint64_t>& ids, Client& to, const std::string& tag) {
    for (std::uint64_t id : ids) ASSERT_EQ(from.ReplyTo(id).value("ok", false), true);
    for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(to.Note("message")["data"], "<m>" + tag + std::to_string(i) + "</m>") << i;
    EXPECT_TRUE(to.NoNote("message"));
}
void Burst(Client& from, Client& to, const std::string& tag, int count) { ExpectMoves(from, SendMoves(from, tag, count), to, tag); }
// `first` waits for a quick match (the room is on its node), `second` takes it; the room as
// both see it once connected.
json QuickPair(Client& first, Client& second) {
    EXPECT_EQ(first.Call("room.quick")["ok"], true);
    EXPECT_EQ(second.Call("room.quick")["ok"], true);
    json connected = second.Note("room.connected");
    EXPECT_EQ(connected["ok"], true) << connected;
    EXPECT_EQ(first.Note("room.connected")["ok"], true);
    return connected;
}

// Whether `who` sees its friend `name` online, once it does (or stops doing so) within a few seconds.
bool SeesOnline(Client& who, const std::string& name, bool expected) {
    bool online = !expected;
    for (int i = 0; i < 80 && online != expected; ++i) {
        if (i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        json list = who.Call("friends.list");
        for (const json& f : list["friends"])
            if (f["name"] == name) online = f["online"];
    }
    return online;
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

TEST_F(Cluster, ANodeKilledMidMatchIsToldToThePeerAndItsPlayerSignsInElsewhereAndIsStruckOff) {
    auto survivor = StartNode();
    RedisConnection redis("127.0.0.1", RedisServer::Shared().port());
    auto listed = [&redis] {
        std::set<std::string> nodes;
        for (const RedisReply& n : redis.Command({"ZRANGE", "quenlit:node-beats", "0", "-1"}).elements) nodes.insert(n.text);
        return nodes;
    };
    const std::set<std::string> survivorOnly = listed();
    ASSERT_EQ(survivorOnly.size(), 1u);
    std::set<std::string> killed;
    for (bool killedHosts : {true, false}) {
        SCOPED_TRACE(killedHosts ? "the killed node hosts the room" : "the surviving node hosts the room");
        unsigned short port = 0;
        std::unique_ptr<ChildProcess> doomed = StartProcessNode(port);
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
        ASSERT_EQ(bob.Call("friends.add", {{"name", "Ann" + suffix}})["ok"], true);
        EXPECT_TRUE(SeesOnline(bob, "Ann" + suffix, true));

        for (const std::string& n : listed())
            if (!survivorOnly.count(n)) killed.insert(n);
        doomed->Kill();
        json gone = bob.Note("peers.disconnected", std::chrono::seconds(8));
        ASSERT_TRUE(gone.contains("ids")) << gone;
        std::string annId = connected["participants"][killedHosts ? 0 : 1]["id"];
        EXPECT_EQ(gone["ids"], json::array({annId}));
        // Her presence went with her node's.
        EXPECT_FALSE(SeesOnline(bob, "Ann" + suffix, false));

        // Ann's game signs in again without asking her, on the node still standing.
        Client again(survivor->port());
        json back = again.Call("signin.token", {{"token", made["token"]}});
        ASSERT_EQ(back["ok"], true) << back;
        json mine = again.Call("leaderboard.load", {{"leaderboard", "leaderboard_online_game"}, {"start", "player"}, {"rows", 1}});
        ASSERT_EQ(mine["scores"].size(), 1u);
        EXPECT_EQ(mine["scores"][0]["score"], 42);
        bob.Call("room.leave");
    }
    // Silent for long, the dead are dropped from the node list, and their inboxes with them.
    ASSERT_EQ(killed.size(), 2u);
    for (int i = 0; i < 100 && listed() != survivorOnly; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(listed(), survivorOnly);
    for (const std::string& n : killed) EXPECT_EQ(redis.Command({"EXISTS", "quenlit:to:" + n}).integer, 0) << n;
}

TEST_F(Cluster, ALinkToRedisBrokenMidMatchLosesNothingIfMendedInTimeElseBothSidesAreTold) {
    TcpProxy link(RedisServer::Shared().port());
    Settings cut = NodeSettings(), whole = NodeSettings();
    cut.bus = link.url();
    cut.presenceTtlS = whole.presenceTtlS = 2;
    Server a(cut), b(whole);
    ASSERT_EQ(a.Start(), "");
    ASSERT_EQ(b.Start(), "");
    Client ann(a.port()), bob(b.port());
    ann.SignUp("Ann");
    bob.SignUp("Bob");
    // The room is on A: Ann's moves leave A through the broken link, Bob's come in through it.
    json connected = QuickPair(ann, bob);
    ASSERT_EQ(connected["participants"].size(), 2u);
    Burst(ann, bob, "x", 5);

    link.Cut();
    std::vector<std::uint64_t> fromAnn = SendMoves(ann, "a", 30), fromBob = SendMoves(bob, "b", 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    link.Mend();
    ExpectMoves(ann, fromAnn, bob, "a");
    ExpectMoves(bob, fromBob, ann, "b");
    EXPECT_TRUE(ann.NoNote("peers.disconnected"));
    EXPECT_TRUE(bob.NoNote("peers.disconnected"));

    // Broken for longer: each node tells its own player, A without reaching Redis at all.
    link.Cut();
    EXPECT_EQ(bob.Note("peers.disconnected", std::chrono::seconds(8))["ids"], json::array({connected["participants"][0]["id"]}));
    EXPECT_EQ(ann.Note("peers.disconnected", std::chrono::seconds(8))["ids"], json::array({connected["participants"][1]["id"]}));
    link.Mend();

    // Mended, A matches across nodes again.
    ann.Call("room.leave");
    bob.Call("room.leave");
    json again = QuickPair(bob, ann);
    ASSERT_EQ(again["participants"].size(), 2u);
    Burst(ann, bob, "y", 10);
    Burst(bob, ann, "z", 10);

    // Moves Redis lost while A was away (as when Redis restarts empty) are not skipped over:
    // A lets go of Bob when the next one shows the gap, and has B let go of Ann.
    std::string nodeA = json::parse(Http(a.port(), "GET", "/healthz").body)["node"];
    link.Cut();
    for (std::uint64_t id : SendMoves(bob, "lost", 5)) ASSERT_EQ(bob.ReplyTo(id)["ok"], true);
    RedisConnection redis("127.0.0.1", RedisServer::Shared().port());
    auto landed = [&] {
        RedisReply last = redis.Command({"XREVRANGE", "quenlit:to:" + nodeA, "+", "-", "COUNT", "1"});
        return !last.elements.empty() && last.elements[0].elements[1].elements[1].text.find("lost4") != std::string::npos;
    };
    for (int i = 0; i < 100 && !landed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(redis.Command({"DEL", "quenlit:to:" + nodeA}).integer, 1);
    link.Mend();
    ASSERT_EQ(bob.Call("room.send", {{"data", "<m>after</m>"}})["ok"], true);
    EXPECT_EQ(ann.Note("peers.disconnected")["ids"], json::array({again["participants"][0]["id"]}));
    EXPECT_EQ(bob.Note("peers.disconnected")["ids"], json::array({again["participants"][1]["id"]}));
    EXPECT_TRUE(ann.NoNote("message"));
}

TEST_F(Cluster, RedisForgettingEverythingMidMatchEndsItOnBothSidesAndNoIdIsHandedOutTwice) {
    auto a = StartNode(), b = StartNode();
    Client ann(a->port()), bob(b->port());
    ann.SignUp("Ann");
    bob.SignUp("Bob");
    json connected = QuickPair(ann, bob);
    ASSERT_EQ(connected["participants"].size(), 2u);
    RedisBus before("127.0.0.1", RedisServer::Shared().port(), 1);
    std::uint64_t roomId = before.NextId("room");

    ASSERT_EQ(bob.Call("friends.add", {{"name", "Ann"}})["ok"], true);
    EXPECT_TRUE(SeesOnline(bob, "Ann", true));
    RedisConnection redis("127.0.0.1", RedisServer::Shared().port());
    ASSERT_FALSE(redis.Command({"FLUSHALL"}).failed());
    EXPECT_EQ(ann.Note("peers.disconnected")["ids"], json::array({connected["participants"][1]["id"]}));
    EXPECT_EQ(bob.Note("peers.disconnected")["ids"], json::array({connected["participants"][0]["id"]}));
    // Ann's node finds Redis emptied and writes its players' presence again.
    EXPECT_TRUE(SeesOnline(bob, "Ann", true));
    RedisBus after("127.0.0.1", RedisServer::Shared().port(), 1);
    for (unsigned short port : {a->port(), b->port()})
        EXPECT_NE(after.node(), json::parse(Http(port, "GET", "/healthz").body)["node"]);
    EXPECT_NE(after.node(), before.node());
    EXPECT_GT(after.NextId("room"), roomId);

    ann.Call("room.leave");
    bob.Call("room.leave");
    ASSERT_EQ(QuickPair(bob, ann)["participants"].size(), 2u);
    Burst(ann, bob, "m", 10);
}

}  // namespace
}  // namespace quenlit::server::test
