// Rooms: quick-match pairing, invitations (live, declined, from the inbox), the set-up
// notifications, relaying in order and exactly once, and what the others hear when
// someone leaves or drops.
#include "ServerFixture.h"

namespace quenlit::server::test {
namespace {

class Rooms : public ServerTest {
protected:
    // Connects and signs up in one go, leaving the client signed in. The check is an EXPECT
    // because GoogleTest's ASSERT macros work only in functions that return void; the client is
    // returned even if the sign-up failed.
    std::unique_ptr<Client> Player(const std::string& name) {
        auto c = Connect();
        EXPECT_EQ(c->SignUp(name).value("ok", false), true);
        return c;
    }
};

TEST_F(Rooms, QuickMatchPairsWaitingPlayersFirstComeFirstServed) {
    auto ann = Player("Ann"), bob = Player("Bob"), cid = Player("Cid"), dee = Player("Dee");
    json a = ann->Call("room.quick", {{"variant", 0}});
    json b = bob->Call("room.quick", {{"variant", 0}});
    json c = cid->Call("room.quick", {{"variant", 0}});
    // Checked before the rooms are compared: two error replies would both lack "room" and so look
    // equal.
    ASSERT_EQ(a.value("ok", false), true) << a;
    EXPECT_EQ(b["room"], a["room"]);
    EXPECT_NE(c["room"], a["room"]);

    // The client reads frames only while it waits for something, and it keeps those it was not
    // looking for. A notification sent during an earlier call is therefore still found here.
    json connected = ann->Note("room.connected");
    ASSERT_EQ(connected.value("ok", false), true) << connected;
    EXPECT_EQ(connected["me"], a["me"]);
    ASSERT_EQ(connected["participants"].size(), 2u);
    EXPECT_EQ(connected["participants"][0]["name"], "Ann");  // who waited longest comes first
    EXPECT_EQ(connected["participants"][1]["name"], "Bob");
    EXPECT_EQ(ann->Note("peers.connected")["ids"], json::array({b["me"]["id"]}));
    // Both players must get the same list in the same order, not each with themselves first.
    EXPECT_EQ(bob->Note("room.connected")["participants"], connected["participants"]);

    // The third waits alone until a fourth comes.
    EXPECT_EQ(cid->Note("room.progress")["percent"], 50);
    EXPECT_TRUE(cid->NoNote("room.connected"));
    // Dee names no variant and still joins Cid, who asked for variant 0, so leaving it out means
    // 0.
    EXPECT_EQ(dee->Call("room.quick")["room"], c["room"]);
    EXPECT_EQ(cid->Note("room.connected").value("ok", false), true);
}

TEST_F(Rooms, QuickMatchKeepsVariantsApartAndALeaverStopsWaiting) {
    auto ann = Player("Ann"), bob = Player("Bob"), cid = Player("Cid");
    json a = ann->Call("room.quick", {{"variant", 1}});
    json b = bob->Call("room.quick", {{"variant", 2}});
    EXPECT_NE(a["room"], b["room"]);
    EXPECT_EQ(ann->Call("room.leave")["left"], true);
    EXPECT_EQ(ann->Note("room.left")["room"], a["room"]);
    // Leaving twice is not an error; the reply just says that there was no room to leave.
    EXPECT_EQ(ann->Call("room.leave")["left"], false);
    // Cid asks for Ann's variant after she has left. Were her room still waiting, he would be
    // paired with an absent player and get a room.connected.
    json c = cid->Call("room.quick", {{"variant", 1}});
    EXPECT_NE(c["room"], a["room"]);
    EXPECT_TRUE(cid->NoNote("room.connected"));
}

TEST_F(Rooms, AnInvitationReachesAConnectedFriendAtOnceAndConnectsTheRoomWhenAccepted) {
    auto ann = Player("Ann"), bob = Player("Bob");
    // Only players on the inviter's own friends list can be invited, so the same call fails here
    // and works once Bob has been added.
    EXPECT_EQ(ann->Call("room.create", {{"invite", {"Bob"}}})["error"], "not-a-friend");
    // The lookup ignores case, and the reply gives the name as Bob spelled it.
    ASSERT_EQ(ann->Call("friends.add", {{"name", "bob"}})["friend"]["name"], "Bob");
    json created = ann->Call("room.create", {{"invite", {"Bob"}}});
    ASSERT_EQ(created.value("ok", false), true) << created;
    EXPECT_EQ(ann->Note("room.progress")["percent"], 50);

    json inv = bob->Note("invitation");
    EXPECT_EQ(inv["invitation"]["inviter"]["name"], "Ann");
    // Inviter and invitee are given the same invitation id.
    EXPECT_EQ(inv["invitation"]["id"], created["invitations"][0]["id"]);
    json accepted = bob->Call("invitation.accept", {{"invitation", inv["invitation"]["id"]}});
    ASSERT_EQ(accepted.value("ok", false), true) << accepted;
    // Accepting puts Bob in Ann's room, and as he was the only one invited, the room connects at
    // once.
    EXPECT_EQ(accepted["room"], created["room"]);
    EXPECT_EQ(ann->Note("room.connected").value("ok", false), true);
    json bobSees = bob->Note("room.connected");
    EXPECT_EQ(bobSees["me"], accepted["me"]);
    // The inviter comes first in the list, as the longest-waiting player does in a quick match.
    EXPECT_EQ(bobSees["participants"][0]["name"], "Ann");
    // An answered invitation is gone.
    EXPECT_EQ(bob->Call("invitation.decline", {{"invitation", inv["invitation"]["id"]}})["error"], "unknown-invitation");
}

TEST_F(Rooms, ADeclinedInvitationFailsTheRoomForTheInviter) {
    auto ann = Player("Ann"), bob = Player("Bob");
    ann->Call("friends.add", {{"name", "Bob"}});
    ann->Call("room.create", {{"invite", {"Bob"}}});
    json inv = bob->Note("invitation");
    EXPECT_EQ(bob->Call("invitation.decline", {{"invitation", inv["invitation"]["id"]}}).value("ok", false), true);
    // Failure arrives under the same name as success, room.connected, told apart by "ok" and
    // explained by "reason". Code that waits for a room needs to watch for only one notification.
    json failed = ann->Note("room.connected");
    EXPECT_EQ(failed["ok"], false);
    EXPECT_EQ(failed["reason"], "declined");
    EXPECT_EQ(ann->Call("room.leave")["left"], false);  // already out
}

TEST_F(Rooms, AnOfflineFriendFindsTheInvitationInTheInbox) {
    // The temporary client is destroyed at the end of this statement, so Bob has an account but
    // neither a session nor a connection when Ann invites him.
    Player("Bob")->Call("signout");
    auto ann = Player("Ann");
    ann->Call("friends.add", {{"name", "Bob"}});
    json created = ann->Call("room.create", {{"invite", {"Bob"}}});
    auto bob = Connect();
    bob->Call("signin", {{"name", "Bob"}, {"password", "secret-pw"}});
    json inbox = bob->Call("invitations.list");
    ASSERT_EQ(inbox["invitations"].size(), 1u) << inbox;
    EXPECT_EQ(inbox["invitations"][0]["room"], created["room"]);
    EXPECT_EQ(bob->Call("invitation.accept", {{"invitation", inbox["invitations"][0]["id"]}}).value("ok", false), true);
    EXPECT_EQ(ann->Note("room.connected").value("ok", false), true);
    // Accepting takes the invitation out of the inbox.
    EXPECT_EQ(bob->Call("invitations.list")["invitations"].size(), 0u);
}

// Same helpers as Rooms, but StartServer passes its settings through Configure, so the server is
// built with invitations that live for one second.
class ShortInvitations : public Rooms {
    Settings Configure(Settings s) override {
        s.invitationTtlS = 1;
        return s;
    }
};

TEST_F(ShortInvitations, AnUnansweredInvitationExpires) {
    auto ann = Player("Ann"), bob = Player("Bob");
    ann->Call("friends.add", {{"name", "Bob"}});
    ann->Call("room.create", {{"invite", {"Bob"}}});
    // Taken while the invitation is still live, because its id is needed for the late accept
    // below.
    json inv = bob->Note("invitation");
    // The wait is three times the one-second lifetime, which leaves the server time to notice the
    // expiry. The inviter hears of it as a failed room.connected, the invitee as
    // invitation.removed.
    EXPECT_EQ(ann->Note("room.connected", std::chrono::seconds(3))["reason"], "expired");
    EXPECT_EQ(bob->Note("invitation.removed")["reason"], "expired");
    EXPECT_EQ(bob->Call("invitation.accept", {{"invitation", inv["invitation"]["id"]}})["error"], "unknown-invitation");
}

// Two players in a connected quick room.
class Match : public Rooms {
protected:
    // The base SetUp has to run first, since it starts the server that Player connects to. Ann
    // asks first and waits; Bob completes the room. Both room.connected notifications are taken
    // here, so a test never meets them as leftovers.
    void SetUp() override {
        Rooms::SetUp();
        ann = Player("Ann");
        bob = Player("Bob");
        annId = ann->Call("room.quick")["me"]["id"];
        bobId = bob->Call("room.quick")["me"]["id"];
        ASSERT_EQ(ann->Note("room.connected").value("ok", false), true);
        ASSERT_EQ(bob->Note("room.connected").value("ok", false), true);
    }
    std::unique_ptr<Client> ann, bob;
    // Participant ids, as used in "to" and "from"; they come from the "me" of each player's
    // room.quick reply.
    std::string annId, bobId;
};

// Both sides send 300 messages without waiting for replies, so the two streams overlap in the
// server. Taking them in arrival order then shows any loss, swap or repeat.
TEST_F(Match, ABurstArrivesInOrderExactlyOnceBothWays) {
    const int burst = 300;
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < burst; ++i) {
        std::string n = std::to_string(i);
        ids.push_back(ann->Send("room.send", {{"data", std::string("<m><_i>").append(n).append("</_i></m>")}}));
        // Bob asks for reliable delivery and Ann leaves it open; both streams must arrive as
        // reliable, which makes that the default.
        bob->Send("room.send", {{"data", std::string("b").append(n)}, {"reliable", true}});
    }
    // Returns void so that ASSERT can be used inside; a failed one leaves only this lambda.
    auto inOrder = [&](Client& me, const std::string& prefix) {
        for (int i = 0; i < burst; ++i) {
            json m = me.Note("message");
            // rfind from position 0 tests only how the text starts, which lets Ann's messages go
            // on with their closing tags.
            ASSERT_EQ(m.value("data", "").rfind(prefix + std::to_string(i), 0), 0u) << m;
            ASSERT_EQ(m["reliable"], true);
        }
        // After the 300 expected messages nothing more may come; a message delivered twice would
        // show up here.
        EXPECT_TRUE(me.NoNote("message"));
    };
    inOrder(*bob, "<m><_i>");
    inOrder(*ann, "b");
    // The replies were set aside while the messages were read, so the last one can still be
    // fetched by its id.
    EXPECT_EQ(ann->ReplyTo(ids.back()).value("ok", false), true);
}

TEST_F(Match, MessagesCarryTheSenderAndGoOnlyWhereTheyAreSent) {
    // The text mixes a non-ASCII letter, an entity and a quotation mark. It must arrive unchanged:
    // the server relays it and does not interpret the markup.
    json sent = ann->Call("room.send", {{"data", "<m>é &amp; \"</m>"}, {"reliable", false}, {"to", {bobId}}});
    ASSERT_EQ(sent.value("ok", false), true) << sent;
    json m = bob->Note("message");
    EXPECT_EQ(m["from"], annId);
    EXPECT_EQ(m["data"], "<m>é &amp; \"</m>");
    EXPECT_EQ(m["reliable"], false);
    EXPECT_TRUE(ann->NoNote("message"));  // never back to the sender
    // The sender's own id does not count as a recipient.
    EXPECT_EQ(ann->Call("room.send", {{"data", "x"}, {"to", {annId}}})["error"], "unknown-participant");
}

TEST_F(Match, LeavingOrDroppingIsToldToThePeer) {
    // Closes the socket without leaving the room or closing the WebSocket first, so the server has
    // to find out from the lost connection.
    bob->Drop();
    json left = ann->Note("participant.left");
    EXPECT_EQ(left["participant"]["id"], bobId);
    EXPECT_EQ(ann->Note("peers.disconnected")["ids"], json::array({bobId}));
    EXPECT_EQ(ann->Call("room.send", {{"data", "x"}, {"to", {bobId}}})["error"], "unknown-participant");
    json room = ann->Call("room.get");
    // The room outlives the dropped player with Ann alone in it, and she can still leave it in the
    // normal way.
    EXPECT_EQ(room["participants"].size(), 1u) << room;
    EXPECT_EQ(ann->Call("room.leave")["left"], true);
    EXPECT_EQ(ann->Note("room.left")["room"], room["room"]);
}

}  // namespace
}  // namespace quenlit::server::test
