// What the nodes of a cluster share besides the store: who is signed in on which node
// (presence that expires unless its node keeps refreshing it), the quick-match queues, the
// pending invitations, cluster-wide ids, and a message link to every other node. Messages
// to one node arrive there once each, in the order they were sent, while both nodes live,
// a broken link to the bus included, as long as it is mended within the presence time;
// a node that stops refreshing its heartbeat is reported gone to every other node, and a
// node cut off from the bus for that long reports every other node gone to itself.
// A record is a list of fields (no field holds the bytes 0x1e or 0x1f; JSON text never does).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Settings.h"

namespace quenlit::server {

class Bus {
public:
    static constexpr const char* kEveryNode = "*";
    class Handler {
    public:
        virtual ~Handler() = default;
        // On the bus's receiving thread, in arrival order; `from` is the sending node.
        virtual void OnRecord(const std::string& from, const std::vector<std::string_view>& fields) = 0;
        // Everything shared with `node` ends: it stopped, or messages between us were lost.
        // kEveryNode: this node was cut off from all the others.
        virtual void OnNodeGone(const std::string& node) = 0;
        // The accounts signed in on this node, for the presence refresh.
        virtual std::vector<std::int64_t> LocalAccounts() = 0;
    };

    virtual ~Bus() = default;
    // This node's id, unique in the cluster.
    virtual const std::string& node() const = 0;
    virtual void Start(Handler& handler) = 0;
    // Stops refreshing and receiving; this node's presence is dropped so others see it gone.
    virtual void Stop() = 0;

    virtual void Send(const std::string& node, std::vector<std::string> fields) = 0;
    // Cluster-wide counters (room and invitation ids).
    virtual std::uint64_t NextId(const std::string& kind) = 0;

    // Marks the account as signed in here; returns the node that had it before, if any.
    virtual std::string ClaimPresence(std::int64_t account) = 0;
    // Forgets the account's presence if it is still this node's.
    virtual void DropPresence(std::int64_t account) = 0;
    virtual std::string PresenceOf(std::int64_t account) = 0;

    // Takes the oldest waiting room (of a live node) for the variant, or queues `mine`
    // and returns "" — in one step, so two players never both wait.
    virtual std::string TakeOrQueue(std::uint32_t variant, const std::string& mine) = 0;
    virtual void Unqueue(std::uint32_t variant, const std::string& mine) = 0;

    // Invitations: `text` is what the host node needs to answer for it (JSON).
    virtual void PutInvitation(const std::string& id, std::int64_t invitee, const std::string& text, std::int64_t ttlS) = 0;
    // Removes and returns it when it exists and is addressed to `invitee` (0: anyone).
    virtual std::optional<std::string> TakeInvitation(const std::string& id, std::int64_t invitee) = 0;
    virtual std::vector<std::string> InvitationsOf(std::int64_t invitee) = 0;
};

// Null with `error` set when the bus cannot start; null and no error without a bus setting.
std::unique_ptr<Bus> OpenBus(const Settings& settings, std::string& error);

}  // namespace quenlit::server
