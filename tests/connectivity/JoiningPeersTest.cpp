/*
 * Checks the waiting room for peers that have connected to a host but not yet said hello. An
 * address is added as a candidate, and its messages are then judged: a complete hello turns it
 * into a join, anything else it sends is dropped, except a ping, which passes. The second test
 * covers the limit on candidates and the order in which they are pushed out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connectivity/JoiningPeers.h"
#include "multiplayer/MultiplayerMessage.h"
#include "support/ClientHello.h"

namespace quenlit::test {
namespace {

using M = MultiplayerMessage;
using Verdict = JoiningPeers::Verdict;

constexpr const char* ANN = "AA:00:00:00:00:01";
constexpr const char* HOST = "AA:00:00:00:00:0A";

// Builds a message of any type with a valid header followed by the given pairs, so that a refusal
// can only be due to the payload or the type, not to a malformed frame.
std::string Message(int type, const MessagePairs& payload) {
    MessagePairs pairs = M::Header(type, true, 0, "");
    pairs.insert(pairs.end(), payload.begin(), payload.end());
    return M::Build(pairs);
}

TEST(JoiningPeers, OnlyACompleteHelloMakesACandidateJoin) {
    const MessagePairs hello = M::Hello(ANN, "Ann", 9, 0, HOST);
    // The two helpers spoil a copy of the good hello in one key at a time, leaving the other pairs
    // and their order alone.
    auto without = [&](const char* key) {
        MessagePairs p;
        for (const auto& kv : hello)
            if (kv.first != key) p.push_back(kv);
        return p;
    };
    auto with = [&](const char* key, const char* value) {
        MessagePairs p = hello;
        for (auto& kv : p)
            if (kv.first == key) kv.second = value;
        return p;
    };
    struct Case {
        const char* name;
        std::string message;
        Verdict verdict;
    };
    for (const Case& c : {
             Case{"a complete hello", ClientHello(ANN, "Ann", HOST), Verdict::Join},
             Case{"a hello without a colour", Message(M::TYPE_HELLO_MESSAGE, without(M::PARTICIPANT_COLOR_INDEX)), Verdict::Drop},
             Case{"a hello whose colour is no number", Message(M::TYPE_HELLO_MESSAGE, with(M::PARTICIPANT_COLOR_INDEX, "red")), Verdict::Drop},
             Case{"a hello without its last id", Message(M::TYPE_HELLO_MESSAGE, without(M::PARTICIPANT_LAST_MESSAGE_ID)), Verdict::Drop},
             Case{"a hello without a name", Message(M::TYPE_HELLO_MESSAGE, without(M::PARTICIPANT_NAME)), Verdict::Drop},
             Case{"a hello without the host's id", Message(M::TYPE_HELLO_MESSAGE, without(M::YOUR_PARTICIPANT_ID)), Verdict::Drop},
             Case{"a side before any hello", Message(M::TYPE_SIDE_CLICKED, {{M::SIDE_CLICKED_ID, "3"}}), Verdict::Drop},
             Case{"text that is no message", "GET / HTTP/1.1", Verdict::Drop},
             Case{"a ping", Message(M::TYPE_PING_MESSAGE, {}), Verdict::Pass},
         }) {
        SCOPED_TRACE(c.name);
        JoiningPeers peers;
        peers.Add(ANN, "Ann");
        JoiningPeers::Candidate joined;
        EXPECT_EQ(peers.Check(ANN, c.message, true, joined), c.verdict);
        if (c.verdict == Verdict::Join) {
            EXPECT_EQ(joined.address, ANN);
            EXPECT_EQ(joined.name, "Ann");
        }
        // Once joined (or never a candidate) everything goes to the match as it came.
        EXPECT_EQ(peers.Check("AA:00:00:00:00:02", c.message, true, joined), Verdict::Pass);
        // Forget tells whether the address was still waiting. A join has already taken it out, so
        // Forget gives false there; after a drop or a pass the candidate is still in place and
        // Forget gives true.
        EXPECT_EQ(peers.Forget(ANN), c.verdict != Verdict::Join);
    }
}

TEST(JoiningPeers, ANewcomerPushesOutTheOldestCandidateOnceTheQuotaIsFull) {
    JoiningPeers peers;
    // Counting from 10 keeps the last part at two digits: address(0) ends in 10, address(1) in 11.
    auto address = [](std::size_t i) { return "AA:00:00:00:01:" + std::to_string(10 + i); };
    for (std::size_t i = 0; i < JoiningPeers::MAX_CANDIDATES; ++i) EXPECT_FALSE(peers.Add(address(i), "Fake"));
    // Connecting again moves a device to the back instead of taking a second place.
    EXPECT_FALSE(peers.Add(address(0), "Fake"));
    // After address(0) was added again the order is 1, 2, ... and 0 last, so address(1) is now the
    // oldest. Add returns the address it pushed out, which leaves 2 at the front and the newcomer
    // at the back.
    EXPECT_EQ(peers.Add("AA:00:00:00:00:01", "Ann"), address(1));
    std::vector<JoiningPeers::Candidate> left = peers.TakeAll();
    ASSERT_EQ(left.size(), JoiningPeers::MAX_CANDIDATES);
    EXPECT_EQ(left.front().address, address(2));
    EXPECT_EQ(left.back().address, "AA:00:00:00:00:01");
    // TakeAll hands the candidates over and empties the list, so a second call finds nobody.
    EXPECT_TRUE(peers.TakeAll().empty());
}

}  // namespace
}  // namespace quenlit::test
