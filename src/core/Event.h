// One event of the hub: an ordered, copy-on-write list of handlers. Subscribing or
// unsubscribing replaces the list as a whole, so a raise walks the list as it was when
// the raise began, whatever its handlers subscribe or unsubscribe meanwhile.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace quenlit {

// A callable bound to one target. Two handlers are equal when they name the same target
// and the same member function; that is what Unsubscribe looks for.
template <class... Args>
struct Handler {
    const void* target = nullptr;
    const void* function = nullptr;
    std::function<void(Args...)> call;
    bool operator==(const Handler& o) const { return target == o.target && function == o.function; }
};

namespace detail {
template <auto Method>
const void* MethodKey() {
    static const char key = 0;
    return &key;
}
template <auto Method, class T, class... Args>
Handler<Args...> MakeHandler(T* target, void (T::*)(Args...)) {
    return {target, MethodKey<Method>(), [target](Args... a) { (target->*Method)(a...); }};
}
}  // namespace detail

// Bind<&GameController::HandleBoxFilled>(this)
template <auto Method, class T>
auto Bind(T* target) {
    return detail::MakeHandler<Method>(target, Method);
}

template <class... Args>
class Event {
public:
    using Callback = Handler<Args...>;

    void Subscribe(Callback h) {
        auto next = mList ? std::make_shared<std::vector<Callback>>(*mList) : std::make_shared<std::vector<Callback>>();
        next->push_back(std::move(h));
        mList = std::move(next);
    }
    // Removes the most recent equal subscription; nothing when there is none.
    void Unsubscribe(const Callback& h) {
        if (!mList) return;
        for (std::size_t i = mList->size(); i-- > 0;) {
            if ((*mList)[i] == h) {
                auto next = std::make_shared<std::vector<Callback>>(*mList);
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                mList = next->empty() ? nullptr : std::move(next);
                return;
            }
        }
    }
    void Raise(Args... args) const {
        std::shared_ptr<const std::vector<Callback>> snapshot = mList;
        if (!snapshot) return;
        for (const Callback& h : *snapshot) h.call(args...);
    }
    std::size_t count() const { return mList ? mList->size() : 0; }

private:
    std::shared_ptr<const std::vector<Callback>> mList;
};

}  // namespace quenlit
