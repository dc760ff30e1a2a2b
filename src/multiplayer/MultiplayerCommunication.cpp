/*
 * Sends the match's messages and, when confirmations are requested, holds the next one until the
 * current one is confirmed. A message is built with its id and type, then goes to the transport or
 * waits in mMessageQueue; a countdown repeats it while confirmations are due, and the last
 * confirmation releases the next. The server can also relay a client's message to the others, with
 * separate confirmation state, and it handles held client messages before its own. Received
 * messages are released per author in id order. Clear puts this state back to idle, and a
 * participant without a record ends the match.
 */
#include "multiplayer/MultiplayerCommunication.h"

#include <algorithm>

#include "engine/RichText.h"
#include "engine/World.h"
#include "multiplayer/MessageTransport.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerMessage.h"
#include "multiplayer/MultiplayerMessageProcessing.h"
#include "multiplayer/MultiplayerParticipant.h"
#include "util/Error.h"

namespace quenlit {

namespace {

constexpr const char* kClass = "MultiplayerCommunication";

using M = MultiplayerMessage;
using Role = Multiplayer::CommunicationRole;
using Architecture = Multiplayer::CommunicationArchitecture;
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
// tags of its own.
std::string PlainName(const std::string& name) { return engine::UntaggedText(name); }

bool IsConnected(const MultiplayerParticipant& p) { return p.status == Status::Connected; }

}  // namespace

MultiplayerCommunication* MultiplayerCommunication::Instance() { return engine::World::Current().Instance<MultiplayerCommunication>(); }

// Clear comes last because it stops the countdown and the ping round set up just before it.
// Confirmations start switched off, so messages go straight to the transport until they are
// requested.
void MultiplayerCommunication::Awake() {
    world().RegisterInstance(this);
    mReliable = true;
    mRequestMessageConfirmation = false;
    SetUpdateOn(false);
    mTimeoutCountdown = Countdown(false, MESSAGE_TIMEOUT);
    mPing = PingRound(MESSAGE_TIMEOUT);
    Clear();
}

void MultiplayerCommunication::OnDestroy() { world().UnregisterInstance(this); }

// Switching confirmations off also switches updates off; a ping round, a wait or a quiet time
// switches them on again when it needs them.
void MultiplayerCommunication::SetRequestMessageConfirmation(bool v) {
    mRequestMessageConfirmation = v;
    SetUpdateOn(v);
}

// ---- Sending ---------------------------------------------------------------------------

MessagePairs MultiplayerCommunication::PrepareMessage(int type, bool withMessageId) {
    // A message to all takes a new id; one to a single participant carries 0 and leaves the
    // counter alone. CheckReceivedMessageQueue releases an author's messages in unbroken id order,
    // so a number spent on a message the others never get would leave a gap they wait on. Two
    // broadcasts, a single message and another broadcast carry 1, 2, 0 and 3.
    MessagePairs pairs;
    if (mReliable) {
        if (withMessageId) ++mLastMessageId;
        pairs.emplace_back(M::MESSAGE_ID, M::FormatInt(withMessageId ? mLastMessageId : 0));
    }
    pairs.emplace_back(M::MESSAGE_TYPE, M::FormatInt(type));
    Multiplayer* mp = Multiplayer::Instance();
    // The server may relay a client's text to the others, so the text itself names its author.
    if (mp && mp->communicationArchitecture == Architecture::ClientServer && mp->communicationRole == Role::Client) {
        MultiplayerParticipant* me = mp->myParticipantOrNull();
        if (me) pairs.emplace_back(M::MESSAGE_FROM, me->id);
    }
    return pairs;
}

std::string MultiplayerCommunication::BuildMessage(const MessagePairs& pairs) { return M::Build(pairs); }

// Copies byte for byte without changing the encoding; GetString is the reverse.
std::vector<std::uint8_t> MultiplayerCommunication::GetBytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string MultiplayerCommunication::GetString(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The id is taken here even when the text has to queue, so queued broadcasts keep the order of
// their ids. An empty recipient in the queue entry stands for everyone, which
// CheckSendMessageQueue relies on.
void MultiplayerCommunication::SendMessageToAll(int type, const MessagePairs& data) {
    MessagePairs pairs = PrepareMessage(type, true);
    pairs.insert(pairs.end(), data.begin(), data.end());
    std::string text = BuildMessage(pairs);
    if (!mReliable || !mRequestMessageConfirmation || SendIdle())
        SendToAll(text);
    else
        mMessageQueue.push_back({std::string(), std::move(text)});
}

// Besides an idle line, the recipient's quiet time must be over. HoldForQuiet is asked last
// because it has an effect: it starts the countdown after which the queue is taken up again.
void MultiplayerCommunication::SendMessage(const std::string& participantId, int type, const MessagePairs& data) {
    MessagePairs pairs = PrepareMessage(type, false);
    pairs.insert(pairs.end(), data.begin(), data.end());
    Multiplayer* mp = Multiplayer::Instance();
    if (mp && mp->communicationArchitecture == Architecture::ClientServer) pairs.emplace_back(M::MESSAGE_TO, participantId);
    std::string text = BuildMessage(pairs);
    if (!mReliable || !mRequestMessageConfirmation || (SendIdle() && !HoldForQuiet(participantId)))
        SendToOne(participantId, text);
    else
        mMessageQueue.push_back({participantId, std::move(text)});
}

// An empty mLastMessageRecipient marks a message to all, and the repeat and time-out code branch
// on it. The list of confirmers is emptied here, or participants who confirmed the previous
// broadcast would count as having confirmed this one.
void MultiplayerCommunication::SendToAll(const std::string& text) {
    mLastMessageRecipient.reset();
    mLastMessageConfirmed = false;
    mLastMessageConfirmedBy.clear();
    mLastMessage = text;
    M sent;
    // The id is read back from the text because a queued message may leave after later ones have
    // raised the counter. With 5, 6 and 7 built and 5 now leaving the queue, mLastMessageId is 7
    // but the id sent is 5. Text that fails to parse gives 0.
    mLastMessageSentId = M::Parse(text, mReliable, sent).empty() ? sent.id() : 0;
    Count(Counter::Sent);
    DispatchToAll("Send-all", text);
    if (mReliable && mRequestMessageConfirmation) StartWaiting();
}

void MultiplayerCommunication::SendToOne(const std::string& participantId, const std::string& text) {
    mLastMessageRecipient = participantId;
    mLastMessageConfirmed = false;
    mLastMessage = text;
    // Matches the 0 that PrepareMessage writes into a message for one participant.
    mLastMessageSentId = 0;
    Count(Counter::Sent);
    DispatchToOne("Send-participant", participantId, text);
    if (mReliable && mRequestMessageConfirmation) StartWaiting();
}

// Each send or repeat starts the countdown anew. Updates are switched on as well, because Clear
// may have turned them off while confirmations stayed requested.
void MultiplayerCommunication::StartWaiting() {
    mTimeoutCountdown.Start();
    SetUpdateOn(true);
}

// Resends the stored text unchanged, so a repeated broadcast keeps its id and takes no new place
// in the order. It goes again just to connected participants who have not confirmed: with A
// confirmed, B silent and C disconnected, B alone gets it.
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
        // A disconnected participant can still have a record, with another status. No record at
        // all means the match state no longer fits the message, so the match is left.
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

// Bypasses the queue, the Sent counter and the wait: a confirmation is not itself confirmed, or
// each one would call for another.
void MultiplayerCommunication::SendConfirmation(const std::string& participantId, const std::string& text) {
    DispatchToOne("SendConfirmation", participantId, text);
}

// The message is sent to participantId, while addresseeId is the id written inside it.
void MultiplayerCommunication::ConfirmMessage(const std::string& participantId, const std::string& addresseeId, int messageId) {
    SendConfirmation(participantId, BuildMessage(M::Confirmation(messageId, addresseeId)));
}

// Relays one client's message to the other connected participants: with A, B and C connected and a
// message from B, to A and C. The list is fixed at this moment, so someone who connects later is
// not waited for.
void MultiplayerCommunication::ServerMessageForward(const std::string& fromParticipantId, int messageId, const std::string& message) {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    mIsServerForward = true;
    mServerForwardRecipients.clear();
    for (const MultiplayerParticipant& p : mp->participants())
        if (IsConnected(p) && p.id != fromParticipantId) mServerForwardRecipients.push_back(p.id);
    bool confirmed = mReliable && mRequestMessageConfirmation;
    if (confirmed) {
        // Kept apart from mLastMessage and its confirmers, so a repeat of the relay sends the
        // client's text. The author's id and message id are remembered because the author gets its
        // confirmation when the relay ends, not when it starts.
        mServerForwardMessage = message;
        mServerForwardConfirmed = false;
        mServerForwardConfirmationTo = fromParticipantId;
        mServerForwardConfirmationMessageId = messageId;
        mServerForwardConfirmedBy.clear();
    }
    DispatchToList("ServerMessageForward", mServerForwardRecipients, message);
    if (confirmed) StartWaiting();
}

// Sends again to those original recipients who are still connected and have not confirmed. The ids
// are gathered first, so a missing record ends the match before anything is resent. When nobody
// qualifies, nothing goes out but the countdown still restarts, and the next time-out looks again.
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

// Every send is logged as the wire ("send") before the transport takes it; a transport
// that is not built (online play) leaves the log line as all there is.
MessageTransport* MultiplayerCommunication::TransportOr(const char* operation, const char* code) {
    // The operation and code serve just the error report. Callers must handle nullptr, which also
    // comes back, unreported, when there is no Multiplayer.
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return nullptr;
    MessageTransport* transport = mp->transport();
    if (!transport) Error(kClass, operation, code);
    return transport;
}

void MultiplayerCommunication::DispatchToAll(const char* operation, const std::string& text) {
    MessageTransport* transport = TransportOr(operation, "unknown-game-type");
    if (!transport) return;
    world().Log("send", {{"to", "all"}, {"text", text}});
    transport->SendToAll(text);
}

void MultiplayerCommunication::DispatchToOne(const char* operation, const std::string& participantId,
                                             const std::string& text, const char* unknownCode) {
    MessageTransport* transport = TransportOr(operation, unknownCode);
    if (!transport) return;
    world().Log("send", {{"to", participantId}, {"text", text}});
    transport->SendTo(participantId, text);
}

void MultiplayerCommunication::DispatchToList(const char* operation, const std::vector<std::string>& ids, const std::string& text) {
    // The transport is looked up before the list is tested, so a missing one is reported even when
    // there is nobody to send to. An empty list is neither logged nor sent.
    MessageTransport* transport = TransportOr(operation, "unknown-game-type");
    if (!transport || ids.empty()) return;
    world().Log("send", {{"to", Join(ids, ",")}, {"text", text}});
    transport->SendTo(ids, text);
}

// ---- Confirmation, queues, time-outs ---------------------------------------------------

void MultiplayerCommunication::OnMessageConfirmed() {
    // Ends the wait for the current message and starts the next step. The countdown stops before
    // the queues run, because a message they send starts it again; stopping it afterwards would
    // leave that message without a time-out.
    Multiplayer* mp = Multiplayer::Instance();
    mTimeoutCountdown.Stop();
    Count(Counter::Confirmed);
    if (mp && mp->isConnectionProblemDialogActive()) mp->HideConnectionProblemDialog();
    // The server first takes up client messages held behind the finished step; a client goes
    // straight to its own queue.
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
        // A copy, since pop_front destroys the queued entry before its text is sent. Element 0 is
        // the recipient and element 1 the text.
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
        // Asked before the entry is removed: during the quiet time it stays at the front and
        // OnQuietOver comes back for it. The messages behind it wait too, which keeps their order.
        if (IsConnected(*p) && HoldForQuiet(entry[0])) return;
        mMessageQueue.pop_front();
        if (IsConnected(*p)) {
            SendToOne(entry[0], entry[1]);
            return;
        }
    }
}

// Disconnected participants do not count: with A and B confirmed and C gone the result is true. It
// is also true when nobody is connected, so a broadcast whose recipients have all dropped does not
// wait forever.
bool MultiplayerCommunication::AllConnectedConfirmed() const {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return false;
    for (const MultiplayerParticipant& p : mp->participants())
        if (IsConnected(p) && !Contains(mLastMessageConfirmedBy, p.id)) return false;
    return true;
}

// Tells whether a message to this participant must wait and, if so, starts a countdown for the
// time left. Messages to one participant share id 0, so the id alone cannot tell which of two a
// confirmation belongs to. With a noted time of 10, a quiet time of 2 and a clock at 11.5, 0.5 is
// left; from 12 on the answer is false. On true the caller must leave the message queued.
bool MultiplayerCommunication::HoldForQuiet(const std::string& participantId) {
    auto last = mLastZeroConfirmationAt.find(participantId);
    if (last == mLastZeroConfirmationAt.end()) return false;
    double left = last->second + ONE_MESSAGE_QUIET_TIME - world().time();
    if (left <= 0) return false;
    mQuietCountdown.SetInitTime(static_cast<float>(left));
    mQuietCountdown.Start();
    SetUpdateOn(true);
    return true;
}

// Takes the queues up again after a hold. While a message or relay is unconfirmed it sends
// nothing, since a new send would overwrite the state of the message being waited for.
void MultiplayerCommunication::OnQuietOver() {
    // The wait took the place of a confirmed step: held client text goes first, as there.
    if (!mLastMessageConfirmed || !mServerForwardConfirmed) return;
    Multiplayer* mp = Multiplayer::Instance();
    if (mp && mp->communicationRole == Role::Server)
        CheckServerMessageQueue();
    else
        CheckSendMessageQueue();
}

// Hands back one held client message per call, marked so that Enqueue can tell it from a fresh
// arrival. The server's own queue gets its turn once no client message is held.
void MultiplayerCommunication::CheckServerMessageQueue() {
    if (mServerMessageQueue.empty()) {
        CheckSendMessageQueue();
        return;
    }
    Inbound in = std::move(mServerMessageQueue.front());
    mServerMessageQueue.pop_front();
    in.handedBack = true;
    Enqueue(std::move(in));
}

// Releases an author's held messages for as long as they continue its counter. With the counter at
// 4 and 5, 6 and 8 held, 5 and 6 are processed and 8 stays until 7 has come.
void MultiplayerCommunication::CheckReceivedMessageQueue(const std::string& participantId) {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    while (mReceivedMessageQueue.HasAuthor(participantId)) {
        // Looked up anew each round: the pointer may lead into the participants vector, and
        // processing a message could change that vector.
        MultiplayerParticipant* author = mp->GetParticipant(participantId);
        if (!author) {
            Error(kClass, "CheckReceivedMessageQueue", "participant-null");
            LeaveMatch();
            return;
        }
        // The 1LL makes the sum 64 bits wide, so a counter at the top of the int range cannot
        // overflow.
        std::optional<HeldMessages::Held> next = mReceivedMessageQueue.TakeFirstUpTo(participantId, author->lastMessageId + 1LL);
        if (!next) return;
        // One the counter has already passed (it jumped past on a type 5) can never be
        // released; it is only dropped.
        if (next->message.id() <= author->lastMessageId) {
            Count(Counter::Duplicate);
            continue;
        }
        // The counter moves on before the message is processed, so code reached from there already
        // sees it as taken. An unreadable message moves it too but is not processed; otherwise the
        // ones after it would be held for good.
        author->lastMessageId = next->message.id();
        if (!next->unreadable) MultiplayerMessageProcessing::Instance().ProcessMessage(next->message, participantId);
    }
}

// Works out whom the server is still waiting for when the countdown runs out. True means names is
// filled and the message should be repeated; false means the wait is over or the match was left,
// and the caller must not repeat. It uses Multiplayer without a test, so the caller has to make
// sure there is one.
bool MultiplayerCommunication::CollectServerWaitNames(std::vector<std::string>& names) {
    Multiplayer* mp = Multiplayer::Instance();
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
            return false;
        }
        for (const std::string& id : mServerForwardRecipients) {
            if (Contains(mServerForwardConfirmedBy, id)) continue;
            MultiplayerParticipant* p = mp->GetParticipant(id);
            if (!p) {
                Error(kClass, "Update", "Server-forward-participant-null");
                LeaveMatch();
                return false;
            }
            names.push_back(PlainName(p->name));
        }
    } else if (mLastMessageRecipient) {
        MultiplayerParticipant* p = mp->GetParticipant(*mLastMessageRecipient);
        if (!p) {
            Error(kClass, "Update", "Not-server-forward-participant-null");
            LeaveMatch();
            return false;
        }
        // The sole recipient has gone and will not confirm, so the message counts as confirmed and
        // the queues move on.
        if (!IsConnected(*p)) {
            mLastMessageConfirmed = true;
            mLastMessageRecipient.reset();
            OnMessageConfirmed();
            return false;
        }
        names.push_back(PlainName(p->name));
    } else {
        if (AllConnectedConfirmed()) {
            mLastMessageConfirmed = true;
            OnMessageConfirmed();
            return false;
        }
        for (const MultiplayerParticipant& p : mp->participants())
            if (!Contains(mLastMessageConfirmedBy, p.id)) names.push_back(PlainName(p.name));
    }
    // The wait is not over, yet there is nobody to wait for. Repeating could not resolve that, so
    // the match is left.
    if (names.empty()) {
        Error(kClass, "Update", "server-participant-not-found");
        LeaveMatch();
        return false;
    }
    return true;
}

