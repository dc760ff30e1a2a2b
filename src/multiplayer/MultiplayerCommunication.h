// The message layer of a networked match. It turns a type code and payload pairs into
// message text, stamps ids, and sends through the match's technology. On the local links
// (Bluetooth, Wi-Fi Direct) it makes delivery reliable itself: every message is confirmed,
// one unconfirmed message is outstanding at a time and later ones wait in a queue, an
// unconfirmed message is repeated every 3 s while the connection-problem dialog names whom
// we wait for, duplicates are dropped and early messages held back per sender. The host
// relays every client message to the other clients and confirms it to its author once all
// of them have. Received text from every transport enters one inbox, handled one message
// per frame: parsed once, then confirmed, relayed, ordered and handed on parsed. It sends
// through the match's transport and never asks which technology that is.
// Against loss, copies and forged text: a message speaks only for the device it came from
// unless the host relays it; a repeat never winds a sender's counter back and is
// confirmed, not relayed or answered again; a counted message that cannot be read is still
// confirmed and passed in its sender's order, so nothing waits behind it; confirmations of
// messages to one device (all "_i" 0) are kept apart by a short quiet time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Behaviour.h"
#include "multiplayer/HeldMessages.h"
#include "multiplayer/MessagePairs.h"
#include "multiplayer/MultiplayerMessage.h"
#include "multiplayer/PingRound.h"
#include "util/Countdown.h"

namespace quenlit {

class MessageTransport;

class MultiplayerCommunication : public engine::Behaviour {
public:
    static constexpr float MESSAGE_TIMEOUT = 3.0f;
    // An honest peer keeps at most a few messages in flight (it waits for each confirmation),
    // so a queue this long only fills under a flood; past it, further peer text is dropped.
    static constexpr std::size_t MAX_QUEUED_MESSAGES = 512;
    // After a confirmation of a message to one device, the next message to that device
    // waits this long past the last such confirmation from it, so that late copies of the
    // first confirmation cannot be taken for the next one's (both read "_i" 0).
    static constexpr double ONE_MESSAGE_QUIET_TIME = 1.0;

    // What the layer counts, for the harness log (written when the layer is cleared).
    enum class Counter { Sent, Repeated, Confirmed, Duplicate, Held, Malformed, Overflow, COUNT };

    // A queued entry: (recipient or author or transport id, text). An empty first string in
    // the send queue means "to all".
    using Entry = std::array<std::string, 2>;
    // A received message waiting in the inbox or behind a relay: the transport id it came
    // under, its text, and its parse once it has been parsed.
    struct Inbound {
        std::string from;
        std::string text;
        std::optional<MultiplayerMessage> parsed;
        bool handedBack = false;  // it waited behind a relay and was handed back
        bool unreadable = false;  // only its header could be read: it is passed on, not handled
    };

    static MultiplayerCommunication* Instance();
    void Awake() override;
    void OnDestroy() override;
    void Update() override;  // the per-frame step; does nothing while switched off

    bool reliable() const { return mReliable; }
    void SetReliable(bool v) { mReliable = v; }
    bool requestMessageConfirmation() const { return mRequestMessageConfirmation; }
    void SetRequestMessageConfirmation(bool v);
    std::uint32_t lastMessageId() const { return mLastMessageId; }

    // The only ways to send.
    void SendMessageToAll(int type, const MessagePairs& data = {});
    void SendMessage(const std::string& participantId, int type, const MessagePairs& data = {});
    // Every transport hands received text here; it is handled in a later frame.
    void OnMessageReceived(const std::string& participantId, const std::string& message);
    void StartPingConnectionCheck();
    void ClearDisconnectedParticipantMessageQueue(const std::string& participantId);
    // Back to idle at the end of a match: ids restart at 0, queues and countdowns go, the
    // per-frame step stops. The inbox is kept.
    void Clear();

    // Header pairs for a new message (draws a counted id when withMessageId).
    MessagePairs PrepareMessage(int type, bool withMessageId);
    static std::string BuildMessage(const MessagePairs& pairs);
    static std::vector<std::uint8_t> GetBytes(const std::string& text);
    static std::string GetString(const std::vector<std::uint8_t>& bytes);

    // State, read by tests and the harness.
    bool lastMessageConfirmed() const { return mLastMessageConfirmed; }
    bool serverForwardConfirmed() const { return mServerForwardConfirmed; }
    bool isServerForward() const { return mIsServerForward; }
    const std::string& lastMessage() const { return mLastMessage; }
    const std::deque<Inbound>& inbox() const { return mMessages; }
    const std::deque<Entry>& sendQueue() const { return mMessageQueue; }
    const HeldMessages& receivedQueue() const { return mReceivedMessageQueue; }
    const std::deque<Inbound>& serverQueue() const { return mServerMessageQueue; }
    const Countdown& timeoutCountdown() const { return mTimeoutCountdown; }
    const Countdown& pingCountdown() const { return mPing.countdown(); }
    std::uint64_t counter(Counter c) const { return mCounters[static_cast<std::size_t>(c)]; }

private:
    // The match's transport; without one `code` is reported under `operation`.
    MessageTransport* TransportOr(const char* operation, const char* code);
    // Sends through the transport (an empty recipient list sends nothing), logging the wire.
    void DispatchToAll(const char* operation, const std::string& text);
    void DispatchToOne(const char* operation, const std::string& participantId, const std::string& text,
                       const char* unknownCode = "unknown-game-type");
    void DispatchToList(const char* operation, const std::vector<std::string>& ids, const std::string& text);

