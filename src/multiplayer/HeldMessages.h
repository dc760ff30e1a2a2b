// Counted messages that arrived ahead of their author's turn, kept parsed in arrival
// order until the author's earlier ones have been handled. Bounded by the layer.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "multiplayer/MultiplayerMessage.h"

namespace quenlit {

class HeldMessages {
public:
    struct Held {
        std::string authorId;
        MultiplayerMessage message;
        bool unreadable = false;  // only its header is known: released in turn but not handled
    };

    void Hold(const std::string& authorId, MultiplayerMessage message, bool unreadable = false);
    bool HasAuthor(const std::string& authorId) const;
    // Removes and gives the first message of that author (in arrival order) whose id is at
    // most `upTo`; nothing when there is none.
    std::optional<Held> TakeFirstUpTo(const std::string& authorId, long long upTo);
    void DropAuthor(const std::string& authorId);
    void Clear() { mHeld.clear(); }
    std::size_t size() const { return mHeld.size(); }
    bool empty() const { return mHeld.empty(); }

private:
    std::deque<Held> mHeld;
};

}  // namespace quenlit
