#include "ui/GameUI.h"

#include "core/EventHandler.h"
#include "core/GameController.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "ui/UIController.h"
#include "util/ScreenUtil.h"

namespace quenlit {

GameUI* GameUI::Instance() { return engine::World::Current().Instance<GameUI>(); }
void GameUI::Awake() { world().RegisterInstance(this); }
void GameUI::OnDestroy() { world().UnregisterInstance(this); }
void GameUI::OnEnable() { EventHandler::onScreenOrientationChanged().Subscribe(Bind<&GameUI::HandleScreenOrientationChanged>(this)); }
void GameUI::OnDisable() { EventHandler::onScreenOrientationChanged().Unsubscribe(Bind<&GameUI::HandleScreenOrientationChanged>(this)); }
void GameUI::Start() { Layout(); }

void GameUI::Show() {
    if (auto* ui = UIController::Instance()) ui->ShowPanel(panel);
    if (engine::GameObject* rp = panel ? panel->Find("ResultPanel") : nullptr) rp->SetActive(false);
}

void GameUI::Rematch() {
    GameController* gc = GameController::Instance();
    if (!gc) return;
    if (gc->gameType == GameController::GameType::Singleplayer) {
        gc->Rematch();
        return;
    }
    if (engine::GameObject* rp = panel ? panel->Find("ResultPanel") : nullptr) {
        if (engine::GameObject* b = rp->Find("RematchButton"))
            if (auto* button = b->GetComponent<engine::Button>()) button->interactable = false;
        if (engine::GameObject* w = rp->Find("WaitingText")) w->SetActive(true);
    }
    if (Multiplayer* mp = Multiplayer::Instance()) mp->RematchRequest();
}

void GameUI::HandleScreenOrientationChanged() { Layout(); }

void GameUI::Layout() {
    LayoutResult();
    engine::GameObject* bar = panel ? panel->Find("Panel") : nullptr;
    if (!bar) return;
    // Phones narrower than 600 px held upright keep the bar clear of the status area.
    bool portrait = ScreenUtil::screenOrientation() == ScreenUtil::Orientation::Portrait;
    bool narrowPortrait = ScreenUtil::width() < 600 && portrait;
    float scaler = UIController::Instance() ? UIController::Instance()->canvasScaler() : 1.0f;
    bar->rectTransform().offsetMax = {0, narrowPortrait ? -30.0f / scaler : 0.0f};
    bar->rectTransform().offsetMin = {0, bar->rectTransform().offsetMax.y - (portrait ? BAR_HEIGHT_PORTRAIT : BAR_HEIGHT_LANDSCAPE)};
    // The result's shade stops at the bar: the final score and the back button stay in
    // reach.
    if (engine::GameObject* rp = panel->Find("ResultPanel")) rp->rectTransform().offsetMax = {0, bar->rectTransform().offsetMin.y};
}

}  // namespace quenlit

namespace quenlit {

void GameUI::LayoutResult() {
    engine::GameObject* rp = panel ? panel->Find("ResultPanel") : nullptr;
    if (!rp) return;
    // Below the board when upright, beside it when turned: the board stays readable.
    bool portrait = ScreenUtil::screenOrientation() == ScreenUtil::Orientation::Portrait;
    engine::Vec2 anchor = portrait ? engine::Vec2{0.5f, 0.13f} : engine::Vec2{0.84f, 0.5f};
    struct Piece {
        const char* name;
        float y;
        engine::Vec2 size;
    };
    for (Piece p : {Piece{"Card", 0, {600, 440}}, Piece{"GameResult", 110, {580, 130}}, Piece{"RematchButton", -40, {440, 130}},
                    Piece{"WaitingText", -150, {580, 70}}}) {
        if (engine::GameObject* go = rp->Find(p.name)) go->rectTransform().SetAnchored(anchor, {0.5f, 0.5f}, {0, p.y}, p.size);
    }
}

}  // namespace quenlit
