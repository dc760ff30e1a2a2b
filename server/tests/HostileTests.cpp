// Inputs from clients that are broken or up to something: each gets an error reply, nothing
// changes, and everyone else carries on.
#include "ServerFixture.h"

namespace quenlit::server::test {
namespace {

// Runs the server with small limits so that a test can pass them with short frames and few
// requests. Expected results below depend on these numbers, so changing one means going through
// the cases again.
class Hostile : public ServerTest {
protected:
    Settings Configure(Settings s) override {
        // The gap between the two sizes matters: an echo of 2000 characters fits the envelope but
        // exceeds the data limit, while one of 5000 exceeds the envelope itself.
        s.envelopeBytes = 4096;
        s.dataBytes = 1024;
        s.ratePerS = 50;
        s.rateBurst = 50;
        return s;
    }
    // Uses EXPECT because ASSERT returns without a value and can't be used in a function that
    // returns one; a failed sign-up is recorded and the test goes on.
    std::unique_ptr<Client> Player(const std::string& name) {
        auto c = Connect();
        EXPECT_EQ(c->SignUp(name).value("ok", false), true);
        return c;
    }
};

TEST_F(Hostile, BrokenEnvelopesGetErrorRepliesAndTheConnectionGoesOn) {
    auto c = Player("Ann");
    struct Case {
        std::string frame;
        std::string error;
        // The id the error reply must echo: 7 where the server could read it, 0 where the id is
        // missing, negative, fractional or 2^53, or where the frame is refused before its id is
        // taken.
        std::uint64_t re;
    };
    const Case cases[] = {
        {"not json", "malformed", 0},
        {"[1,2]", "malformed", 0},
        {R"({"op":"friends.list"})", "malformed", 0},
        {R"({"id":-1,"op":"friends.list"})", "malformed", 0},
        {R"({"id":1.5,"op":"friends.list"})", "malformed", 0},
        {R"({"id":9007199254740992,"op":"friends.list"})", "malformed", 0},
        {R"({"id":7})", "malformed", 7},
        {R"({"id":7,"op":"no.such"})", "unknown-op", 7},
        {R"({"id":7,"op":"friends.add","name":5})", "malformed", 7},
        {R"({"id":7,"op":"room.send","data":"x","to":"r1.1"})", "malformed", 7},
        {R"({"id":7,"op":"leaderboard.submit","leaderboard":"leaderboard_online_game","score":1e300})", "malformed", 7},
        {R"({"id":7,"op":"leaderboard.submit","leaderboard":"leaderboard_online_game","score":18446744073709551615})", "malformed", 7},
        {R"({"id":7,"op":"echo","data":")" + std::string(2000, 'x') + R"("})", "too-large", 7},
        {R"({"id":7,"op":"echo","data":")" + std::string(5000, 'x') + R"("})", "too-large", 0},
    };
    // All the frames go down one connection, so each case also shows that the one before left it
    // usable.
    for (const Case& k : cases) {
        c->Raw(k.frame);
        // Takes whichever reply comes next, since those with re 0 can't be looked up by request
        // id.
        json r = c->AnyReply();
        EXPECT_EQ(r["error"], k.error) << k.frame.substr(0, 80);
        EXPECT_EQ(r["re"], k.re) << k.frame.substr(0, 80);
    }
    // Both refused scores, 1e300 and 2^64-1, must have left no row behind.
    EXPECT_EQ(c->Call("leaderboard.load", {{"leaderboard", "leaderboard_online_game"}})["total"], 0);
    EXPECT_EQ(c->Call("echo", {{"data", "still here"}})["data"], "still here");
}

TEST_F(Hostile, AConnectionActsOnlyForItsAccountAndInItsRoom) {
    auto stranger = Connect();
    // Most of these calls lack the fields their op needs, so the expected error also fixes the
    // order: sign-in is checked before the arguments.
    for (const char* op : {"friends.add", "room.quick", "room.send", "leaderboard.submit", "achievement.increment"})
        EXPECT_EQ(stranger->Call(op, {{"name", "Ann"}})["error"], "not-signed-in") << op;

    auto ann = Player("Ann"), bob = Player("Bob"), eve = Player("Eve"), cid = Player("Cid");
    ann->Call("room.quick");
    bob->Call("room.quick");
    ASSERT_EQ(bob->Note("room.connected").value("ok", false), true);
    std::string annId = ann->Note("room.connected")["me"]["id"];

    // Eve is in no room, then in a room of her own: Ann's room stays out of reach.
    EXPECT_EQ(eve->Call("room.send", {{"data", "x"}})["error"], "not-in-room");
    // Ann and Bob are already matched, so Eve is paired with Cid in a second room.
    eve->Call("room.quick");
    cid->Call("room.quick");
    ASSERT_EQ(eve->Note("room.connected").value("ok", false), true);
    EXPECT_EQ(eve->Call("room.send", {{"data", "x"}, {"to", {annId}}})["error"], "unknown-participant");
    EXPECT_EQ(eve->Call("signin", {{"name", "Ann"}, {"password", "wrong-pw"}})["error"], "already-signed-in");

    // An invitation for Bob is Bob's alone.
    ann->Call("room.leave");
    ann->Call("friends.add", {{"name", "Bob"}});
    bob->Call("room.leave");
    ann->Call("room.create", {{"invite", {"Bob"}}});
    std::string invitation = bob->Note("invitation")["invitation"]["id"];
    // Eve must be out of her room first, or accepting could fail with in-room and prove nothing
    // about whose invitation it is.
    EXPECT_EQ(eve->Call("room.leave")["left"], true);
    EXPECT_EQ(eve->Call("invitation.accept", {{"invitation", invitation}})["error"], "unknown-invitation");
    EXPECT_EQ(eve->Call("invitation.decline", {{"invitation", invitation}})["error"], "unknown-invitation");
    // Bob accepts after Eve's attempts, which shows that her decline did not use up the
    // invitation.
    EXPECT_EQ(bob->Call("invitation.accept", {{"invitation", invitation}}).value("ok", false), true);
    EXPECT_TRUE(eve->NoNote("message"));
}

TEST_F(Hostile, AFloodIsRefusedThenCutOffWhileAnotherRoomPlaysOn) {
    auto ann = Player("Ann"), bob = Player("Bob"), flood = Player("Flood"), mate = Player("Mate");
    ann->Call("room.quick");
    bob->Call("room.quick");
    flood->Call("room.quick");
    mate->Call("room.quick");
    ASSERT_EQ(bob->Note("room.connected").value("ok", false), true);
    ASSERT_EQ(mate->Note("room.connected").value("ok", false), true);

    int limited = 0;
    // Sends without reading replies, far beyond the burst of 50, and stops early once the
    // connection is seen to be closed.
    for (int i = 0; i < 2000 && !flood->dead(); ++i) flood->Send("room.send", {{"data", "spam"}});
    // Drains what was queued until no frame comes, either because two seconds pass or because the
    // connection has ended.
    for (std::optional<json> f; (f = flood->NextFrame(std::chrono::seconds(2)));)
        if (f->value("error", "") == "rate-limited") ++limited;
    EXPECT_GT(limited, 100);
    EXPECT_TRUE(flood->dead());
    // 1008 is WebSocket's close code for a policy violation.
    EXPECT_EQ(flood->closeReason(), 1008);
    EXPECT_EQ(mate->Note("peers.disconnected")["note"], "peers.disconnected");

    // Twenty moves stay within Ann's own burst of 50, so a refusal here would mean the flood had
    // eaten into her allowance.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(ann->Call("room.send", {{"data", std::to_string(i)}}).value("ok", false), true);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(bob->Note("message")["data"], std::to_string(i));
}

TEST_F(Hostile, FramesThatBreakWebSocketItselfCloseThatConnectionAlone) {
    auto other = Player("Bob");
    struct Case {
        std::string frame;  // empty: only the head of a frame far over the limit
        int closeCode;
    };
    const Case cases[] = {
        {"", 1009},
        {"{\"id\":7,\"op\":\"echo\",\"data\":\"\xC3\x28\"}", 1007},  // text that is not UTF-8
    };
    for (const Case& k : cases) {
        // The close code makes each name unique, and each case needs a new connection because it
        // ends the one it uses.
        auto c = Player("Ann" + std::to_string(k.closeCode));
        if (k.frame.empty()) {
            // Announces 2 << 20 = 2097152 bytes but sends no payload, so the server has to refuse
            // on the declared length alone.
            c->RawFrameHead(2 << 20);
        } else {
            c->Raw(k.frame);
        }
        // Unlike a bad envelope, these get no error reply: the next thing the client sees is the
        // close.
        EXPECT_FALSE(c->NextFrame().has_value());
        EXPECT_EQ(c->closeReason(), k.closeCode);
    }
    EXPECT_EQ(other->Call("echo", {{"data", "fine"}})["data"], "fine");
}

}  // namespace
}  // namespace quenlit::server::test
