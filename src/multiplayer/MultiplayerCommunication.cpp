#include "multiplayer/MultiplayerCommunication.h"

#include <algorithm>

#include "connectivity/Bluetooth.h"
#include "connectivity/WifiP2p.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerMessage.h"
#include "multiplayer/MultiplayerMessageProcessing.h"
#include "multiplayer/MultiplayerParticipant.h"
#include "ui/Error.h"

namespace quenlit {

namespace {

constexpr const char* kClass = "MultiplayerCommunication";
constexpr const char* kProcess = "ProcessReceivedMessage";

using M = MultiplayerMessage;
using Role = Multiplayer::CommunicationRole;
using Architecture = Multiplayer::CommunicationArchitecture;
using Technology = Multiplayer::Technology;
using Status = MultiplayerParticipant::Status;

bool Contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// A peer's name goes inside our own bold tags, so it must not be able to open or close
// tags of its own: a word joiner (invisible, U+2060) after every '<' keeps it plain text.
std::string PlainName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        out += c;
        if (c == '<') out += "\xE2\x81\xA0";
    }
    return out;
}

bool IsConnected(const MultiplayerParticipant& p) { return p.status == Status::Connected; }

}  // namespace

MultiplayerCommunication* MultiplayerCommunication::Instance() { return engine::World::Current().Instance<MultiplayerCommunication>(); }

void MultiplayerCommunication::Awake() {
    world().RegisterInstance(this);
    mReliable = true;
    mRequestMessageConfirmation = false;
    mUpdateOn = false;
    mTimeoutCountdown = Countdown(false, MESSAGE_TIMEOUT);
    mPingCountdown = Countdown(false, MESSAGE_TIMEOUT);
    Clear();
}

void MultiplayerCommunication::OnDestroy() { world().UnregisterInstance(this); }

void MultiplayerCommunication::SetRequestMessageConfirmation(bool v) {
    mRequestMessageConfirmation = v;
    mUpdateOn = v;
}

// ---- Sending ---------------------------------------------------------------------------

MessagePairs MultiplayerCommunication::PrepareMessage(int type, bool withMessageId) {
    MessagePairs pairs;
    if (mReliable) {
        if (withMessageId) ++mLastMessageId;
        pairs.emplace_back(M::MESSAGE_ID, M::FormatInt(withMessageId ? mLastMessageId : 0));
    }
    pairs.emplace_back(M::MESSAGE_TYPE, M::FormatInt(type));
    Multiplayer* mp = Multiplayer::Instance();
    if (mp && mp->communicationArchitecture == Architecture::ClientServer && mp->communicationRole == Role::Client) {
        MultiplayerParticipant* me = mp->myParticipantOrNull();
        if (me) pairs.emplace_back(M::MESSAGE_FROM, me->id);
    }
    return pairs;
}

std::string MultiplayerCommunication::BuildMessage(const MessagePairs& pairs) { return M::Build(pairs); }

