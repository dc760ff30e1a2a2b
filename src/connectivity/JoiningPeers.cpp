/*
 * Holds connected devices back from the match until they introduce themselves. Receive passes a
 * message through Check; a complete hello takes its sender off the list, hands it to the join
 * callback and then goes on to the message layer. Senders not on the list pass straight through,
 * as joined devices must, so Add has to run before a device's first message arrives.
 */
#include "connectivity/JoiningPeers.h"

#include <algorithm>

#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/MultiplayerMessage.h"

namespace quenlit {

namespace {

using M = MultiplayerMessage;

}  // namespace

std::optional<std::string> JoiningPeers::Add(const std::string& address, const std::string& name) {
    // A device reported again moves to the newest place, and its old entry no longer counts, so it
    // pushes nobody out of a full list.
    Forget(address);
    std::optional<std::string> pushedOut;
    if (mCandidates.size() >= MAX_CANDIDATES) {
        pushedOut = mCandidates.front().address;
        mCandidates.erase(mCandidates.begin());
    }
    mCandidates.push_back({address, name});
    return pushedOut;
}

JoiningPeers::Verdict JoiningPeers::Check(const std::string& address, const std::string& message, bool reliable, Candidate& joined) {
    auto it = std::find_if(mCandidates.begin(), mCandidates.end(), [&](const Candidate& c) { return c.address == address; });
    if (it == mCandidates.end()) return Verdict::Pass;
    if (IsCompleteHello(message, reliable)) {
        // Copied before the erase, which invalidates the iterator.
        joined = *it;
        mCandidates.erase(it);
        return Verdict::Join;
    }
    // A client may ping its host before its hello got through; the answer costs nothing.
    M msg;
    // Parse answers an empty text on success, so the type is looked at only in a message that
    // parsed.
    if (M::Parse(message, reliable, msg).empty() && (msg.type() == M::TYPE_PING_MESSAGE || msg.type() == M::TYPE_PING_MESSAGE_CONFIRMATION))
        return Verdict::Pass;
    return Verdict::Drop;
}

void JoiningPeers::Receive(const std::string& address, const std::string& message, const std::function<void(const Candidate&)>& join) {
    MultiplayerCommunication* mc = MultiplayerCommunication::Instance();
    if (!mc) return;
    Candidate joined;
    const Verdict verdict = Check(address, message, mc->reliable(), joined);
    if (verdict == Verdict::Drop) return;
    // Joining comes first so that the sender is already a participant when the message layer
    // handles its hello.
    if (verdict == Verdict::Join) join(joined);
    mc->OnMessageReceived(address, message);
}

bool JoiningPeers::Forget(const std::string& address) {
    auto it = std::find_if(mCandidates.begin(), mCandidates.end(), [&](const Candidate& c) { return c.address == address; });
    if (it == mCandidates.end()) return false;
    mCandidates.erase(it);
    return true;
}

std::vector<JoiningPeers::Candidate> JoiningPeers::TakeAll() {
    std::vector<Candidate> all;
    // The swap empties the member before the caller acts on the result, so calls back into this
    // object find no candidates.
    all.swap(mCandidates);
    return all;
}

// The first three fields only have to be present, while the last two must also parse as integers;
// a missing one is handed to ParseInt as empty text.
bool JoiningPeers::IsCompleteHello(const std::string& message, bool reliable) {
    M msg;
    if (!M::Parse(message, reliable, msg).empty() || msg.type() != M::TYPE_HELLO_MESSAGE) return false;
    // The fields the message layer reads from a hello, each in the form it needs: one it
    // would refuse would also make the host leave its own match.
    return msg.Get(M::PARTICIPANT_ID) && msg.Get(M::PARTICIPANT_NAME) && msg.Get(M::YOUR_PARTICIPANT_ID) &&
           M::ParseInt(msg.Get(M::PARTICIPANT_COLOR_INDEX).value_or("")) && M::ParseInt(msg.Get(M::PARTICIPANT_LAST_MESSAGE_ID).value_or(""));
}

}  // namespace quenlit
