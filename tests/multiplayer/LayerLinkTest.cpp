// Two real message layers wired together in memory on a fixed clock: what one sends the
// other confirms, orders and hands on, with no radio under them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "multiplayer/MultiplayerMessage.h"
#include "support/LayerDevice.h"
#include "support/MemoryLink.h"

namespace quenlit::test {
namespace {

using Role = Multiplayer::CommunicationRole;
using M = MultiplayerMessage;

const std::string HOST = "AA:AA:AA:AA:AA:AA";
const std::string CLIENT = "CC:CC:CC:CC:CC:CC";

// A host and a client that already know each other as peers before the link carries anything. The
// link is declared last, so it is destroyed before the two devices that joined it.
struct LinkedPair {
    LinkedPair() {
        host.AddPeer(CLIENT, "Client");
        client.AddPeer(HOST, "Host");
        host.StartBoard();
        link.Join(host);
        link.Join(client);
    }
    // The client's World is made current for the send, because the two devices live side by side
    // in one test.
    void ClientDraws(int side) {
        engine::World::Scope scope(*client.world);
        client.mc->SendMessageToAll(M::TYPE_SIDE_CLICKED, {{M::SIDE_CLICKED_ID, std::to_string(side)}});
    }
    LayerDevice host{Role::Server, HOST};
    LayerDevice client{Role::Client, CLIENT};
    MemoryLink link;
};

// The first message goes out at once and waits for its confirmation, which leaves only the second
// in the queue. Once both have crossed, the host has recorded 2 as the client's last message id.
TEST(LayerLinkTest, QueuedMessagesCrossOneAtATimeAndArriveInOrder) {
    LinkedPair p;
    p.ClientDraws(4);
    p.ClientDraws(7);
    EXPECT_EQ(p.client.mc->sendQueue().size(), 1u);
    p.link.Frames(10);
    EXPECT_EQ(p.host.DrawnSides(), (std::vector<int>{4, 7}));
    EXPECT_TRUE(p.client.mc->lastMessageConfirmed());
    EXPECT_TRUE(p.client.mc->sendQueue().empty());
    EXPECT_EQ(p.host.Peer(CLIENT)->lastMessageId, 2);
    EXPECT_TRUE(p.host.ErrorCodes().empty());
    EXPECT_TRUE(p.client.ErrorCodes().empty());
}

TEST(LayerLinkTest, ALostMessageIsRepeatedUnderTheDialogAndHandledOnce) {
    LinkedPair p;
    int lost = 0;
    // The counter moves only for messages from the client, because the sender is tested first. The
    // client's first message is lost, while its repeat and the host's confirmations get through.
    p.link.lose = [&](const MemoryLink::InFlight& m) { return m.from == CLIENT && lost++ == 0; };
    p.ClientDraws(4);
    // Stops just short of the time-out, with no dialog yet. The further 0.2 seconds bring the
    // total to 3.1 and cover both the time-out and the repeat.
    p.link.Seconds(2.9);
    EXPECT_TRUE(p.host.DrawnSides().empty());
    EXPECT_TRUE(p.client.Events("dialog").empty());
    p.link.Seconds(0.2);
    std::vector<engine::LogEvent> dialog = p.client.Events("dialog");
    ASSERT_EQ(dialog.size(), 2u) << "shown at the time-out, hidden by the repeat's confirmation";
    EXPECT_EQ(LayerDevice::Str(dialog[0], "text"), "There is a connection problem.\nWaiting for response...");
    p.link.Frames(10);
    EXPECT_EQ(p.host.DrawnSides(), (std::vector<int>{4}));
    EXPECT_FALSE(p.client.DialogText());
    EXPECT_TRUE(p.client.mc->lastMessageConfirmed());
}

}  // namespace
}  // namespace quenlit::test
