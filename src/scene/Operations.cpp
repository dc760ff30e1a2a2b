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

template <class T, void (T::*Method)()>
void Operations::AddPlain(std::string name) {
    Add(std::move(name), On<T>([](T& t, const std::vector<std::string>& args) {
            if (!args.empty()) return std::string("takes no arguments");
            (t.*Method)();
            return std::string();
        }));
}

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
    AddPlain<GameController, &GameController::StartGame>("GameController.StartGame");
    AddPlain<GameController, &GameController::Rematch>("GameController.Rematch");
    AddPlain<GameController, &GameController::Clear>("GameController.Clear");
    Add("GameController.OpponentSideClick", On<GameController>([](GameController& g, const std::vector<std::string>& a) {
            int id = 0;
            if (a.size() != 1 || !ParseInt(a[0], id)) return std::string("expects one side id");
            g.OpponentSideClick(id);
            return std::string();
        }));
    AddPlain<GameUI, &GameUI::Show>("GameUI.Show");
    AddPlain<GameUI, &GameUI::Rematch>("GameUI.Rematch");
    AddPlain<UIController, &UIController::OnBackButtonClicked>("UIController.OnBackButtonClicked");
}

}  // namespace quenlit
