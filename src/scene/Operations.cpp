#include "scene/Operations.h"

#include <charconv>

#include "core/GameController.h"
#include "engine/Math.h"
#include "ui/ColorPicker.h"
#include "util/FireworkSpawner.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "ui/FeedbackUI.h"
#include "ui/GameManager.h"
#include "ui/Toast.h"
#include "ui/GameUI.h"
#include "ui/UIController.h"

namespace quenlit {

namespace {

bool ParseInt(const std::string& s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseFloat(const std::string& s, float& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "RRGGBB" or "RRGGBBAA" in hexadecimal.
bool ParseColor(const std::string& s, engine::Color& out) {
    if (s.size() != 6 && s.size() != 8) return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < s.size() / 2; ++i) {
        auto r = std::from_chars(s.data() + 2 * i, s.data() + 2 * i + 2, v[i], 16);
        if (r.ec != std::errc() || r.ptr != s.data() + 2 * i + 2) return false;
    }
    out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
    return true;
}

FireworkSpawner* Fireworks() {
    GameController* gc = GameController::Instance();
    return gc ? gc->mFireworkSpawner : nullptr;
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

    // The colour wheel. Show opens it as the setup screen does (the result is logged as
    // the "colorpicker" event when it closes); Pick takes the colour under a screen pixel.
    Add("ColorPicker.Show", On<ColorPicker>([](ColorPicker& p, const std::vector<std::string>& a) {
            engine::Color start = engine::Color::White();
            if (a.size() > 1 || (a.size() == 1 && !ParseColor(a[0], start))) return std::string("expects an optional colour RRGGBB or RRGGBBAA");
            p.Show(start, [](engine::Color) {});
            return std::string();
        }));
    Add("ColorPicker.Pick", On<ColorPicker>([](ColorPicker& p, const std::vector<std::string>& a) {
            float x = 0, y = 0;
            if (a.size() != 2 || !ParseFloat(a[0], x) || !ParseFloat(a[1], y)) return std::string("expects a screen position x y in pixels");
            if (!p.isOpen()) return std::string("the colour wheel is not open");
            p.PickAt({x, y});
            return std::string();
        }));
    AddPlain<ColorPicker, &ColorPicker::Confirm>("ColorPicker.Confirm");
    AddPlain<ColorPicker, &ColorPicker::Cancel>("ColorPicker.Cancel");

    // The firework show, as the scene starts it after a win: for a number of seconds, or
    // until stopped.
    Add("FireworkSpawner.StartFirework", [](const std::vector<std::string>& a) {
        FireworkSpawner* f = Fireworks();
        if (!f) return std::string("no firework show in this scene");
        float seconds = 0;
        if (a.size() > 1 || (a.size() == 1 && (!ParseFloat(a[0], seconds) || seconds <= 0))) return std::string("expects an optional duration in seconds");
        if (a.empty())
            f->StartFirework();
        else
            f->StartFirework(seconds);
        return std::string();
    });
    Add("FireworkSpawner.StopFirework", [](const std::vector<std::string>& a) {
        FireworkSpawner* f = Fireworks();
        if (!f) return std::string("no firework show in this scene");
        if (!a.empty()) return std::string("takes no arguments");
        f->StopFirework();
        return std::string();
    });
    AddPlain<FeedbackUI, &FeedbackUI::Show>("FeedbackUI.Show");
    AddPlain<FeedbackUI, &FeedbackUI::Hide>("FeedbackUI.Hide");
    // As the send button: nothing while it is switched off (a post is under way).
    Add("FeedbackUI.Send", On<FeedbackUI>([](FeedbackUI& f, const std::vector<std::string>& a) {
            if (!a.empty()) return std::string("takes no arguments");
            engine::GameObject* go = f.panel && f.panel->childCount() > 0 ? f.panel->GetChild(0)->Find("Buttons/PositiveButton") : nullptr;
            auto* button = go ? go->GetComponent<engine::Button>() : nullptr;
            if (!button) return std::string("the form has no send button");
            button->Click();
            return std::string();
        }));
    AddPlain<GameManager, &GameManager::TestInternetConnection>("GameManager.TestInternetConnection");
    AddPlain<GameManager, &GameManager::CheckForUnsentErrors>("GameManager.CheckForUnsentErrors");
    // "Toast.Show 1 Some text": the duration type, then the text.
    Add("Toast.Show", On<Toast>([](Toast& t, const std::vector<std::string>& a) {
            int type = 0;
            if (a.size() < 2 || !ParseInt(a[0], type)) return std::string("expects a duration type and a text");
            std::string text = a[1];
            for (std::size_t i = 2; i < a.size(); ++i) text += " " + a[i];
            t.Show(text, type);
            return std::string();
        }));
}

}  // namespace quenlit