    void SendToAll(const std::string& text);
    void SendToOne(const std::string& participantId, const std::string& text);
    void SendRepeat();
    void SendConfirmation(const std::string& participantId, const std::string& text);
    void ConfirmMessage(const std::string& participantId, const std::string& addresseeId, int messageId);
    void ServerMessageForward(const std::string& fromParticipantId, int messageId, const std::string& message);
    void ServerMessageForwardRepeat();
    void OnMessageConfirmed();
    void CheckSendMessageQueue();
    void CheckReceivedMessageQueue(const std::string& participantId);
    void CheckServerMessageQueue();
    void OnTimeout();
    // Every participant still connected confirmed the last message to all. Counting the
    // confirmations instead would go wrong once one who confirmed drops: there would be
    // more of them than devices left, and the message would never count as confirmed.
    bool AllConnectedConfirmed() const;
    // The names a server's dialog waits for; false when the wait ended or the match was left.
    bool CollectServerWaitNames(std::vector<std::string>& names);
    void OnPingTimeout();
    void StartWaiting();
    // Nothing waits for a confirmation and no quiet wait runs: a new message may go at once.
    bool SendIdle() const { return mLastMessageConfirmed && mServerForwardConfirmed && !mQuietCountdown.Active(); }
    // Starts the quiet wait before a message to that device when one is due; true if so.
    bool HoldForQuiet(const std::string& participantId);
    void OnQuietOver();
    void LeaveMatch();

    // Receiving, in the order the steps run.
    void ProcessReceivedMessage(Inbound& in);
    void ProcessInbound(Inbound& in);
    bool ParseInbound(Inbound& in);
    // Confirmations and pings, which are never ordered; true when the message was one.
    bool HandleLinkMessage(const std::string& participantId, const MultiplayerMessage& msg);
    // Holds client text behind a running relay; true when held.
    bool HoldBehindRelay(Inbound& in);
    // Whether the message may speak for `authorId`, given the device it came from.
    bool AuthorMayBe(const Inbound& in, const std::string& authorId);
    // Relays a client message (the host) or confirms it; false when it was held instead.
    bool RelayOrConfirm(Inbound& in, const std::string& authorId);
    void HandleFromParticipant(const Inbound& in, const std::string& authorId);
    // Orders a counted message by its author's last id and hands it on when its turn came.
    void Deliver(const std::string& authorId, const MultiplayerMessage& msg, bool unreadable);
    void OnConfirmation(const std::string& participantId, const MultiplayerMessage& msg);
    void OnRelayConfirmation(const std::string& participantId, const std::string& to, int messageId);
    void OnHello(const std::string& participantId, const std::string& authorId, const MultiplayerMessage& msg);
    void OnPingAnswer(const std::string& participantId);

    // Appends to the inbox without logging it as received (the server queue handing back).
    void Enqueue(Inbound in);
    // Holds client text behind a relay, within the queue's bound.
    void HoldForServer(Inbound& in);
    // Reports a full queue once per match, however long the flood lasts.
    void ReportOverflow(const char* operation, const char* code);
    void Count(Counter c) { ++mCounters[static_cast<std::size_t>(c)]; }

    bool mReliable = true;
    bool mRequestMessageConfirmation = false;
    std::deque<Inbound> mMessages;
    std::string mLastMessage;
    std::uint32_t mLastMessageId = 0;
    std::optional<std::string> mLastMessageRecipient;
    std::vector<std::string> mLastMessageConfirmedBy;
    bool mLastMessageConfirmed = true;
    std::deque<Entry> mMessageQueue;
    HeldMessages mReceivedMessageQueue;
    long long mLastMessageSentId = 0;     // "_i" of mLastMessage: a confirmation naming another id is stale
    bool mIsServerForward = false;
    std::vector<std::string> mServerForwardRecipients;
    std::string mServerForwardMessage;
    bool mServerForwardConfirmed = true;
    std::string mServerForwardConfirmationTo;
    int mServerForwardConfirmationMessageId = 0;
    std::vector<std::string> mServerForwardConfirmedBy;
    std::deque<Inbound> mServerMessageQueue;
    Countdown mTimeoutCountdown{false, MESSAGE_TIMEOUT};
    Countdown mQuietCountdown{false, 0};
    std::map<std::string, double> mLastZeroConfirmationAt;
    std::vector<std::string> mWelcomed;  // clients this host has answered in this match  // world time of each device's last id-0 confirmation
    PingRound mPing{MESSAGE_TIMEOUT};
    bool mOverflowReported = false;
    std::array<std::uint64_t, static_cast<std::size_t>(Counter::COUNT)> mCounters{};
};

}  // namespace quenlit
