#include "scene/Operations.h"

#include <charconv>

#include "core/GameController.h"
#include "ui/GameUI.h"
#include "ui/UIController.h"

namespace quenlit {

namespace {

bool ParseInt(const std::string& s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

template <class T, class F>
Operations::Fn On(F f) {
    return [f](const std::vector<std::string>& args) -> std::string {
        T* t = T::Instance();
        if (!t) return "no instance in this scene";
        return f(*t, args);
    };
}

}  // namespace

Operations& Operations::Get() {
    static Operations ops;
    return ops;
}

std::string Operations::Call(const std::string& name, const std::vector<std::string>& args) const {
    auto it = mOps.find(name);
    if (it == mOps.end()) return "unknown operation " + name;
    return it->second(args);
}

std::vector<std::string> Operations::Names() const {
    std::vector<std::string> out;
    for (auto& [k, v] : mOps) out.push_back(k);
    return out;
}

Operations::Operations() {
    using Args = const std::vector<std::string>&;
    Add("GameController.StartGame", On<GameController>([](GameController& g, Args) {
            g.StartGame();
            return std::string();
        }));
    Add("GameController.Rematch", On<GameController>([](GameController& g, Args) {
            g.Rematch();
            return std::string();
        }));
    Add("GameController.Clear", On<GameController>([](GameController& g, Args) {
            g.Clear();
            return std::string();
        }));
    Add("GameController.OpponentSideClick", On<GameController>([](GameController& g, Args a) {
            int id = 0;
            if (a.size() != 1 || !ParseInt(a[0], id)) return std::string("expects one side id");
            g.OpponentSideClick(id);
            return std::string();
        }));
    Add("GameUI.Show", On<GameUI>([](GameUI& g, Args) {
            g.Show();
            return std::string();
        }));
    Add("GameUI.Rematch", On<GameUI>([](GameUI& g, Args) {
            g.Rematch();
            return std::string();
        }));
    Add("UIController.OnBackButtonClicked", On<UIController>([](UIController& u, Args) {
            u.OnBackButtonClicked();
            return std::string();
        }));
}

}  // namespace quenlit
