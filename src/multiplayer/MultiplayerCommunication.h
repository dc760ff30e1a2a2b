// The message layer of a networked match. It turns a type code and payload pairs into
// message text, stamps ids, and sends through the match's technology. On the local links
// (Bluetooth, Wi-Fi Direct) it makes delivery reliable itself: every message is confirmed,
// one unconfirmed message is outstanding at a time and later ones wait in a queue, an
// unconfirmed message is repeated every 3 s while the connection-problem dialog names whom
// we wait for, duplicates are dropped and early messages held back per sender. The host
// relays every client message to the other clients and confirms it to its author once all
// of them have. Received text from every transport enters one inbox, handled one message
// per frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Behaviour.h"
#include "util/Countdown.h"

namespace quenlit {

using MessagePairs = std::vector<std::pair<std::string, std::string>>;

class MultiplayerMessage;

class MultiplayerCommunication : public engine::Behaviour {
public:
    static constexpr float MESSAGE_TIMEOUT = 3.0f;
    // An honest peer keeps at most a few messages in flight (it waits for each confirmation),
    // so a queue this long only fills under a flood; past it, further peer text is dropped.
    static constexpr std::size_t MAX_QUEUED_MESSAGES = 512;

    // What the layer counts, for the harness log (written when the layer is cleared).
    enum class Counter { Sent, Repeated, Confirmed, Duplicate, Held, Malformed, Overflow, COUNT };

    // A queued entry: (recipient or author or transport id, text). An empty first string in
    // the send queue means "to all".
    using Entry = std::array<std::string, 2>;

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
    bool updateOn() const { return mUpdateOn; }
    bool lastMessageConfirmed() const { return mLastMessageConfirmed; }
    bool serverForwardConfirmed() const { return mServerForwardConfirmed; }
    bool isServerForward() const { return mIsServerForward; }
    const std::string& lastMessage() const { return mLastMessage; }
    const std::deque<Entry>& inbox() const { return mMessages; }
    const std::deque<Entry>& sendQueue() const { return mMessageQueue; }
    const std::deque<Entry>& receivedQueue() const { return mReceivedMessageQueue; }
    const std::deque<Entry>& serverQueue() const { return mServerMessageQueue; }
    const Countdown& timeoutCountdown() const { return mTimeoutCountdown; }
    const Countdown& pingCountdown() const { return mPingCountdown; }
    std::uint64_t counter(Counter c) const { return mCounters[static_cast<std::size_t>(c)]; }

private:
    // Dispatch through the technology of the match; an unknown technology reports `unknownCode`
    // under `operation` and sends nothing. An empty recipient list sends nothing.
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
    void ProcessReceivedMessage(const std::string& participantId, const std::string& message);
    void OnMessageConfirmed();
    void CheckSendMessageQueue();
    void CheckReceivedMessageQueue(const std::string& participantId);
    void CheckServerMessageQueue();
    void OnConfirmation(const std::string& participantId, const MultiplayerMessage& msg);
    void OnHello(const std::string& participantId, const std::string& authorId, const MultiplayerMessage& msg);
    void OnPingAnswer(const std::string& participantId);
    void OnTimeout();
    void OnPingTimeout();
    void StartWaiting();
    void LeaveMatch();
    // Appends to the inbox without logging it as received (the server queue handing back).
    void Enqueue(const std::string& participantId, const std::string& message);
    // Reports a full queue once per match, however long the flood lasts.
    void ReportOverflow(const char* operation, const char* code);
    void Count(Counter c) { ++mCounters[static_cast<std::size_t>(c)]; }

    bool mReliable = true;
    bool mRequestMessageConfirmation = false;
    bool mUpdateOn = false;
    std::deque<Entry> mMessages;
    std::string mLastMessage;
    std::uint32_t mLastMessageId = 0;
    std::optional<std::string> mLastMessageRecipient;
    std::vector<std::string> mLastMessageConfirmedBy;
    bool mLastMessageConfirmed = true;
    std::deque<Entry> mMessageQueue;
    std::deque<Entry> mReceivedMessageQueue;
    std::deque<int> mReceivedMessageIds;  // the "_i" of each held entry, kept so scans need no re-parse
    long long mLastMessageSentId = 0;     // "_i" of mLastMessage: a confirmation naming another id is stale
    bool mIsServerForward = false;
    std::vector<std::string> mServerForwardRecipients;
    std::string mServerForwardMessage;
    bool mServerForwardConfirmed = true;
    std::string mServerForwardConfirmationTo;
    int mServerForwardConfirmationMessageId = 0;
    std::vector<std::string> mServerForwardConfirmedBy;
    std::deque<Entry> mServerMessageQueue;
    Countdown mTimeoutCountdown{false, MESSAGE_TIMEOUT};
    Countdown mPingCountdown{false, MESSAGE_TIMEOUT};
    std::vector<std::string> mPingMessageRecipients;
    std::vector<std::string> mPingMessageConfirmedBy;
    bool mOverflowReported = false;
    std::array<std::uint64_t, static_cast<std::size_t>(Counter::COUNT)> mCounters{};
};

}  // namespace quenlit
