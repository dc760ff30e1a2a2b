/*
 * Plays the peers of a simulated device by hand: a test hands raw wire texts to Receive, lets
 * frames or seconds pass, and compares what went out, which board sides were drawn and which
 * errors were logged. Incoming texts wait in an inbox until a frame handles them, so checks on
 * their effect follow Frames or Seconds. A mark taken beforehand limits those lists to what
 * happened after it. Much of the behaviour turns on one rule: the next queued message leaves when
 * the current one is confirmed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GameController.h"
#include "core/Side.h"
#include "engine/RichText.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "support/LayerDevice.h"

namespace quenlit::test {
namespace {

using Role = Multiplayer::CommunicationRole;
using Sent = LayerDevice::Sent;
using Status = MultiplayerParticipant::Status;

const std::string HOST = "AA:AA:AA:AA:AA:AA";
const std::string ME = "CC:CC:CC:CC:CC:CC";
const std::string A = "11:11:11:11:11:11";
const std::string B = "22:22:22:22:22:22";
const std::string C = "33:33:33:33:33:33";
const std::string STRANGER = "99:99:99:99:99:99";

const std::string CLIENT_WAITING = "There is a connection problem.\nWaiting for response...";

// Wire texts, written out as a peer would send them.
std::string Confirm(int id, const std::string& to) {
    // The last element names the author of the message being confirmed, not the device the text is
    // handed to: Confirm(1, ME) settles this client's own message 1, while Confirm(1, A) arriving
    // at a host settles its relay of A's message 1. Here the type stands before the id, the
    // reverse of the other texts, and whole-text comparisons depend on that order.
    return "<m><_t>0</_t><_i>" + std::to_string(id) + "</_i><_mt>" + to + "</_mt></m>";
}
// An empty author leaves the author element out, which is how a host writes its own messages;
// clients and relayed texts carry it.
std::string SideClick(int id, int side, const std::string& from = "") {
    std::string mf = from.empty() ? "" : "<_mf>" + from + "</_mf>";
    return "<m><_i>" + std::to_string(id) + "</_i><_t>34</_t>" + mf + "<sdi>" + std::to_string(side) + "</sdi></m>";
}
// As the tests show, the receiver takes pci as the sender's colour index, plmi as the last id it
// has counted from that sender, and ypi as its own address. The id is 0, so a hello stands outside
// the counted order.
std::string Hello(const std::string& from, const std::string& name, const std::string& pci, const std::string& plmi,
                  const std::string& ypi, bool withFrom) {
    return "<m><_i>0</_i><_t>1</_t>" + (withFrom ? "<_mf>" + from + "</_mf>" : std::string()) + "<pi>" + from + "</pi><pn>" + name +
           "</pn><pci>" + pci + "</pci><plmi>" + plmi + "</plmi><ypi>" + ypi + "</ypi><_mt>" + ypi + "</_mt></m>";
}

// A client whose own id is checked, connected to the host.
struct Client : LayerDevice {
    // The argument is the last id already counted from the host: Client(7) handles 8 next and
    // holds 9 back.
    explicit Client(int hostLastId = 0) : LayerDevice(Role::Client, ME) { AddPeer(HOST, "Host", hostLastId); }
};

// A host with the given clients, all connected and known.
struct Server : LayerDevice {
    // Peers are added in the given order, and that order shows again in joined addressee lists
    // such as A,B and in the names of the dialog.
    Server(std::vector<std::pair<std::string, std::string>> clients, bool idChecked = true) : LayerDevice(Role::Server, HOST, idChecked) {
        for (auto& [id, name] : clients) AddPeer(id, name);
    }
};

TEST(MultiplayerCommunicationTest, SecondMessageWaitsForTheFirstConfirmationAndTakesTheNextId) {
    Client d;
    d.mc->SendMessageToAll(34, {{"sdi", "12"}});
    d.mc->SendMessageToAll(34, {{"sdi", "13"}});
    d.Frames(10);
    EXPECT_EQ(d.Sends(), (std::vector<Sent>{{"all", "<m><_i>1</_i><_t>34</_t><_mf>CC:CC:CC:CC:CC:CC</_mf><sdi>12</sdi></m>"}}));
    EXPECT_EQ(d.mc->sendQueue().size(), 1u);

    std::size_t mark = d.Mark();
    d.Receive(HOST, Confirm(1, ME));
    d.Frames(1);
    EXPECT_EQ(d.Sends(mark), (std::vector<Sent>{{"all", "<m><_i>2</_i><_t>34</_t><_mf>CC:CC:CC:CC:CC:CC</_mf><sdi>13</sdi></m>"}}));

    // A message to one carries no counted id and names its addressee last.
    d.Receive(HOST, Confirm(2, ME));
    d.Frames(1);
    mark = d.Mark();
    // Nothing is waiting any more, so this leaves within the call, before a frame runs. The
    // counter stays at 2 because id 0 uses up no number.
    d.mc->SendMessage(HOST, 10, {{"pi", ME}, {"pn", "Me"}});
    EXPECT_EQ(d.Sends(mark), (std::vector<Sent>{{HOST, "<m><_i>0</_i><_t>10</_t><_mf>CC:CC:CC:CC:CC:CC</_mf><pi>CC:CC:CC:CC:CC:CC</pi>"
                                                        "<pn>Me</pn><_mt>AA:AA:AA:AA:AA:AA</_mt></m>"}}));
    EXPECT_EQ(d.mc->lastMessageId(), 2u);

    d.mc->Clear();
    EXPECT_EQ(d.mc->lastMessageId(), 0u);
    EXPECT_TRUE(d.mc->sendQueue().empty());
}

TEST(MultiplayerCommunicationTest, UnconfirmedMessageIsRepeatedEveryThreeSecondsUnderTheDialogUntilConfirmed) {
    Client d;
    const std::string first = SideClick(1, 12, ME), second = SideClick(2, 13, ME);
    d.mc->SendMessageToAll(34, {{"sdi", "12"}});
    d.mc->SendMessageToAll(34, {{"sdi", "13"}});
    std::size_t mark = d.Mark();

    // 2.9 seconds stay under the three-second limit, 0.2 more cross it, and another 3.0 bring the
    // second repeat at 6.1. The first sending went to "all"; repeats are addressed to those still
    // missing, here the host.
    d.Seconds(2.9);
    EXPECT_TRUE(d.Sends(mark).empty());
    EXPECT_EQ(d.DialogText(), std::nullopt);

    d.Seconds(0.2);
    EXPECT_EQ(d.Sends(mark), (std::vector<Sent>{{HOST, first}}));
    EXPECT_EQ(d.DialogText(), CLIENT_WAITING);

    d.Seconds(3.0);
    EXPECT_EQ(d.Sends(mark), (std::vector<Sent>{{HOST, first}, {HOST, first}}));

    mark = d.Mark();
    d.Receive(HOST, Confirm(1, ME));
    d.Frames(1);
    EXPECT_EQ(d.DialogText(), std::nullopt);
    EXPECT_EQ(d.Sends(mark), (std::vector<Sent>{{"all", second}}));
}

TEST(MultiplayerCommunicationTest, LateSecondConfirmationDoesNotConfirmTheNextMessage) {
    Client d;
    d.mc->SendMessageToAll(34, {{"sdi", "12"}});
    d.mc->SendMessageToAll(34, {{"sdi", "13"}});
    d.Seconds(3.2);  // the first goes out twice; both copies get confirmed
    d.Receive(HOST, Confirm(1, ME));
    // The first copy releases message 2; this one, carrying id 1, must not settle it. The repeat
    // of message 2 after 3.2 seconds proves that it still waits.
    d.Receive(HOST, Confirm(1, ME));
    d.Frames(2);
    EXPECT_FALSE(d.mc->lastMessageConfirmed());

    std::size_t mark = d.Mark();
    d.Seconds(3.2);
    EXPECT_EQ(d.Sends(mark), (std::vector<Sent>{{HOST, SideClick(2, 13, ME)}}));
}

TEST(MultiplayerCommunicationTest, ServerDialogNamesTheClientsItWaitsForInListOrder) {
    struct Case {
        const char* what;
        std::string bobName;
        std::vector<std::string> confirmed;
        std::string shownNames;  // the bold part as it reads on screen
        std::string repeatTo;
    };
    const Case cases[] = {
        {"one confirmed", "Bob", {A}, "Bob", B},
        {"none confirmed", "Bob", {}, "Alice, Bob", A + "," + B},
        {"a name with markup stays text", "</b><size=99>Bob", {}, "Alice, </b><size=99>Bob", A + "," + B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Server d({{A, "Alice"}, {B, c.bobName}});
        d.mc->SendMessageToAll(16, {{"chm", "hi"}});
        const std::string text = "<m><_i>1</_i><_t>16</_t><chm>hi</chm></m>";
        // The confirmations are handled during the wait below, before the time-out, so only the
        // clients not heard from are named and written to again.
        for (const std::string& id : c.confirmed) d.Receive(id, Confirm(1, HOST));
        std::size_t mark = d.Mark();
        d.Seconds(3.2);

        std::optional<std::string> dialog = d.DialogText();
        ASSERT_TRUE(dialog);
        // The dialog is parsed as the screen would show it: a name whose markup took effect would
        // close the bold run early or produce a run of size 99 instead of the base 10.
        std::vector<engine::TextRun> runs = engine::ParseRichText(*dialog, 10, false, true);
        std::string bold, plain;
        for (const engine::TextRun& r : runs) {
            EXPECT_EQ(r.size, 10);
            (r.bold ? bold : plain) += r.text;
        }
        // This three-byte sequence is dropped from the bold text before comparing, so names match
        // whether or not the dialog carries it between the visible characters. The search starts
        // over after each removal and ends when none is left.
        for (std::size_t at; (at = bold.find("\xE2\x81\xA0")) != std::string::npos;) bold.erase(at, 3);
        EXPECT_EQ(bold, c.shownNames);
        EXPECT_EQ(plain, "There is a connection problem with .Waiting for response...");
        if (c.bobName == "Bob") {
            EXPECT_EQ(*dialog, "There is a connection problem with <b>" + c.shownNames + "</b>.\nWaiting for response...");
        }
        EXPECT_EQ(d.Sends(mark), (std::vector<Sent>{{c.repeatTo, text}}));

        for (const std::string& id : {A, B})
            if (std::find(c.confirmed.begin(), c.confirmed.end(), id) == c.confirmed.end()) d.Receive(id, Confirm(1, HOST));
        d.Frames(2);
        EXPECT_EQ(d.DialogText(), std::nullopt);
        EXPECT_TRUE(d.mc->lastMessageConfirmed());
    }
}

TEST(MultiplayerCommunicationTest, MessagesAreConfirmedHandledInOrderAndOnlyOnce) {
    Client d(7);
    d.StartBoard();
    std::size_t mark = d.Mark();

    // Id 8 is still missing, so 9 is confirmed at once but kept in the received queue. When 8
    // comes, both are handled within one frame, in the order 8, 9.
    d.Receive(HOST, SideClick(9, 5));
    d.Frames(1);
    EXPECT_EQ(d.Sends(mark), (std::vector<Sent>{{HOST, Confirm(9, HOST)}}));
    EXPECT_TRUE(d.DrawnSides(mark).empty());
    EXPECT_EQ(d.mc->receivedQueue().size(), 1u);

    d.Receive(HOST, SideClick(8, 4));
    d.Frames(1);
    EXPECT_EQ(d.DrawnSides(mark), (std::vector<int>{4, 5}));
    EXPECT_EQ(d.Peer(HOST)->lastMessageId, 9);
    EXPECT_TRUE(d.mc->receivedQueue().empty());

    // A repeat of the last one, and a late copy of an older one: confirmed again, not handled,
    // and the counter does not go back.
    std::size_t again = d.Mark();
    d.Receive(HOST, SideClick(9, 5));
    d.Receive(HOST, SideClick(8, 4));
    d.Frames(2);
    EXPECT_EQ(d.Sends(again), (std::vector<Sent>{{HOST, Confirm(9, HOST)}, {HOST, Confirm(8, HOST)}}));
    EXPECT_EQ(d.Peer(HOST)->lastMessageId, 9);

    d.Receive(HOST, SideClick(10, 6));
    d.Frames(1);
    EXPECT_EQ(d.DrawnSides(mark), (std::vector<int>{4, 5, 6}));
    EXPECT_TRUE(d.ErrorCodes().empty());
}

TEST(MultiplayerCommunicationTest, ParticipantConnectedAheadIsHandledAtOnceAndMessagesForOthersOnlyUseUpTheirId) {
    Client d(7);
    d.StartBoard();
    std::size_t mark = d.Mark();

    // This type does not wait for the missing 8: the newcomer is added and the host's counter
    // jumps from 7 to 9, making 10 the next expected id. Cleo's own counter starts from the 4 in
    // the text.
    d.Receive(HOST, "<m><_i>9</_i><_t>5</_t><pi>33:33:33:33:33:33</pi><pn>Cleo</pn><plmi>4</plmi></m>");
    d.Frames(1);
    ASSERT_NE(d.Peer(C), nullptr);
    EXPECT_EQ(d.Peer(C)->lastMessageId, 4);
    EXPECT_EQ(d.Peer(HOST)->lastMessageId, 9);

    // 11 waits for 10; 10 is addressed to Cleo, so it is only counted, and then 11 goes.
    d.Receive(HOST, SideClick(11, 2));
    d.Receive(HOST, "<m><_i>10</_i><_t>34</_t><sdi>1</sdi><_mt>33:33:33:33:33:33</_mt></m>");
    d.Frames(2);
    EXPECT_EQ(d.DrawnSides(mark), (std::vector<int>{2}));
    EXPECT_EQ(d.Peer(HOST)->lastMessageId, 11);
    // Confirmations follow arrival, hence 11 before 10, while handling follows the ids.
    EXPECT_EQ(d.Sends(mark), (std::vector<Sent>{{HOST, Confirm(9, HOST)}, {HOST, Confirm(11, HOST)}, {HOST, Confirm(10, HOST)}}));
}

TEST(MultiplayerCommunicationTest, ServerRelaysAClientMessageAndConfirmsItOnlyWhenEveryOtherClientHas) {
    Server d({{A, "Alice"}, {B, "Bob"}, {C, "Cleo"}});
    d.StartBoard();
    std::size_t mark = d.Mark();

    // The relay passes Alice's text on unchanged, with her id and author, to Bob and Cleo. The
    // host draws the side at once; what is put off is the confirmation to Alice.
    d.Receive(A, SideClick(1, 3, A));
    d.Frames(1);
    EXPECT_EQ(d.Sends(mark), (std::vector<Sent>{{B + "," + C, SideClick(1, 3, A)}}));
    EXPECT_EQ(d.DrawnSides(mark), (std::vector<int>{3}));

    std::size_t held = d.Mark();
    // One relay runs at a time: Alice's second message goes to the server queue, and Bob's
    // confirmation alone sends nothing, since Cleo's is still missing.
    d.Receive(A, SideClick(2, 4, A));
    d.Receive(B, Confirm(1, A));
    d.Frames(2);
    EXPECT_TRUE(d.Sends(held).empty());
    EXPECT_EQ(d.mc->serverQueue().size(), 1u);

    d.Receive(C, Confirm(1, A));
    d.Frames(1);
    EXPECT_EQ(d.Sends(held), (std::vector<Sent>{{A, Confirm(1, A)}}));
    EXPECT_TRUE(d.mc->serverForwardConfirmed());

    // The held message comes back through the inbox (not as a second receipt) and is relayed.
    std::size_t next = d.Mark();
    d.Frames(1);
    EXPECT_EQ(d.Sends(next), (std::vector<Sent>{{B + "," + C, SideClick(2, 4, A)}}));
    EXPECT_EQ(d.DrawnSides(mark), (std::vector<int>{3, 4}));
    // Two sides and two confirmations make four receipts; the held message passing through the
    // inbox again adds none.
    EXPECT_EQ(d.Events("recv", mark).size(), 4u);
}

// A relay repeated while its first confirmation was on the way is confirmed twice; the
// late copy may land when nothing waits or during the next relay. Neither ends the match.
TEST(MultiplayerCommunicationTest, LateConfirmationsOfSettledRelaysAreIgnoredNotFatal) {
    Server d({{A, "Alice"}, {B, "Bob"}, {C, "Cleo"}});
    d.StartBoard();
    d.Receive(A, SideClick(1, 3, A));
    d.Frames(1);
    d.Receive(B, Confirm(1, A));
    d.Receive(C, Confirm(1, A));
    d.Frames(2);
    ASSERT_TRUE(d.mc->serverForwardConfirmed());
    std::size_t mark = d.Mark();

    d.Receive(C, Confirm(1, A));  // nothing waits
    d.Frames(1);
    d.Receive(B, SideClick(1, 5, B));  // Bob's side is relayed to Alice and Cleo
    d.Frames(1);
    ASSERT_TRUE(d.mc->isServerForward());
    // Ids are counted per author, so Alice's settled message and Bob's running one are both number
    // 1. The addressee tells them apart: this names Alice, so it must neither end Bob's relay nor
    // count as an error.
    d.Receive(C, Confirm(1, A));     // during Bob's relay: Alice's, settled long ago
    d.Receive(A, Confirm(0, HOST));  // one of mine, settled too
    d.Frames(2);
    EXPECT_TRUE(d.ErrorCodes(mark).empty());
    EXPECT_EQ(d.mp->connectedParticipantsCount(), 3);
    EXPECT_TRUE(d.mc->isServerForward());  // still waiting for Bob's relay

    // A confirmation for someone nobody knows is still a fault.
    d.Receive(C, Confirm(1, "EE:EE:EE:EE:EE:EE"));
    d.Frames(1);
    EXPECT_EQ(d.ErrorCodes(mark), (std::vector<std::string>{"MessageConfirmation-server-forward-wrong-participantId"}));
}

TEST(MultiplayerCommunicationTest, ClientMessagesHeldBehindARelayDoNotOutliveTheMatch) {
    Server d({{A, "Alice"}, {B, "Bob"}});
    d.Receive(A, SideClick(1, 3, A));
    // Held behind the unconfirmed relay of message 1. Leaving must empty the queue and reset the
    // relay flag, or the held text and the waiting state would carry over into a later match.
    d.Receive(A, SideClick(2, 4, A));
    d.Frames(2);
    ASSERT_EQ(d.mc->serverQueue().size(), 1u);
    d.mp->LeaveMatch();
    EXPECT_TRUE(d.mc->serverQueue().empty());
    EXPECT_TRUE(d.mc->serverForwardConfirmed());
}

TEST(MultiplayerCommunicationTest, RelayTakenAsConfirmedAtTimeOutEndsTheRelay) {
    Server d({{A, "Alice"}, {B, "Bob"}});
    d.Receive(A, SideClick(1, 3, A));
    d.Frames(1);
    ASSERT_TRUE(d.mc->isServerForward());

    // Bob drops before confirming; at the time-out everyone still here has the message.
    d.mp->OnParticipantDisconnected(B);
    std::size_t mark = d.Mark();
    d.Seconds(3.2);
    EXPECT_FALSE(d.mc->isServerForward());
    EXPECT_TRUE(d.mc->serverForwardConfirmed());
    std::vector<Sent> sent = d.Sends(mark);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Sent{A, Confirm(1, A)}));
    EXPECT_EQ(sent[1], (Sent{"all", "<m><_i>1</_i><_t>7</_t><pi>22:22:22:22:22:22</pi></m>"}));

    // Alice's confirmation of the host's own message is the host's, not the relay's.
    d.Receive(A, Confirm(1, HOST));
    d.Frames(1);
    EXPECT_TRUE(d.mc->lastMessageConfirmed());
    EXPECT_TRUE(d.ErrorCodes().empty());
    EXPECT_EQ(d.mp->state, Multiplayer::State::Connected);
}

TEST(MultiplayerCommunicationTest, AClientWhoConfirmedAndLeftDoesNotHoldUpAMessageTheOthersConfirmed) {
    Server d({{A, "Alice"}, {B, "Bob"}});
    d.mc->SendMessageToAll(34, {{"sdi", "21"}});
    d.Receive(A, Confirm(1, HOST));
    d.Frames(1);
    d.mp->OnParticipantDisconnected(A);  // queues the type 7 behind the side
    // Alice's confirmation is already in and she is gone, so two have confirmed while one client
    // remains. The wait has to end on who is still missing, nobody here, and not on equal numbers.
    d.Receive(B, Confirm(1, HOST));
    std::size_t mark = d.Mark();
    d.Frames(1);
    EXPECT_EQ(d.Sends(mark), (std::vector<Sent>{{"all", "<m><_i>2</_i><_t>7</_t><pi>11:11:11:11:11:11</pi></m>"}}));

    // Nor at a time-out: Bob is all there is left to wait for.
    d.Receive(B, Confirm(2, HOST));
    d.Seconds(3.2);
    EXPECT_TRUE(d.mc->lastMessageConfirmed());
    EXPECT_TRUE(d.ErrorCodes().empty());
    EXPECT_EQ(d.DialogText(), std::nullopt);
    EXPECT_EQ(d.mp->state, Multiplayer::State::Connected);
}

TEST(MultiplayerCommunicationTest, MessageQueuedForAParticipantWhoLeftDoesNotHoldUpTheQueue) {
    Server d({{A, "Alice"}, {B, "Bob"}});
    // Setting the status directly, instead of reporting a disconnect, keeps a type 7 notice out of
    // the queue, so the ids below stay simple.
    d.Peer(B)->status = Status::Disconnected;
    d.mc->SendMessageToAll(16, {{"chm", "one"}});
    d.mc->SendMessage(B, 10, {{"pi", HOST}, {"pn", "Host"}});
    d.mc->SendMessageToAll(16, {{"chm", "two"}});
    d.Receive(A, Confirm(1, HOST));
    d.Receive(B, Confirm(1, HOST));
    std::size_t mark = d.Mark();
    d.Frames(2);
    // The text for Bob is dropped when its turn comes, and as a message to one device uses up no
    // counted id, "two" still gets id 2.
    EXPECT_EQ(d.Sends(mark), (std::vector<Sent>{{"all", "<m><_i>2</_i><_t>16</_t><chm>two</chm></m>"}}));
    EXPECT_TRUE(d.mc->sendQueue().empty());
}

TEST(MultiplayerCommunicationTest, ServerAnswersAHelloAndIntroducesTheNewClient) {
    const std::string hostSeen = "A0:A0:A0:A0:A0:A0";  // the host's address as its clients see it
    // With its id unchecked, the host learns its address from ypi in the first client's hello. It
    // answers with that address in pi, and gives Bob's own address back to him in ypi.
    Server d({{B, "Bob"}}, false);
    std::size_t mark = d.Mark();
    d.Receive(B, Hello(B, "Bob", "21", "0", hostSeen, true));
    d.Frames(1);
    EXPECT_EQ(d.Sends(mark), (std::vector<Sent>{
                                 {B, "<m><_t>0</_t><_i>0</_i><_mt>22:22:22:22:22:22</_mt></m>"},
                                 {B, "<m><_i>0</_i><_t>1</_t><pi>A0:A0:A0:A0:A0:A0</pi><pn>Host</pn><pci>14</pci><plmi>0</plmi>"
                                     "<ypi>22:22:22:22:22:22</ypi><_mt>22:22:22:22:22:22</_mt></m>"}}));
    EXPECT_EQ(d.mp->myParticipantOrNull()->id, hostSeen);
    EXPECT_TRUE(d.mp->myIdChecked);
    EXPECT_EQ(d.Peer(B)->colorIndex, 21);

    // A second client: once the host's answer is confirmed the others hear about it.
    d.Receive(B, Confirm(0, hostSeen));
    d.AddPeer(A, "Alice");
    d.Receive(A, Hello(A, "Alice", "9", "0", hostSeen, true));
    d.Frames(2);
    // Alice's answer is still unconfirmed, so the news of her is queued behind it and is read from
    // the queue entry, whose second element is the text. It is the first counted message, hence id
    // 1.
    ASSERT_FALSE(d.mc->sendQueue().empty());
    EXPECT_EQ(d.mc->sendQueue().back()[1], "<m><_i>1</_i><_t>5</_t><pi>11:11:11:11:11:11</pi><pn>Alice</pn><plmi>0</plmi></m>");
}

TEST(MultiplayerCommunicationTest, ClientTakesOnlyTheHostsFirstHelloAndDropsTheRestUntilThen) {
    LayerDevice d(Role::Client, ME, false);
    d.AddPeer(HOST, "Host");
    d.AddPeer(B, "Bob");
    d.StartBoard();
    std::size_t mark = d.Mark();

    // Until its id is checked the client drops ordinary messages, and a hello from a fellow client
    // does not count either: its address is taken from the host.
    d.Receive(HOST, SideClick(1, 3));
    d.Receive(B, Hello(B, "Bob", "9", "0", "C1:C1:C1:C1:C1:C1", false));
    d.Frames(2);
    EXPECT_TRUE(d.DrawnSides(mark).empty());
    EXPECT_FALSE(d.mp->myIdChecked);
    EXPECT_EQ(d.mp->myParticipantOrNull()->id, ME);

    // The two hellos name different addresses; the first wins and the second changes nothing. The
    // plmi of 5 sets the host's counter, so id 6 below is drawn without waiting for 1 to 5.
    d.Receive(HOST, Hello(HOST, "Host", "14", "5", "C1:C1:C1:C1:C1:C1", false));
    d.Receive(HOST, Hello(HOST, "Host", "14", "5", "C2:C2:C2:C2:C2:C2", false));
    d.Frames(2);
    EXPECT_TRUE(d.mp->myIdChecked);
    EXPECT_EQ(d.mp->myParticipantOrNull()->id, "C1:C1:C1:C1:C1:C1");
    EXPECT_EQ(d.Peer(HOST)->lastMessageId, 5);

    d.Receive(HOST, SideClick(6, 3));
    d.Frames(1);
    EXPECT_EQ(d.DrawnSides(mark), (std::vector<int>{3}));
    std::vector<Sent> sent = d.Sends(mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), (Sent{HOST, Confirm(6, HOST)}));
}

TEST(MultiplayerCommunicationTest, AHostIgnoresAHelloFromAnUnknownDeviceAndRefusesAnythingElseFromIt) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> errors;
        Multiplayer::State after;
    };
    // The unknown sender's text is confirmed in either case. The hello is then passed over without
    // an error, while the side click is logged; the match goes on after both.
    const Case cases[] = {
        {"hello", Hello(STRANGER, "Zed", "3", "0", HOST, true), {}, Multiplayer::State::Connected},
        {"side click", SideClick(1, 3, STRANGER), {"addresseeId-participant-null"}, Multiplayer::State::Connected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Server d({{A, "Alice"}});
        std::size_t mark = d.Mark();
        d.Receive(STRANGER, c.text);
        d.Frames(2);
        EXPECT_EQ(d.ErrorCodes(mark), c.errors);
        EXPECT_EQ(d.mp->state, c.after);
        // Confirmed (it came in), but no hello goes back to it.
        std::vector<Sent> sent = d.Sends(mark);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].to, STRANGER);
        EXPECT_NE(sent[0].text.find("<_t>0</_t>"), std::string::npos);
    }
}

TEST(MultiplayerCommunicationTest, PingRoundHandsASilentParticipantToTheTransport) {
    Server d({{A, "Alice"}, {B, "Bob"}});
    std::size_t mark = d.Mark();
    d.mc->StartPingConnectionCheck();
    EXPECT_EQ(d.Sends(mark), (std::vector<Sent>{{A + "," + B, "<m><_i>0</_i><_t>3</_t></m>"}}));
    EXPECT_TRUE(d.mp->isHostConnectionInfoPanelActive());

    // Alice answers twice; that still leaves Bob unanswered.
    d.Receive(A, "<m><_i>0</_i><_t>4</_t><_mf>11:11:11:11:11:11</_mf></m>");
    d.Receive(A, "<m><_i>0</_i><_t>4</_t><_mf>11:11:11:11:11:11</_mf></m>");
    // Answers have to be matched by participant: two from Alice equal the number of clients
    // pinged, yet Bob is the one marked disconnected when the wait runs out.
    d.Seconds(3.2);
    EXPECT_EQ(d.Peer(A)->status, Status::Connected);
    EXPECT_EQ(d.Peer(B)->status, Status::Disconnected);
    EXPECT_FALSE(d.mp->isHostConnectionInfoPanelActive());
    EXPECT_TRUE(d.ErrorCodes().empty());

    // A pinged device answers at once, even before its id is checked.
    LayerDevice client(Role::Client, ME, false);
    client.AddPeer(HOST, "Host");
    client.Receive(HOST, "<m><_i>0</_i><_t>3</_t></m>");
    client.Frames(1);
    EXPECT_EQ(client.Sends(), (std::vector<Sent>{{HOST, "<m><_i>0</_i><_t>4</_t><_mf>CC:CC:CC:CC:CC:CC</_mf></m>"}}));
}

TEST(MultiplayerCommunicationTest, BadHeadersAreReportedAndDropped) {
    struct Case {
        const char* what;
        std::string from;
        std::string text;
        std::vector<std::string> errors;  // a code ending in '-' is a prefix
        bool leaves;
    };
    // The empty text logs two codes: the missing root and then the type that could not be read
    // from it. Faults in the header leave the match running, whereas a hello with an unreadable
    // number ends it and puts the state back to StandBy.
    const Case cases[] = {
        {"not well-formed", A, "<m><_i>1</_i>", {"load-xml-exception-"}, false},
        {"two roots", A, "<m><_i>1</_i><_t>34</_t></m><m></m>", {"load-xml-exception-"}, false},
        {"too large", A, "<m><_i>1</_i><_t>16</_t><chm>" + std::string(70000, 'x') + "</chm></m>", {"load-xml-exception-"}, false},
        {"no root", A, "", {"root-null", "messageType-not-defined"}, false},
        {"no type", A, "<m><_i>1</_i><sdi>1</sdi></m>", {"messageType-parse-error"}, false},
        {"type not a number", A, "<m><_i>1</_i><_t>3x</_t></m>", {"messageType-parse-error"}, false},
        {"type not defined", A, "<m><_i>1</_i><_t>-1</_t></m>", {"messageType-not-defined"}, false},
        {"no id", A, "<m><_t>34</_t><sdi>1</sdi></m>", {"messageId-parse-error"}, false},
        {"id not a number", A, "<m><_i>one</_i><_t>34</_t><sdi>1</sdi></m>", {"messageId-parse-error"}, false},
        {"confirmation without addressee", A, "<m><_t>0</_t><_i>1</_i></m>", {"MessageConfirmation-messsage-to-null"}, false},
        {"confirmation for someone else", A, Confirm(5, STRANGER), {"MessageConfirmation-wrong-participantId"}, false},
        {"ping answer from a stranger", STRANGER, "<m><_i>0</_i><_t>4</_t></m>", {"ping-confirmation-participant-null"}, false},
        {"hello colour not a number", A, Hello(A, "Alice", "red", "0", HOST, true), {"hello-message-color-index-parse-error"}, true},
        {"hello last id not a number", A, Hello(A, "Alice", "9", "x", HOST, true), {"hello-message-last-message-id-parse-error"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Server d({{A, "Alice"}});
        d.StartBoard();
        std::size_t mark = d.Mark();
        d.Receive(c.from, c.text);
        d.Frames(2);
        std::vector<std::string> codes = d.ErrorCodes(mark);
        ASSERT_EQ(codes.size(), c.errors.size());
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const std::string& want = c.errors[i];
            if (want.back() == '-') {
                EXPECT_EQ(codes[i].rfind(want, 0), 0u) << codes[i];
            } else {
                EXPECT_EQ(codes[i], want);
            }
        }
        EXPECT_TRUE(d.DrawnSides(mark).empty());
        EXPECT_EQ(d.mp->state, c.leaves ? Multiplayer::State::StandBy : Multiplayer::State::Connected);
    }
}

TEST(MultiplayerCommunicationTest, FloodOfPeerTextStaysBounded) {
    Server d({{A, "Alice"}});
    // No frame runs in between, so nothing leaves the inbox. The 50 texts beyond the limit are
    // discarded, and the error is logged once, not 50 times.
    for (std::size_t i = 0; i < MultiplayerCommunication::MAX_QUEUED_MESSAGES + 50; ++i) d.Receive(A, SideClick(1, 3, A));
    EXPECT_EQ(d.mc->inbox().size(), MultiplayerCommunication::MAX_QUEUED_MESSAGES);
    EXPECT_EQ(d.ErrorCodes(), (std::vector<std::string>{"inbox-full"}));

    // Ids far ahead are held only up to the same bound.
    Client c;
    // The client expects id 1, so texts from 1000 on are held. A frame per text empties the inbox
    // each time, which leaves the received queue as the one that fills; the 10 extra log a single
    // error.
    for (std::size_t i = 0; i < MultiplayerCommunication::MAX_QUEUED_MESSAGES + 10; ++i) {
        c.Receive(HOST, SideClick(static_cast<int>(1000 + i), 3));
        c.Frames(1);
    }
    EXPECT_EQ(c.mc->receivedQueue().size(), MultiplayerCommunication::MAX_QUEUED_MESSAGES);
    EXPECT_EQ(c.ErrorCodes(), (std::vector<std::string>{"received-queue-full"}));
}

}  // namespace
}  // namespace quenlit::test

// ---- Under loss, duplicates and forged text ----------------------------------------------

namespace quenlit::test {
namespace {

TEST(MessageLayerFaultTest, ARepeatedHelloArrivingLateDoesNotWindTheCounterBack) {
    Server d({{B, "Bob"}});
    d.StartBoard();
    std::size_t mark = d.Mark();
    d.Receive(B, Hello(B, "Bob", "21", "0", HOST, true));
    d.Receive(B, SideClick(1, 3, B));
    d.Receive(B, Hello(B, "Bob", "21", "0", HOST, true));  // its first confirmation was lost
    // If the repeated hello had set the counter back to its plmi of 0, id 2 would be held back
    // waiting for a 1 that was already handled.
    d.Receive(B, SideClick(2, 4, B));
    d.Frames(5);
    EXPECT_EQ(d.DrawnSides(mark), (std::vector<int>{3, 4}));
    EXPECT_EQ(d.Peer(B)->lastMessageId, 2);
    EXPECT_TRUE(d.mc->receivedQueue().empty());
    int answers = 0;
    for (const Sent& s : d.Sends(mark)) answers += s.text.find("<_t>1</_t>") != std::string::npos;
    EXPECT_EQ(answers, 1) << "the repeat is confirmed, not answered again";
}

TEST(MessageLayerFaultTest, ALateCopyOfAConfirmationDoesNotConfirmTheNextMessageToTheSameDevice) {
    Server d({{A, "Alice"}, {B, "Bob"}});
    d.Receive(B, Hello(B, "Bob", "21", "0", HOST, true));
    d.Frames(1);
    // Bob got the answer twice and confirmed both copies; the second copy of his
    // confirmation must not stand for the participant list that follows.
    d.Receive(B, Confirm(0, HOST));
    d.Frames(3);
    // Messages to a single device carry id 0, so the id cannot show which one is meant. This copy
    // comes after the answer to the hello was already settled, and the type 13 list must go on
    // waiting for a confirmation of its own.
    d.Receive(B, Confirm(0, HOST));
    d.Frames(70);
    auto lists = [&](std::size_t from) {
        int n = 0;
        for (const Sent& s : d.Sends(from)) n += s.to == B && s.text.find("<_t>13</_t>") != std::string::npos;
        return n;
    };
    EXPECT_EQ(lists(0), 1);
    EXPECT_FALSE(d.mc->lastMessageConfirmed()) << "the list is still waiting for its own confirmation";
    std::size_t mark = d.Mark();
    d.Seconds(3.1);
    EXPECT_EQ(lists(mark), 1) << "and is sent again";
    mark = d.Mark();
    d.Receive(B, Confirm(0, HOST));
    d.Frames(2);
    std::vector<Sent> after = d.Sends(mark);
    ASSERT_EQ(after.size(), 1u) << "its confirmation lets the introduction of Bob go";
    EXPECT_NE(after[0].text.find("<_t>5</_t>"), std::string::npos);
    EXPECT_TRUE(d.ErrorCodes().empty());
}

TEST(MessageLayerFaultTest, AnUnreadableCountedMessageIsConfirmedAndDoesNotHoldBackTheNextOnes) {
    Client d;
    d.StartBoard();
    std::size_t mark = d.Mark();
    // The literal is split because a hex escape takes all following hex digits, so the b would
    // become part of it. The control character makes the XML unreadable, yet id 1 is still
    // confirmed and counted, which lets id 2 be drawn.
    d.Receive(HOST, "<m><_i>1</_i><_t>16</_t><chm>a\x01" "b</chm></m>");
    d.Receive(HOST, SideClick(2, 5));
    d.Frames(3);
    EXPECT_EQ(d.DrawnSides(mark), (std::vector<int>{5}));
    EXPECT_EQ(d.Sends(mark), (std::vector<Sent>{{HOST, Confirm(1, HOST)}, {HOST, Confirm(2, HOST)}}));
    EXPECT_EQ(d.ErrorCodes(mark), (std::vector<std::string>{"load-xml-exception-Invalid character"}));
    EXPECT_TRUE(d.mc->receivedQueue().empty());
}

TEST(MessageLayerFaultTest, ASideIsDrawnOnlyWhenItsSenderIsOnTurnAndAnUnreadableOneEndsTheMatchOnlyThen) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> drawn;
        std::vector<std::string> errors;
        Multiplayer::State after;
    };
    // Host's turn (player 1): Bob plays 2.
    const Case cases[] = {
        {"Bob's side on my turn", SideClick(1, 4, B), {}, {"SideClicked-not-senders-turn"}, Multiplayer::State::Connected},
        {"Bob's unreadable side on my turn", "<m><_i>1</_i><_t>34</_t><_mf>" + B + "</_mf><sdi>x</sdi></m>", {}, {"SideClicked-not-senders-turn"},
         Multiplayer::State::Connected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Server d({{B, "Bob"}});
        d.StartMatchGame();
        std::size_t mark = d.Mark();
        d.Receive(B, c.text);
        d.Frames(2);
        EXPECT_EQ(d.DrawnSides(mark), c.drawn);
        EXPECT_EQ(d.ErrorCodes(mark), c.errors);
        EXPECT_EQ(d.mp->state, c.after);
    }
    // Once my side passes the turn, Bob's is drawn for him; an unreadable one from him then
    // is a move lost, and the match ends.
    for (bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "Bob's side on his turn" : "Bob's unreadable side on his turn");
        Server d({{B, "Bob"}});
        d.StartMatchGame();
        {
            // The scope makes this device's world the current one, so that
            // GameController::Instance() yields its controller, and the inner block ends it before
            // the device is driven again. Clicking side 0 sends the host's message 1, which Bob
            // confirms below.
            engine::World::Scope scope(*d.world);
            GameController::Instance()->side(0)->OnClick();
        }
        d.Receive(B, Confirm(1, HOST));
        std::size_t mark = d.Mark();
        d.Receive(B, readable ? SideClick(1, 4, B) : "<m><_i>1</_i><_t>34</_t><_mf>" + B + "</_mf><sdi>x</sdi></m>");
        d.Frames(2);
        EXPECT_EQ(d.DrawnSides(mark), readable ? std::vector<int>{4} : std::vector<int>{});
        EXPECT_EQ(d.ErrorCodes(mark), readable ? std::vector<std::string>{} : std::vector<std::string>{"SideClicked-sideId-parse-error"});
        EXPECT_EQ(d.mp->state, readable ? Multiplayer::State::Connected : Multiplayer::State::StandBy);
    }
}

TEST(MessageLayerFaultTest, AMessageSpeaksOnlyForItsSenderUnlessTheHostRelaysIt) {
    // A client writing another's id is refused by the host: not confirmed, not relayed.
    Server host({{A, "Alice"}, {B, "Bob"}});
    host.StartBoard();
    std::size_t mark = host.Mark();
    // Handed over by Alice but written in Bob's name. Bob's counter must stay at 0, or his real
    // message 1 would be taken for a repeat and not drawn.
    host.Receive(A, SideClick(1, 3, B));
    host.Frames(2);
    EXPECT_TRUE(host.Sends(mark).empty());
    EXPECT_TRUE(host.DrawnSides(mark).empty());
    EXPECT_EQ(host.ErrorCodes(mark), (std::vector<std::string>{"author-not-sender"}));
    EXPECT_EQ(host.Peer(B)->lastMessageId, 0);

    // A client takes another client's message from its host, and from nobody else.
    Client client;
    client.AddPeer(A, "Alice");
    client.StartBoard();
    mark = client.Mark();
    // The host may pass on a text whose author is Alice, because relaying is its job; the same
    // kind of text handed over by Alice in Bob's name is refused.
    client.Receive(HOST, SideClick(1, 3, A));
    client.Receive(A, SideClick(2, 4, B));
    client.Frames(3);
    EXPECT_EQ(client.DrawnSides(mark), (std::vector<int>{3}));
    EXPECT_EQ(client.ErrorCodes(mark), (std::vector<std::string>{"author-not-sender"}));
}

TEST(MessageLayerFaultTest, NegativeTypesAndIdsAreNumbersLikeAnyOtherAndAreConfirmed) {
    Client d;
    d.StartBoard();
    std::size_t mark = d.Mark();
    // Type -5 draws nothing and logs nothing, unlike -1 in the bad header cases, which is reported
    // as undefined. It is confirmed and moves the counter to 1; id -3 is confirmed and handled
    // without touching the counter.
    d.Receive(HOST, "<m><_i>1</_i><_t>-5</_t></m>");
    d.Receive(HOST, "<m><_i>-3</_i><_t>34</_t><sdi>4</sdi></m>");
    d.Frames(3);
    EXPECT_EQ(d.Sends(mark), (std::vector<Sent>{{HOST, Confirm(1, HOST)}, {HOST, Confirm(-3, HOST)}}));
    EXPECT_TRUE(d.ErrorCodes(mark).empty());
    EXPECT_EQ(d.DrawnSides(mark), (std::vector<int>{4})) << "an id below 1 is never ordered";
    EXPECT_EQ(d.Peer(HOST)->lastMessageId, 1);
}

}  // namespace
}  // namespace quenlit::test
