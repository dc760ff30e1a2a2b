// Helpers for the World's lists of live components (colliders, cameras, sprites).
#pragma once

#include <vector>

namespace engine {

// Removes the last occurrence: pieces are usually switched off newest first, so the
// search ends at once and tearing down a board stays linear.
template <class T>
void EraseLast(std::vector<T*>& v, const T* item) {
    for (std::size_t i = v.size(); i-- > 0;)
        if (v[i] == item) {
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

}  // namespace engine