// Shows the dialog and repeats the message, or the relay if one is under way. The repeat restarts
// the countdown, so this runs again after each further time-out until the wait ends. The server
// names the participants it waits for; a client shows the text without names.
void MultiplayerCommunication::OnTimeout() {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    std::string text = "There is a connection problem.\nWaiting for response...";
    if (mp->communicationRole == Role::Server) {
        std::vector<std::string> names;
        if (!CollectServerWaitNames(names)) return;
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
    // The server of a client-server match pings its connected participants; otherwise the host is
    // the one recipient. Without a host id the round starts with an empty list and nothing is
    // sent. The ping is dispatched directly, past the queue and the confirmation wait, so it can
    // go out while another message is unconfirmed.
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    mPing.Reset();
    if (mp->state == Multiplayer::State::Connected) mp->ShowHostConnectionInfoPanel();
    std::vector<std::string> recipients;
    if (mp->communicationRole == Role::Server && mp->communicationArchitecture == Architecture::ClientServer) {
        for (const MultiplayerParticipant& p : mp->participants())
            if (IsConnected(p)) recipients.push_back(p.id);
    } else {
        std::string host = mp->hostId();
        if (host.empty())
            Error(kClass, "StartPingConnectionCheck", "host-id-null");
        else
            recipients.push_back(host);
    }
    mPing.Start(recipients);
    DispatchToList("StartPingConnectionCheck", mPing.recipients(), BuildMessage(PrepareMessage(M::TYPE_PING_MESSAGE, false)));
    // Updates can be off here, as they are switched off along with confirmations.
    SetUpdateOn(true);
}

void MultiplayerCommunication::OnPingTimeout() {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    // A copy: the disconnect handling may end the match and clear the layer meanwhile.
    for (const std::string& id : mPing.Silent()) {
        if (MessageTransport* transport = mp->transport())
            transport->OnPeerSilent(id);
        else
            Error(kClass, "Update", "ping-countdown-unknown-game-type");
    }
    // The state is read after the loop, because handling a silent peer may have ended the match.
    // The panel is hidden in the same state in which the round's start showed it.
    if (mp->state == Multiplayer::State::Connected) mp->HideHostConnectionInfoPanel();
}

// ---- Reset -------------------------------------------------------------------------------

void MultiplayerCommunication::ClearDisconnectedParticipantMessageQueue(const std::string& participantId) {
    // Runs backwards so that an erase does not shift entries still to be visited: erasing entry 2
    // of 5 moves just 3 and 4, already done. Entries with an empty recipient are broadcasts and
    // stay for the others.
    for (std::size_t i = mMessageQueue.size(); i-- > 0;)
        if (!mMessageQueue[i][0].empty() && mMessageQueue[i][0] == participantId)
            mMessageQueue.erase(mMessageQueue.begin() + static_cast<std::ptrdiff_t>(i));
    mReceivedMessageQueue.DropAuthor(participantId);
    mWelcomed.erase(std::remove(mWelcomed.begin(), mWelcomed.end(), participantId), mWelcomed.end());
    // Messages from the departed client that still wait behind a relay go as well, or
    // CheckServerMessageQueue would hand them back later.
    for (std::size_t i = mServerMessageQueue.size(); i-- > 0;)
        if (mServerMessageQueue[i].from == participantId)
            mServerMessageQueue.erase(mServerMessageQueue.begin() + static_cast<std::ptrdiff_t>(i));
}

void MultiplayerCommunication::Clear() {
    // The totals are logged just when something was counted, so a second Clear in a row writes no
    // line.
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
    // PrepareMessage raises the counter before using it, so the next broadcast carries id 1.
    mLastMessageId = 0;
    mLastMessageSentId = 0;
    // True is the idle value of this flag and of mServerForwardConfirmed. If an abandoned message
    // left either one false, OnQuietOver would keep returning without sending.
    mLastMessageConfirmed = true;
    mMessageQueue.clear();
    mReceivedMessageQueue.Clear();
    mServerForwardConfirmed = true;
    mIsServerForward = false;
    // Client messages held behind the relay just abandoned belong to the match that is
    // ending; handed back in the next one they would be taken as that match's. The inbox
    // stays: a transport may deliver a new link's first text before it resets the match.
    mServerMessageQueue.clear();
    mTimeoutCountdown.Stop();
    mQuietCountdown.Stop();
    mLastZeroConfirmationAt.clear();
    mWelcomed.clear();
    mPing.Stop();
    SetUpdateOn(false);
    mOverflowReported = false;
}

// Does nothing without a Multiplayer. Callers return right after it, since leaving the match may
// clear the queues and flags they were working on.
void MultiplayerCommunication::LeaveMatch() {
    if (Multiplayer* mp = Multiplayer::Instance()) mp->LeaveMatch();
}

}  // namespace quenlit
