// A value the scene is drawn from (a colour, a text, a position), which notes every real
// change in a process-wide scene version. A window compares the version with the one it
// last drew and skips a frame in which nothing moved without walking the scene at all.
// Reading is free (it converts to `const T&`, or `->` / get()); there is no mutable
// access, so a change cannot slip past: assign a whole new value. Assigning an equal
// value is not a change (code that sets the same text every frame costs nothing).
// Structural changes (objects added, moved, switched on or off) call MarkSceneChanged.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace engine {

namespace detail {
inline std::atomic<std::uint64_t> gSceneVersion{1};
}

// Bumped on every change to what a frame would draw; never goes back. Several Worlds in
// one process share it: a change in one only costs the others a needless look.
inline std::uint64_t SceneVersion() { return detail::gSceneVersion.load(std::memory_order_relaxed); }
inline void MarkSceneChanged() { detail::gSceneVersion.fetch_add(1, std::memory_order_relaxed); }

template <class T>
class Tracked {
public:
    Tracked() = default;
    Tracked(T value) : mValue(std::move(value)) {}  // NOLINT: converts like the plain field it stands for
    Tracked(const Tracked& o) : mValue(o.mValue) {}
    Tracked& operator=(const Tracked& o) { return Set(o.mValue); }
    // Compared before it is copied: an unchanged text costs no allocation. The default
    // lets a braced list ({x, y}) build a T.
    template <class U = T>
        requires(!std::is_same_v<std::remove_cvref_t<U>, Tracked> && std::is_assignable_v<T&, U &&>)
    Tracked& operator=(U&& value) {
        return Set(std::forward<U>(value));
    }

    operator const T&() const { return mValue; }  // NOLINT: reads like the plain field
    const T& get() const { return mValue; }
    const T* operator->() const { return &mValue; }
    // A tracked picture reads like the pointer it holds: `if (img.sprite)`, `*img.sprite`.
    explicit operator bool() const
        requires(!std::is_arithmetic_v<T> && std::is_constructible_v<bool, const T&>)
    {
        return static_cast<bool>(mValue);
    }
    decltype(auto) operator*() const
        requires requires(const T& v) { *v; }
    {
        return *mValue;
    }

    friend bool operator==(const Tracked& a, const T& b) { return a.mValue == b; }
    friend bool operator==(const Tracked& a, const Tracked& b) { return a.mValue == b.mValue; }
    template <class Out>
    friend Out& operator<<(Out& out, const Tracked& t)
        requires requires { out << t.mValue; }
    {
        return out << t.mValue;
    }

private:
    template <class U>
    Tracked& Set(U&& value) {
        // A literal 40 for a float field converts as it would for a plain float.
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<std::remove_cvref_t<U>, T>) {
            return Set(static_cast<T>(value));
        } else {
            if (!(mValue == value)) {
                mValue = std::forward<U>(value);
                MarkSceneChanged();
            }
            return *this;
        }
    }

    T mValue{};
};

// Arithmetic reads as it does on the plain value (a rectangle's size from its corners).
template <class T, class B>
auto operator+(const Tracked<T>& a, const B& b) -> decltype(a.get() + b) {
    return a.get() + b;
}
template <class T, class B>
auto operator-(const Tracked<T>& a, const B& b) -> decltype(a.get() - b) {
    return a.get() - b;
}
template <class T, class B>
auto operator*(const Tracked<T>& a, const B& b) -> decltype(a.get() * b) {
    return a.get() * b;
}

}  // namespace engine
