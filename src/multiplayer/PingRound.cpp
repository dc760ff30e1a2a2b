/*
 * Tracks a round as two id lists, the pinged and the answered, and derives the silent peers as
 * their difference. An id enters either list once, and the second only if it is in the first, so
 * equal sizes mean that everybody answered. Start must come before Answer, which refuses ids that
 * were not pinged.
 */
#include "multiplayer/PingRound.h"

#include <algorithm>

namespace quenlit {

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

// Leaves the countdown as it is; ending a running round takes Stop() as well.
void PingRound::Reset() {
    mRecipients.clear();
    mAnswered.clear();
}

void PingRound::Start(const std::vector<std::string>& recipients) {
    // Answers kept from the last round would make a peer pinged again look as if it had replied.
    Reset();
    for (const std::string& id : recipients)
        if (!Contains(mRecipients, id)) mRecipients.push_back(id);
    mCountdown.Start();
}

bool PingRound::Advance(float deltaTime) {
    mCountdown.Update(deltaTime);
    if (!mCountdown.Finished()) return false;
    mCountdown.Stop();
    return true;
}

bool PingRound::Answer(const std::string& participantId) {
    if (!Contains(mRecipients, participantId) || Contains(mAnswered, participantId)) return false;
    mAnswered.push_back(participantId);
    return true;
}

std::vector<std::string> PingRound::Silent() const {
    std::vector<std::string> silent;
    for (const std::string& id : mRecipients)
        if (!Contains(mAnswered, id)) silent.push_back(id);
    return silent;
}

}  // namespace quenlit
