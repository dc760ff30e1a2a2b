// The receiving half of the message layer: the inbox, the per-frame step and the steps
// one received message goes through (parse, link-level answers, relay or confirmation,
// the hello handshake, ordering per author) before it is handed on parsed.
#include <algorithm>

#include "engine/World.h"
#include "multiplayer/MessageTransport.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/MultiplayerMessage.h"
#include "multiplayer/MultiplayerMessageProcessing.h"
#include "multiplayer/MultiplayerParticipant.h"
#include "util/Error.h"

namespace quenlit {

namespace {

constexpr const char* kClass = "MultiplayerCommunication";
constexpr const char* kProcess = "ProcessReceivedMessage";

using M = MultiplayerMessage;
using Role = Multiplayer::CommunicationRole;
using Architecture = Multiplayer::CommunicationArchitecture;

bool Contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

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
    Enqueue({participantId, std::move(text), std::nullopt});
}

void MultiplayerCommunication::Enqueue(Inbound in) {
    mMessages.push_back(std::move(in));
    SetUpdateOn(true);
}

void MultiplayerCommunication::HoldForServer(Inbound& in) {
    if (mServerMessageQueue.size() >= MAX_QUEUED_MESSAGES) {
        ReportOverflow(kProcess, "server-queue-full");
        return;
    }
    mServerMessageQueue.push_back(std::move(in));
}

void MultiplayerCommunication::ReportOverflow(const char* operation, const char* code) {
    Count(Counter::Overflow);
    if (mOverflowReported) return;
    mOverflowReported = true;
    Error(kClass, operation, code);
}

void MultiplayerCommunication::Update() {
    if (!mMessages.empty()) {
        Inbound in = std::move(mMessages.front());
        mMessages.pop_front();
        ProcessReceivedMessage(in);
        return;
    }
    if (mPing.active()) {
        if (mPing.Advance(world().deltaTime())) OnPingTimeout();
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
    if (mQuietCountdown.Active()) {
        mQuietCountdown.Update(world().deltaTime());
        if (mQuietCountdown.Finished()) {
            mQuietCountdown.Stop();
            OnQuietOver();
        }
        return;
    }
    SetUpdateOn(false);
}

void MultiplayerCommunication::ProcessReceivedMessage(Inbound& in) {
    const bool handedBack = in.handedBack;
    ProcessInbound(in);
    // Held client text comes back one message per confirmed step. One that started no new
    // wait (a repeat, a hello) must pass the turn on, or the rest would stay held for good.
    if (handedBack && SendIdle()) CheckServerMessageQueue();
}

void MultiplayerCommunication::ProcessInbound(Inbound& in) {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    if (!mp->myParticipantOrNull()) {
        Error(kClass, kProcess, "my-participant-null");
        return;
    }
    if (!ParseInbound(in)) return;
    if (HandleLinkMessage(in.from, *in.parsed)) return;
    const int type = in.parsed->type();
    std::optional<std::string> from = in.parsed->Get(M::MESSAGE_FROM);
    const std::string authorId = (!from || *from == Multiplayer::HIDDEN_ADDRESS) ? in.from : *from;
    // Until the host has told us who we are, only its hello counts. What came before it is
    // behind the counters the hello and the participant list bring, so it is confirmed
    // (a host waiting for it would otherwise hold our hello behind it for ever) and dropped.
    if (!mp->myIdChecked && type != M::TYPE_HELLO_MESSAGE) {
        if (mReliable && mRequestMessageConfirmation && type != M::TYPE_BYE_MESSAGE) ConfirmMessage(in.from, authorId, in.parsed->id());
        return;
    }
    if (HoldBehindRelay(in)) return;
    if (!AuthorMayBe(in, authorId)) {
        Error(kClass, kProcess, "author-not-sender");
        return;
    }
    if (!RelayOrConfirm(in, authorId)) return;
    HandleFromParticipant(in, authorId);
}

bool MultiplayerCommunication::AuthorMayBe(const Inbound& in, const std::string& authorId) {
    // A hello names its sender before ids are settled, and a bye acts on the link it came
    // by; everything else speaks for the device that sent it, or comes relayed by the host.
    const int type = in.parsed->type();
    if (authorId == in.from || type == M::TYPE_HELLO_MESSAGE || type == M::TYPE_BYE_MESSAGE) return true;
    Multiplayer* mp = Multiplayer::Instance();
    return mp->communicationRole == Role::Client && !mp->participants().empty() && mp->participants().front().id == in.from;
}

bool MultiplayerCommunication::ParseInbound(Inbound& in) {
    // Text handed back from behind a relay was parsed when it first arrived.
    if (in.parsed) return true;
    MultiplayerMessage msg;
    std::string code = M::Parse(in.text, mReliable, msg);
    if (code.empty()) {
        in.parsed = std::move(msg);
        return true;
    }
    Count(Counter::Malformed);
    Error(kClass, kProcess, code);
    if (code == M::ERROR_ROOT_NULL) Error(kClass, kProcess, M::ERROR_TYPE_NOT_DEFINED);
    // A counted message that can never be handled still takes its place in its sender's
    // order: it is confirmed, relayed and counted like any other but not handled, so the
    // sender stops repeating it and its later messages are not held behind it for ever.
    if (!mReliable) return false;
    in.parsed = M::SalvageHeader(in.text);
    in.unreadable = in.parsed.has_value();
    return in.unreadable;
}

bool MultiplayerCommunication::HandleLinkMessage(const std::string& participantId, const MultiplayerMessage& msg) {
    const int type = msg.type();
    if (mReliable && mRequestMessageConfirmation && type == M::TYPE_MESSAGE_CONFIRMATION) {
        OnConfirmation(participantId, msg);
        return true;
    }
    if (type == M::TYPE_PING_MESSAGE) {
        DispatchToOne(kProcess, participantId, BuildMessage(PrepareMessage(M::TYPE_PING_MESSAGE_CONFIRMATION, false)),
                      "ping-message-unknown-game-type");
        return true;
    }
    if (type == M::TYPE_PING_MESSAGE_CONFIRMATION) {
        OnPingAnswer(participantId);
        return true;
    }
    return false;
}

bool MultiplayerCommunication::HoldBehindRelay(Inbound& in) {
    Multiplayer* mp = Multiplayer::Instance();
    if (mp->communicationRole != Role::Server || mServerForwardConfirmed) return false;
    HoldForServer(in);
    return true;
}

bool MultiplayerCommunication::RelayOrConfirm(Inbound& in, const std::string& authorId) {
    Multiplayer* mp = Multiplayer::Instance();
    const int type = in.parsed->type();
    const int messageId = in.parsed->id();
    const bool relays = mp->connectedParticipantsCount() > 1 && mp->communicationArchitecture == Architecture::ClientServer &&
                        type != M::TYPE_HELLO_MESSAGE && type != M::TYPE_BYE_MESSAGE && mp->communicationRole == Role::Server;
    if (relays) {
        // A repeat of a message already relayed and handled is only confirmed again: its
        // relay is over, and relaying every repeat would let one slow link flood the queue
        // behind it until the host's own messages never go.
        MultiplayerParticipant* author = mp->GetParticipant(authorId);
        if (mReliable && author && messageId > 0 && messageId <= author->lastMessageId) {
            if (mRequestMessageConfirmation) ConfirmMessage(in.from, authorId, messageId);
            Count(Counter::Duplicate);
            return false;
        }
        if (mReliable && mRequestMessageConfirmation && !SendIdle()) {
            HoldForServer(in);
            return false;
        }
        ServerMessageForward(in.from, messageId, in.text);
    } else if (mReliable && type != M::TYPE_BYE_MESSAGE && mRequestMessageConfirmation) {
        ConfirmMessage(in.from, authorId, messageId);
    }
    return true;
}

void MultiplayerCommunication::HandleFromParticipant(const Inbound& in, const std::string& authorId) {
    Multiplayer* mp = Multiplayer::Instance();
    const MultiplayerMessage& msg = *in.parsed;
    const int type = msg.type();
    MultiplayerParticipant* author = mp->GetParticipant(authorId);
    if (!author) {
        if (type == M::TYPE_HELLO_MESSAGE) return;
        Error(kClass, kProcess, "addresseeId-participant-null");
        // A client missed whom its host relays for, so the match is in doubt; a host only
        // refuses a device that is not in its match.
        if (mp->communicationRole != Role::Server) LeaveMatch();
        return;
    }
    if (type == M::TYPE_BYE_MESSAGE) {
        if (mp->communicationRole == Role::Server)
            if (MessageTransport* transport = mp->transport()) transport->OnPeerBye(in.from);
        return;
    }
    if (type == M::TYPE_HELLO_MESSAGE) {
        OnHello(in.from, authorId, msg);
        return;
    }
    std::optional<std::string> addressee = msg.Get(M::MESSAGE_TO);
    MultiplayerParticipant* me = mp->myParticipantOrNull();
    if (addressee && me && *addressee != me->id) {
        // Not for us, but it still uses up the author's id. Only forward: a late copy of an
        // older message must not wind the counter back.
        if (mReliable && msg.id() > author->lastMessageId) {
            author->lastMessageId = msg.id();
            CheckReceivedMessageQueue(authorId);
        }
        return;
    }
    Deliver(authorId, msg, in.unreadable);
}

void MultiplayerCommunication::Deliver(const std::string& authorId, const MultiplayerMessage& msg, bool unreadable) {
    if (mReliable) {
        MultiplayerParticipant* author = Multiplayer::Instance()->GetParticipant(authorId);
        const int messageId = msg.id();
        // Any id already passed is a repeat (it was confirmed again above). Handling a late
        // copy would apply it twice and wind the counter back, stalling every later message.
        if (messageId > 0 && messageId <= author->lastMessageId) {
            Count(Counter::Duplicate);
            return;
        }
        if (msg.type() != M::TYPE_PARTICIPANT_CONNECTED && static_cast<long long>(messageId) > static_cast<long long>(author->lastMessageId) + 1) {
            if (mReceivedMessageQueue.size() >= MAX_QUEUED_MESSAGES) {
                ReportOverflow(kProcess, "received-queue-full");
                return;
            }
            Count(Counter::Held);
            mReceivedMessageQueue.Hold(authorId, msg, unreadable);
            return;
        }
        if (messageId > 0) author->lastMessageId = messageId;
    }
    if (!unreadable) MultiplayerMessageProcessing::Instance().ProcessMessage(msg, authorId);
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
        OnRelayConfirmation(participantId, *to, messageId);
        return;
    }
    // Confirmations of messages to one carry no id of their own (0): a second one from the
    // same device is as likely a late copy for the message before. The next message to it
    // waits until its copies have died down (see HoldForQuiet).
    if (messageId == 0) mLastZeroConfirmationAt[participantId] = world().time();
    MultiplayerParticipant* me = mp->myParticipantOrNull();
    if ((me && *to == me->id) || messageId == 0) {
        // A late copy confirming an earlier message must not confirm the one now waiting,
        // nor, when nothing waits, run the confirmed step again.
        if (messageId != mLastMessageSentId || mLastMessageConfirmed) return;
        if (mp->communicationArchitecture == Architecture::PeerToPeer || mp->communicationRole != Role::Server) {
            mLastMessageConfirmed = true;
        } else if (mLastMessageRecipient) {
            if (participantId == *mLastMessageRecipient)
                mLastMessageConfirmed = true;
            else if (messageId == 0 && mp->GetParticipant(participantId))
                Count(Counter::Duplicate);  // a late copy for an earlier message to that device
            else
                Error(kClass, kProcess, "unknown-message-confirmation");
        } else {
            if (!Contains(mLastMessageConfirmedBy, participantId)) mLastMessageConfirmedBy.push_back(participantId);
            if (AllConnectedConfirmed()) mLastMessageConfirmed = true;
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

void MultiplayerCommunication::OnRelayConfirmation(const std::string& participantId, const std::string& to, int messageId) {
    Multiplayer* mp = Multiplayer::Instance();
    if (to != mServerForwardConfirmationTo) {
        // While a relay waits, nothing of mine waits (my sends queue behind it), so a
        // confirmation for me, or for an earlier relay of someone still here, is a late
        // copy of one already settled: a repeat crossed its confirmation. Not a fault.
        MultiplayerParticipant* self = mp->myParticipantOrNull();
        if ((self && to == self->id) || mp->GetParticipant(to)) {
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
    if (mServerForwardConfirmedBy.size() != mServerForwardRecipients.size()) return;
    mServerForwardConfirmed = true;
    mIsServerForward = false;
    ConfirmMessage(mServerForwardConfirmationTo, mServerForwardConfirmationTo, messageId);
    mTimeoutCountdown.Stop();
    if (mp->isConnectionProblemDialogActive()) mp->HideConnectionProblemDialog();
    Count(Counter::Confirmed);
    CheckServerMessageQueue();
}

void MultiplayerCommunication::OnHello(const std::string& participantId, const std::string& authorId, const MultiplayerMessage& msg) {
    Multiplayer* mp = Multiplayer::Instance();
    // A client repeats its hello until it is confirmed; our answer goes out again by itself
    // until it is. Answering each repeat would announce the client to the others again,
    // to devices that may not yet have been answered themselves.
    if (mp->communicationRole == Role::Server && Contains(mWelcomed, participantId)) {
        Count(Counter::Duplicate);
        return;
    }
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
    // A repeated hello (its confirmation was lost) can arrive after the sender's later
    // messages; taking its counter again would hold every next message for ever.
    author->lastMessageId = std::max(author->lastMessageId, *lastId);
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

    if (MessageTransport* transport = mp->transport(); transport && transport->namesPeersByHello())
        mp->SetParticipantName(participantId, name);

    if (mp->communicationRole != Role::Server || mp->communicationArchitecture != Architecture::ClientServer) return;
    me = mp->myParticipantOrNull();
    if (!me) return;
    mWelcomed.push_back(participantId);
    SendMessage(participantId, M::TYPE_HELLO_MESSAGE, M::Hello(me->id, me->name, me->colorIndex, mLastMessageId, participantId));
    mp->InformAfterNewConnect(participantId);
    if (mp->connectedParticipantsCount() >= 2) {
        MultiplayerParticipant* joined = mp->GetParticipant(authorId);
        SendMessageToAll(M::TYPE_PARTICIPANT_CONNECTED,
                         {{M::PARTICIPANT_ID, participantId},
                          {M::PARTICIPANT_NAME, Multiplayer::PeerName(name)},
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
    if (!mPing.Answer(participantId)) return;
    if (mp->state == Multiplayer::State::Connected) mp->SetHostConnectionInfoPanelParticipantConnected(*p);
    if (mPing.allAnswered()) {
        mPing.Stop();
        if (mp->state == Multiplayer::State::Connected) mp->HideHostConnectionInfoPanel();
    }
}

}  // namespace quenlit
