/*
 * Keeps one deque of waiting messages for several authors and hands them back by author and id,
 * while the order of arrival decides between candidates.
 */
#include "multiplayer/HeldMessages.h"

#include <algorithm>
#include <utility>

namespace quenlit {

void HeldMessages::Hold(const std::string& authorId, MultiplayerMessage message, bool unreadable) {
    mHeld.push_back({authorId, std::move(message), unreadable});
}

bool HeldMessages::HasAuthor(const std::string& authorId) const {
    return std::any_of(mHeld.begin(), mHeld.end(), [&](const Held& h) { return h.authorId == authorId; });
}

std::optional<HeldMessages::Held> HeldMessages::TakeFirstUpTo(const std::string& authorId, long long upTo) {
    for (auto it = mHeld.begin(); it != mHeld.end(); ++it) {
        // A skipped entry stays in place: with ids 5 and 3 held and `upTo` 4, the result is 3 and
        // 5 waits on.
        if (it->authorId != authorId || it->message.id() > upTo) continue;
        Held taken = std::move(*it);
        mHeld.erase(it);
        return taken;
    }
    return std::nullopt;
}

void HeldMessages::DropAuthor(const std::string& authorId) {
    mHeld.erase(std::remove_if(mHeld.begin(), mHeld.end(), [&](const Held& h) { return h.authorId == authorId; }), mHeld.end());
}

}  // namespace quenlit