std::vector<std::uint8_t> MultiplayerCommunication::GetBytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string MultiplayerCommunication::GetString(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

void MultiplayerCommunication::SendMessageToAll(int type, const MessagePairs& data) {
    MessagePairs pairs = PrepareMessage(type, true);
    pairs.insert(pairs.end(), data.begin(), data.end());
    std::string text = BuildMessage(pairs);
    if (!mReliable || !mRequestMessageConfirmation || (mLastMessageConfirmed && mServerForwardConfirmed))
        SendToAll(text);
    else
        mMessageQueue.push_back({std::string(), std::move(text)});
}

void MultiplayerCommunication::SendMessage(const std::string& participantId, int type, const MessagePairs& data) {
    MessagePairs pairs = PrepareMessage(type, false);
    pairs.insert(pairs.end(), data.begin(), data.end());
    Multiplayer* mp = Multiplayer::Instance();
    if (mp && mp->communicationArchitecture == Architecture::ClientServer) pairs.emplace_back(M::MESSAGE_TO, participantId);
    std::string text = BuildMessage(pairs);
    if (!mReliable || !mRequestMessageConfirmation || (mLastMessageConfirmed && mServerForwardConfirmed))
        SendToOne(participantId, text);
    else
        mMessageQueue.push_back({participantId, std::move(text)});
}

void MultiplayerCommunication::SendToAll(const std::string& text) {
    mLastMessageRecipient.reset();
    mLastMessageConfirmed = false;
    mLastMessageConfirmedBy.clear();
    mLastMessage = text;
    M sent;
    mLastMessageSentId = M::Parse(text, mReliable, sent).empty() ? sent.id() : 0;
    Count(Counter::Sent);
    DispatchToAll("Send-all", text);
    if (mReliable && mRequestMessageConfirmation) StartWaiting();
}

void MultiplayerCommunication::SendToOne(const std::string& participantId, const std::string& text) {
    mLastMessageRecipient = participantId;
    mLastMessageConfirmed = false;
    mLastMessage = text;
    mLastMessageSentId = 0;
    Count(Counter::Sent);
    DispatchToOne("Send-participant", participantId, text);
    if (mReliable && mRequestMessageConfirmation) StartWaiting();
}

void MultiplayerCommunication::StartWaiting() {
    mTimeoutCountdown.Start();
    mUpdateOn = true;
}

void MultiplayerCommunication::SendRepeat() {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    auto unconfirmed = [&] {
        std::vector<std::string> ids;
        for (const MultiplayerParticipant& p : mp->participants())
            if (IsConnected(p) && !Contains(mLastMessageConfirmedBy, p.id)) ids.push_back(p.id);
        return ids;
    };
    Count(Counter::Repeated);
    if (!mLastMessageRecipient) {
        DispatchToList("SendRepeat", unconfirmed(), mLastMessage);
    } else {
        MultiplayerParticipant* p = mp->GetParticipant(*mLastMessageRecipient);
        if (!p) {
            Error(kClass, "SendRepeat", "participant-null");
            LeaveMatch();
            return;
        }
        if (IsConnected(*p))
            DispatchToOne("SendRepeat", *mLastMessageRecipient, mLastMessage);
        else
            DispatchToList("SendRepeat", unconfirmed(), mLastMessage);
    }
    if (mReliable && mRequestMessageConfirmation) StartWaiting();
}

void MultiplayerCommunication::SendConfirmation(const std::string& participantId, const std::string& text) {
    DispatchToOne("SendConfirmation", participantId, text);
}

void MultiplayerCommunication::ConfirmMessage(const std::string& participantId, const std::string& addresseeId, int messageId) {
    SendConfirmation(participantId, BuildMessage(M::Confirmation(messageId, addresseeId)));
}

void MultiplayerCommunication::ServerMessageForward(const std::string& fromParticipantId, int messageId, const std::string& message) {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    mIsServerForward = true;
    mServerForwardRecipients.clear();
    for (const MultiplayerParticipant& p : mp->participants())
        if (IsConnected(p) && p.id != fromParticipantId) mServerForwardRecipients.push_back(p.id);
    bool confirmed = mReliable && mRequestMessageConfirmation;
    if (confirmed) {
        mServerForwardMessage = message;
        mServerForwardConfirmed = false;
        mServerForwardConfirmationTo = fromParticipantId;
        mServerForwardConfirmationMessageId = messageId;
        mServerForwardConfirmedBy.clear();
    }
    DispatchToList("ServerMessageForward", mServerForwardRecipients, message);
    if (confirmed) StartWaiting();
}

void MultiplayerCommunication::ServerMessageForwardRepeat() {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    std::vector<std::string> ids;
    for (const std::string& id : mServerForwardRecipients) {
        MultiplayerParticipant* p = mp->GetParticipant(id);
        if (!p) {
            Error(kClass, "ServerMessageForwardRepeat", "participant-null");
            LeaveMatch();
            return;
        }
        if (IsConnected(*p) && !Contains(mServerForwardConfirmedBy, id)) ids.push_back(id);
    }
    Count(Counter::Repeated);
    DispatchToList("ServerMessageForwardRepeat", ids, mServerForwardMessage);
    if (mReliable && mRequestMessageConfirmation) StartWaiting();
}

// ---- Transport dispatch ----------------------------------------------------------------

// The technology of the match, when it is one we know; otherwise reported. Every send is
// logged as the wire ("send"); with no online transport in this build, for online play the
// log line is all there is.
namespace {

std::optional<Technology> DispatchTechnology(const char* operation, const char* unknownCode) {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return std::nullopt;
    if (mp->technology != Technology::Online && mp->technology != Technology::Bluetooth && mp->technology != Technology::Wifi) {
        Error(kClass, operation, unknownCode);
        return std::nullopt;
    }
    return mp->technology;
}

}  // namespace

void MultiplayerCommunication::DispatchToAll(const char* operation, const std::string& text) {
    std::optional<Technology> t = DispatchTechnology(operation, "unknown-game-type");
    if (!t) return;
    world().Log("send", {{"to", "all"}, {"text", text}});
    if (t == Technology::Bluetooth) Bluetooth::Instance().SendMessageToAll(text);
    if (t == Technology::Wifi) WifiP2p::Instance().SendMessageToAll(text);
}

void MultiplayerCommunication::DispatchToOne(const char* operation, const std::string& participantId,
                                             const std::string& text, const char* unknownCode) {
    std::optional<Technology> t = DispatchTechnology(operation, unknownCode);
    if (!t) return;
    world().Log("send", {{"to", participantId}, {"text", text}});
    if (t == Technology::Bluetooth) Bluetooth::Instance().SendMessage(participantId, text);
    if (t == Technology::Wifi) WifiP2p::Instance().SendMessage(participantId, text);
}

void MultiplayerCommunication::DispatchToList(const char* operation, const std::vector<std::string>& ids, const std::string& text) {
    std::optional<Technology> t = DispatchTechnology(operation, "unknown-game-type");
    if (!t || ids.empty()) return;
    world().Log("send", {{"to", Join(ids, ",")}, {"text", text}});
    if (t == Technology::Bluetooth) Bluetooth::Instance().SendMessage(ids, text);
    if (t == Technology::Wifi) WifiP2p::Instance().SendMessage(ids, text);
}

// ---- Receiving -------------------------------------------------------------------------

void MultiplayerCommunication::OnMessageReceived(const std::string& participantId, const std::string& message) {
    // Anything longer is refused by the parser unread; keeping only that much bounds what a
    // hostile peer can make us copy.
    std::string text = message.size() > M::MAX_MESSAGE_BYTES ? message.substr(0, M::MAX_MESSAGE_BYTES + 1) : message;
    world().Log("recv", {{"from", participantId}, {"text", text}});
    if (mMessages.size() >= MAX_QUEUED_MESSAGES) {
        ReportOverflow("OnMessageReceived", "inbox-full");
        return;
    }
    Enqueue(participantId, text);
}

void MultiplayerCommunication::Enqueue(const std::string& participantId, const std::string& message) {
    mMessages.push_back({participantId, message});
    mUpdateOn = true;
}

void MultiplayerCommunication::ReportOverflow(const char* operation, const char* code) {
    Count(Counter::Overflow);
    if (mOverflowReported) return;
    mOverflowReported = true;
    Error(kClass, operation, code);
}

void MultiplayerCommunication::Update() {
    if (!mUpdateOn) return;
    if (!mMessages.empty()) {
        Entry entry = std::move(mMessages.front());
        mMessages.pop_front();
        ProcessReceivedMessage(entry[0], entry[1]);
        return;
    }
    if (mPingCountdown.Active()) {
        mPingCountdown.Update(world().deltaTime());
        if (mPingCountdown.Finished()) OnPingTimeout();
        return;
    }
    if (mTimeoutCountdown.Active()) {
        mTimeoutCountdown.Update(world().deltaTime());
        if (mTimeoutCountdown.Finished()) {
            mTimeoutCountdown.Stop();
            OnTimeout();
        }
        return;
    }
    mUpdateOn = false;
}

void MultiplayerCommunication::ProcessReceivedMessage(const std::string& participantId, const std::string& message) {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    if (!mp->myParticipantOrNull()) {
        Error(kClass, kProcess, "my-participant-null");
        return;
    }

    M msg;
    std::string code = M::Parse(message, mReliable, msg);
    if (!code.empty()) {
        Count(Counter::Malformed);
        Error(kClass, kProcess, code);
        if (code == M::ERROR_ROOT_NULL) Error(kClass, kProcess, M::ERROR_TYPE_NOT_DEFINED);
        return;
    }
    const int type = msg.type();
    const int messageId = msg.id();

    if (mReliable && mRequestMessageConfirmation && type == M::TYPE_MESSAGE_CONFIRMATION) {
        OnConfirmation(participantId, msg);
        return;
    }
    if (type == M::TYPE_PING_MESSAGE) {
        DispatchToOne(kProcess, participantId, BuildMessage(PrepareMessage(M::TYPE_PING_MESSAGE_CONFIRMATION, false)),
                      "ping-message-unknown-game-type");
        return;
    }
    if (type == M::TYPE_PING_MESSAGE_CONFIRMATION) {
        OnPingAnswer(participantId);
        return;
    }
    // Until the host has told us who we are, only its hello counts.
    if (!mp->myIdChecked && type != M::TYPE_HELLO_MESSAGE) return;

    const bool server = mp->communicationRole == Role::Server;
    const bool clientServer = mp->communicationArchitecture == Architecture::ClientServer;
    if (server && !mServerForwardConfirmed) {
        if (mServerMessageQueue.size() >= MAX_QUEUED_MESSAGES) {
            ReportOverflow(kProcess, "server-queue-full");
            return;
        }
        mServerMessageQueue.push_back({participantId, message});
        return;
    }

    std::optional<std::string> addressee = msg.Get(M::MESSAGE_TO);
    std::optional<std::string> from = msg.Get(M::MESSAGE_FROM);
    const std::string authorId = (!from || *from == Multiplayer::HIDDEN_ADDRESS) ? participantId : *from;

    if (mp->connectedParticipantsCount() > 1 && clientServer && type != M::TYPE_HELLO_MESSAGE &&
        type != M::TYPE_BYE_MESSAGE && server) {
        if (mReliable && mRequestMessageConfirmation && (!mLastMessageConfirmed || !mServerForwardConfirmed)) {
            if (mServerMessageQueue.size() >= MAX_QUEUED_MESSAGES) {
                ReportOverflow(kProcess, "server-queue-full");
                return;
            }
            mServerMessageQueue.push_back({participantId, message});
            return;
        }
        ServerMessageForward(participantId, messageId, message);
    } else if (mReliable && type != M::TYPE_BYE_MESSAGE && mRequestMessageConfirmation) {
        ConfirmMessage(participantId, authorId, messageId);
    }

    MultiplayerParticipant* author = mp->GetParticipant(authorId);
    if (!author) {
        if (type == M::TYPE_HELLO_MESSAGE) return;
        Error(kClass, kProcess, "addresseeId-participant-null");
        LeaveMatch();
        return;
    }
    if (type == M::TYPE_BYE_MESSAGE) {
        // A Wi-Fi Direct host hands the leaver to its peer-disconnect handling (Bluetooth
        // reports the drop itself).
        if (mp->communicationRole == Role::Server && mp->technology == Technology::Wifi) WifiP2p::Instance().OnPeerDisconnected(participantId);
        return;
    }
    if (type == M::TYPE_HELLO_MESSAGE) {
        OnHello(participantId, authorId, msg);
        return;
    }

    MultiplayerParticipant* me = mp->myParticipantOrNull();
    if (addressee && me && *addressee != me->id) {
        // Not for us, but it still uses up the author's id. Only forward: a late copy of an
        // older message must not wind the counter back.
        if (mReliable && messageId > author->lastMessageId) {
            author->lastMessageId = messageId;
            CheckReceivedMessageQueue(authorId);
        }
        return;
    }

    if (mReliable) {
        // Any id already passed is a repeat (it was confirmed again above). Handling a late
        // copy would apply it twice and wind the counter back, stalling every later message.
        if (messageId > 0 && messageId <= author->lastMessageId) {
            Count(Counter::Duplicate);
            return;
        }
        if (type != M::TYPE_PARTICIPANT_CONNECTED && static_cast<long long>(messageId) > static_cast<long long>(author->lastMessageId) + 1) {
            if (mReceivedMessageQueue.size() >= MAX_QUEUED_MESSAGES) {
                ReportOverflow(kProcess, "received-queue-full");
                return;
            }
            Count(Counter::Held);
            mReceivedMessageQueue.push_back({authorId, message});
            mReceivedMessageIds.push_back(messageId);
            return;
        }
        if (messageId > 0) author->lastMessageId = messageId;
    }

    MultiplayerMessageProcessing::Instance().ProcessMessage(message);
    if (mReliable) CheckReceivedMessageQueue(authorId);
}

void MultiplayerCommunication::OnConfirmation(const std::string& participantId, const MultiplayerMessage& msg) {
    Multiplayer* mp = Multiplayer::Instance();
    std::optional<std::string> to = msg.Get(M::MESSAGE_TO);
    if (!to) {
        Error(kClass, kProcess, "MessageConfirmation-messsage-to-null");
        return;
    }
    const int messageId = msg.id();

    if (mIsServerForward) {
        if (*to != mServerForwardConfirmationTo) {
            // While a relay waits, nothing of mine waits (my sends queue behind it), so a
            // confirmation for me, or for an earlier relay of someone still here, is a late
            // copy of one already settled: a repeat crossed its confirmation. Not a fault.
            MultiplayerParticipant* self = mp->myParticipantOrNull();
            if ((self && *to == self->id) || mp->GetParticipant(*to)) {
                Count(Counter::Duplicate);
                return;
            }
            Error(kClass, kProcess, "MessageConfirmation-server-forward-wrong-participantId");
            LeaveMatch();
            return;
        }
        // Only a relay recipient's confirmation of this very relay counts; a late one for an
        // earlier relay would otherwise stand in for a recipient that never got this one.
        if (messageId != mServerForwardConfirmationMessageId || !Contains(mServerForwardRecipients, participantId) ||
            Contains(mServerForwardConfirmedBy, participantId))
            return;
        mServerForwardConfirmedBy.push_back(participantId);
        if (mServerForwardConfirmedBy.size() == mServerForwardRecipients.size()) {
            mServerForwardConfirmed = true;
            mIsServerForward = false;
            ConfirmMessage(mServerForwardConfirmationTo, mServerForwardConfirmationTo, messageId);
            mTimeoutCountdown.Stop();
            if (mp->isConnectionProblemDialogActive()) mp->HideConnectionProblemDialog();
            Count(Counter::Confirmed);
            CheckServerMessageQueue();
        }
        return;
    }

    MultiplayerParticipant* me = mp->myParticipantOrNull();
    if ((me && *to == me->id) || messageId == 0) {
        // A late copy confirming an earlier message must not confirm the one now waiting.
        if (messageId != mLastMessageSentId) return;
        if (mp->communicationArchitecture == Architecture::PeerToPeer || mp->communicationRole != Role::Server) {
            mLastMessageConfirmed = true;
        } else if (mLastMessageRecipient) {
            if (participantId == *mLastMessageRecipient)
                mLastMessageConfirmed = true;
            else
                Error(kClass, kProcess, "unknown-message-confirmation");
        } else {
            if (!Contains(mLastMessageConfirmedBy, participantId)) mLastMessageConfirmedBy.push_back(participantId);
            if (static_cast<int>(mLastMessageConfirmedBy.size()) == mp->connectedParticipantsCount()) mLastMessageConfirmed = true;
        }
        if (mLastMessageConfirmed) OnMessageConfirmed();
        return;
    }
    // A confirmation for another participant of ours comes from a relay already settled:
    // the relay was repeated while its first confirmation was on the way.
    if (mp->communicationRole == Role::Server && mp->GetParticipant(*to)) {
        Count(Counter::Duplicate);
        return;
    }
    Error(kClass, kProcess, "MessageConfirmation-wrong-participantId");
}

void MultiplayerCommunication::OnHello(const std::string& participantId, const std::string& authorId, const MultiplayerMessage& msg) {
    Multiplayer* mp = Multiplayer::Instance();
    if (mp->communicationRole == Role::Client) {
        // A client takes only the host's answer, and only once.
        if (mp->myIdChecked) return;
        if (authorId != mp->hostId()) return;
    }
    std::string name = msg.Get(M::PARTICIPANT_NAME).value_or("");
    std::optional<int> colorIndex = M::ParseInt(msg.Get(M::PARTICIPANT_COLOR_INDEX).value_or(""));
    if (!colorIndex) {
        Error(kClass, kProcess, "hello-message-color-index-parse-error");
        LeaveMatch();
        return;
    }
    std::optional<int> lastId = M::ParseInt(msg.Get(M::PARTICIPANT_LAST_MESSAGE_ID).value_or(""));
    if (!lastId) {
        Error(kClass, kProcess, "hello-message-last-message-id-parse-error");
        LeaveMatch();
        return;
    }
    std::optional<std::string> yourId = msg.Get(M::YOUR_PARTICIPANT_ID);

    MultiplayerParticipant* author = mp->GetParticipant(authorId);
    if (!author) return;
    author->lastMessageId = *lastId;
    std::string id = author->id;
    mp->SetParticipantColorIndex(id, author->selectedPlayerId, *colorIndex);

    MultiplayerParticipant* me = mp->myParticipantOrNull();
    if (!me) return;
    // An empty or missing "ypi" names nobody; it must not wipe our id.
    if (yourId && !yourId->empty() && *yourId != me->id) {
        if (mp->myIdChecked) {
            Error("MultiplayerMessageProcessing", kProcess, "ParticipantConnected-myId-already-checked-and-still-not-equals");
        } else {
            me->id = *yourId;
            mp->LogParticipant(*me);
        }
    }
    mp->myIdChecked = true;

    if (mp->technology == Technology::Wifi) mp->SetParticipantName(participantId, name);

    if (mp->communicationRole != Role::Server || mp->communicationArchitecture != Architecture::ClientServer) return;
    me = mp->myParticipantOrNull();
    if (!me) return;
    SendMessage(participantId, M::TYPE_HELLO_MESSAGE, M::Hello(me->id, me->name, me->colorIndex, mLastMessageId, participantId));
    mp->InformAfterNewConnect(participantId);
    if (mp->connectedParticipantsCount() >= 2) {
        MultiplayerParticipant* joined = mp->GetParticipant(authorId);
        SendMessageToAll(M::TYPE_PARTICIPANT_CONNECTED,
                         {{M::PARTICIPANT_ID, participantId},
                          {M::PARTICIPANT_NAME, name},
                          {M::PARTICIPANT_LAST_MESSAGE_ID, M::FormatInt(joined ? joined->lastMessageId : *lastId)}});
    }
}

void MultiplayerCommunication::OnPingAnswer(const std::string& participantId) {
    Multiplayer* mp = Multiplayer::Instance();
    MultiplayerParticipant* p = mp->GetParticipant(participantId);
    if (!p) {
        Error(kClass, kProcess, "ping-confirmation-participant-null");
        return;
    }
    // Count each pinged participant once, so a doubled answer cannot end the round for
    // someone who stayed silent.
    if (!Contains(mPingMessageRecipients, participantId) || Contains(mPingMessageConfirmedBy, participantId)) return;
    mPingMessageConfirmedBy.push_back(participantId);
    if (mp->state == Multiplayer::State::Connected) mp->SetHostConnectionInfoPanelParticipantConnected(*p);
    if (mPingMessageConfirmedBy.size() == mPingMessageRecipients.size()) {
        mPingCountdown.Stop();
        if (mp->state == Multiplayer::State::Connected) mp->HideHostConnectionInfoPanel();
    }
}

// ---- Confirmation, queues, time-outs ---------------------------------------------------

void MultiplayerCommunication::OnMessageConfirmed() {
    Multiplayer* mp = Multiplayer::Instance();
    mTimeoutCountdown.Stop();
    Count(Counter::Confirmed);
    if (mp && mp->isConnectionProblemDialogActive()) mp->HideConnectionProblemDialog();
    if (mp && mp->communicationRole == Role::Server)
        CheckServerMessageQueue();
    else
        CheckSendMessageQueue();
}

void MultiplayerCommunication::CheckSendMessageQueue() {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    // A message to a participant that has gone is dropped and the next one goes instead:
    // nothing would confirm the dropped one, so waiting for it would hold the queue forever.
    while (!mMessageQueue.empty()) {
        Entry entry = mMessageQueue.front();
        if (entry[0].empty()) {
            mMessageQueue.pop_front();
            SendToAll(entry[1]);
            return;
        }
        MultiplayerParticipant* p = mp->GetParticipant(entry[0]);
        if (!p) {
            Error(kClass, "CheckSendMessageQueue", "participant-null");
            LeaveMatch();
            return;
        }
        mMessageQueue.pop_front();
        if (IsConnected(*p)) {
            SendToOne(entry[0], entry[1]);
            return;
        }
    }
}

void MultiplayerCommunication::CheckServerMessageQueue() {
    if (mServerMessageQueue.empty()) {
        CheckSendMessageQueue();
        return;
    }
    Entry entry = std::move(mServerMessageQueue.front());
    mServerMessageQueue.pop_front();
    Enqueue(entry[0], entry[1]);
}

void MultiplayerCommunication::CheckReceivedMessageQueue(const std::string& participantId) {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    bool released = true;
    while (released) {
        released = false;
        for (std::size_t i = 0; i < mReceivedMessageQueue.size(); ++i) {
            if (mReceivedMessageQueue[i][0] != participantId) continue;
            MultiplayerParticipant* author = mp->GetParticipant(participantId);
            if (!author) {
                Error(kClass, "CheckReceivedMessageQueue", "participant-null");
                LeaveMatch();
                return;
            }
            const int id = mReceivedMessageIds[i];
            if (id > author->lastMessageId + 1LL) continue;
            std::string text = std::move(mReceivedMessageQueue[i][1]);
            mReceivedMessageQueue.erase(mReceivedMessageQueue.begin() + static_cast<std::ptrdiff_t>(i));
            mReceivedMessageIds.erase(mReceivedMessageIds.begin() + static_cast<std::ptrdiff_t>(i));
            // One the counter has already passed (it jumped past on a type 5) can never be
            // released; it is only dropped.
            if (id <= author->lastMessageId) {
                Count(Counter::Duplicate);
                released = true;
                break;
            }
            author->lastMessageId = id;
            MultiplayerMessageProcessing::Instance().ProcessMessage(text);
            released = true;
            break;
        }
    }
}

void MultiplayerCommunication::OnTimeout() {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    std::string text = "There is a connection problem.\nWaiting for response...";
    if (mp->communicationRole == Role::Server) {
        std::vector<std::string> names;
        if (mIsServerForward) {
            if (static_cast<int>(mServerForwardRecipients.size()) == mp->connectedParticipantsCount()) {
                // Someone dropped during the relay and everyone still here has it. The relay
                // ends here too: left set, later confirmations would be taken as the relay's.
                mServerForwardConfirmed = true;
                mIsServerForward = false;
                ConfirmMessage(mServerForwardConfirmationTo, mServerForwardConfirmationTo, mServerForwardConfirmationMessageId);
                // An earlier time-out may have shown the dialog; nothing else would hide it.
                if (mp->isConnectionProblemDialogActive()) mp->HideConnectionProblemDialog();
                CheckServerMessageQueue();
                return;
            }
            for (const std::string& id : mServerForwardRecipients) {
                if (Contains(mServerForwardConfirmedBy, id)) continue;
                MultiplayerParticipant* p = mp->GetParticipant(id);
                if (!p) {
                    Error(kClass, "Update", "Server-forward-participant-null");
                    LeaveMatch();
                    return;
                }
                names.push_back(PlainName(p->name));
            }
        } else if (mLastMessageRecipient) {
            MultiplayerParticipant* p = mp->GetParticipant(*mLastMessageRecipient);
            if (!p) {
                Error(kClass, "Update", "Not-server-forward-participant-null");
                LeaveMatch();
                return;
            }
            if (!IsConnected(*p)) {
                mLastMessageConfirmed = true;
                mLastMessageRecipient.reset();
                OnMessageConfirmed();
                return;
            }
            names.push_back(PlainName(p->name));
        } else {
            if (static_cast<int>(mLastMessageConfirmedBy.size()) == mp->connectedParticipantsCount()) {
                mLastMessageConfirmed = true;
                OnMessageConfirmed();
                return;
            }
            for (const MultiplayerParticipant& p : mp->participants())
                if (!Contains(mLastMessageConfirmedBy, p.id)) names.push_back(PlainName(p.name));
        }
        if (names.empty()) {
            Error(kClass, "Update", "server-participant-not-found");
            LeaveMatch();
            return;
        }
        text = "There is a connection problem with <b>" + Join(names, ", ") + "</b>.\nWaiting for response...";
    }
    mp->ShowConnectionProblemDialog(text);
    if (mIsServerForward)
        ServerMessageForwardRepeat();
    else
        SendRepeat();
}

// ---- Ping round --------------------------------------------------------------------------

void MultiplayerCommunication::StartPingConnectionCheck() {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    mPingMessageRecipients.clear();
    mPingMessageConfirmedBy.clear();
    if (mp->state == Multiplayer::State::Connected) mp->ShowHostConnectionInfoPanel();
    if (mp->communicationRole == Role::Server && mp->communicationArchitecture == Architecture::ClientServer) {
        for (const MultiplayerParticipant& p : mp->participants())
            if (IsConnected(p) && !Contains(mPingMessageRecipients, p.id)) mPingMessageRecipients.push_back(p.id);
    } else {
        std::string host = mp->hostId();
        if (host.empty())
            Error(kClass, "StartPingConnectionCheck", "host-id-null");
        else
            mPingMessageRecipients.push_back(host);
    }
    DispatchToList("StartPingConnectionCheck", mPingMessageRecipients, BuildMessage(PrepareMessage(M::TYPE_PING_MESSAGE, false)));
    mPingCountdown.Start();
    mUpdateOn = true;
}

void MultiplayerCommunication::OnPingTimeout() {
    Multiplayer* mp = Multiplayer::Instance();
    mPingCountdown.Stop();
    if (!mp) return;
    if (mPingMessageConfirmedBy.size() < mPingMessageRecipients.size()) {
        // A copy: the disconnect handling may end the match and clear the layer meanwhile.
        const std::vector<std::string> recipients = mPingMessageRecipients;
        const std::vector<std::string> answered = mPingMessageConfirmedBy;
        for (const std::string& id : recipients) {
            if (Contains(answered, id)) continue;
            switch (mp->technology) {
                case Technology::Online:
                    // No online transport in this build to hand the silent peer to.
                    break;
                case Technology::Bluetooth:
                    Bluetooth::Instance().OnDeviceDisconnected(id);
                    break;
                case Technology::Wifi:
                    WifiP2p::Instance().OnPeerDisconnected(id);
                    break;
                default:
                    Error(kClass, "Update", "ping-countdown-unknown-game-type");
                    break;
            }
        }
    }
    if (mp->state == Multiplayer::State::Connected) mp->HideHostConnectionInfoPanel();
}

// ---- Reset -------------------------------------------------------------------------------

void MultiplayerCommunication::ClearDisconnectedParticipantMessageQueue(const std::string& participantId) {
    for (std::size_t i = mMessageQueue.size(); i-- > 0;)
        if (!mMessageQueue[i][0].empty() && mMessageQueue[i][0] == participantId)
            mMessageQueue.erase(mMessageQueue.begin() + static_cast<std::ptrdiff_t>(i));
    for (std::size_t i = mReceivedMessageQueue.size(); i-- > 0;)
        if (mReceivedMessageQueue[i][0] == participantId) {
            mReceivedMessageQueue.erase(mReceivedMessageQueue.begin() + static_cast<std::ptrdiff_t>(i));
            mReceivedMessageIds.erase(mReceivedMessageIds.begin() + static_cast<std::ptrdiff_t>(i));
        }
    for (std::size_t i = mServerMessageQueue.size(); i-- > 0;)
        if (mServerMessageQueue[i][0] == participantId)
            mServerMessageQueue.erase(mServerMessageQueue.begin() + static_cast<std::ptrdiff_t>(i));
}

void MultiplayerCommunication::Clear() {
    bool anything = false;
    for (std::uint64_t n : mCounters) anything = anything || n > 0;
    if (anything) {
        world().Log("messaging", {{"sent", static_cast<std::int64_t>(counter(Counter::Sent))},
                                  {"repeated", static_cast<std::int64_t>(counter(Counter::Repeated))},
                                  {"confirmed", static_cast<std::int64_t>(counter(Counter::Confirmed))},
                                  {"duplicate", static_cast<std::int64_t>(counter(Counter::Duplicate))},
                                  {"held", static_cast<std::int64_t>(counter(Counter::Held))},
                                  {"malformed", static_cast<std::int64_t>(counter(Counter::Malformed))},
                                  {"overflow", static_cast<std::int64_t>(counter(Counter::Overflow))}});
        mCounters.fill(0);
    }
    mLastMessage.clear();
    mLastMessageId = 0;
    mLastMessageSentId = 0;
    mLastMessageConfirmed = true;
    mMessageQueue.clear();
    mReceivedMessageQueue.clear();
    mReceivedMessageIds.clear();
    mServerForwardConfirmed = true;
    mIsServerForward = false;
    // Client messages held behind the relay just abandoned belong to the match that is
    // ending; handed back in the next one they would be taken as that match's. The inbox
    // stays: a transport may deliver a new link's first text before it resets the match.
    mServerMessageQueue.clear();
    mTimeoutCountdown.Stop();
    mPingCountdown.Stop();
    mUpdateOn = false;
    mOverflowReported = false;
}

void MultiplayerCommunication::LeaveMatch() {
    if (Multiplayer* mp = Multiplayer::Instance()) mp->LeaveMatch();
}

}  // namespace quenlit
