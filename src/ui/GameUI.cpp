#include "ui/GameUI.h"

#include <algorithm>

#include "core/EventHandler.h"
#include "core/GameController.h"
#include "engine/Canvas.h"
#include "core/HardOpponent.h"
#include "core/Side.h"
#include "engine/SpriteRenderer.h"
#include "engine/Tracked.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "services/Ads.h"
#include "ui/UIController.h"
#include "util/ScreenUtil.h"

namespace quenlit {

GameUI* GameUI::Instance() { return engine::World::Current().Instance<GameUI>(); }
void GameUI::Awake() { world().RegisterInstance(this); }
void GameUI::OnDestroy() { world().UnregisterInstance(this); }
void GameUI::OnEnable() {
    EventHandler::onScreenOrientationChanged().Subscribe(Bind<&GameUI::HandleScreenOrientationChanged>(this));
    EventHandler::onAdBannerVisibilityChange().Subscribe(Bind<&GameUI::LiftAboveBanner>(this));
}
void GameUI::OnDisable() {
    EventHandler::onScreenOrientationChanged().Unsubscribe(Bind<&GameUI::HandleScreenOrientationChanged>(this));
    EventHandler::onAdBannerVisibilityChange().Unsubscribe(Bind<&GameUI::LiftAboveBanner>(this));
}
void GameUI::Start() { Layout(); }

void GameUI::Show() {
    // The bar takes its height for this screen before the board is fitted under it.
    Layout();
    // A new game starts without the last one's hint.
    ClearHint();
    if (auto* ui = UIController::Instance()) ui->ShowPanel(panel);
    if (engine::GameObject* rp = panel ? panel->Find("ResultPanel") : nullptr) rp->SetActive(false);
    LayoutToolBar();
}

void GameUI::Undo() {
    if (GameController* gc = GameController::Instance()) gc->Undo();
}

void GameUI::Hint() {
    GameController* gc = GameController::Instance();
    if (!gc || gc->gameType != GameController::GameType::Singleplayer || !gc->AIActive || gc->gameState != GameController::GameState::Running ||
        gc->currentPlayer != 0 || gc->ignoreInput || gc->replaying())
        return;
    ClearHint();
    const int id = HardMove(gc->board());
    Side* s = gc->side(id);
    if (!s) return;
    world().Log("hint", {{"id", id}});
    gc->CountHint();
    if (!s->sprite) return;
    mHintSide = id;
    mHintMoves = gc->moves().size();
    mHintUnderColor = s->sprite->color;
    engine::Color mark = gc->playersColor[0];
    mark.a = 0.45f;
    s->sprite->color = mark;
}

void GameUI::Replay() {
    GameController* gc = GameController::Instance();
    if (!gc || !gc->lastRecord() || gc->gameType != GameController::GameType::Singleplayer) return;
    gc->StartReplay(*gc->lastRecord());
}

void GameUI::ReplayBack() {
    if (GameController* gc = GameController::Instance()) gc->ReplayBack();
}

void GameUI::ReplayNext() {
    if (GameController* gc = GameController::Instance()) {
        gc->ReplayPlay(false);
        gc->ReplayForward();
    }
}

void GameUI::ReplayPlay() {
    if (GameController* gc = GameController::Instance()) gc->ReplayPlay(!gc->replayPlaying());
}

void GameUI::ClearHint() {
    GameController* gc = GameController::Instance();
    Side* s = gc && mHintSide >= 0 ? gc->side(mHintSide) : nullptr;
    if (s && s->sprite && !s->clicked()) s->sprite->color = mHintUnderColor;
    mHintSide = -1;
}

const GameUI::Parts& GameUI::parts() {
    if (mPartsFound || !panel) return mParts;
    mPartsFound = true;
    engine::GameObject* bar = panel->Find("Panel");
    mParts.bar = bar;
    mParts.marker = bar ? bar->Find("TurnMarker") : nullptr;
    mParts.markerImage = mParts.marker ? mParts.marker->GetComponent<engine::Image>() : nullptr;
    if (bar) engine::CanvasRectOf(*bar, &mParts.canvas);
    for (int p = 0; p < 2; ++p) {
        engine::GameObject* name = bar ? bar->Find(p == 0 ? "Player1Name" : "Player2Name") : nullptr;
        mParts.names[p] = name;
        mParts.nameTexts[p] = name ? name->GetComponent<engine::Text>() : nullptr;
    }
    mParts.tools[0] = panel->Find("ToolBar");
    mParts.tools[1] = panel->Find("ReplayBar");
    engine::GameObject* play = panel->Find("ReplayBar/ReplayPlayButton/Text");
    mParts.replayPlayText = play ? play->GetComponent<engine::Text>() : nullptr;
    return mParts;
}

void GameUI::Update() {
    ShowTurn(false);
    const GameController* gc = GameController::Instance();
    // Any side drawn, undone or a new board ends the hint.
    if (mHintSide >= 0 && (!gc || gc->moves().size() != mHintMoves || gc->gameState != GameController::GameState::Running)) ClearHint();
    const Parts& ps = parts();
    // A finished game's result card stands where the tools were; the next Show brings them back.
    if (gc && gc->gameState == GameController::GameState::Ended)
        for (engine::GameObject* tools : ps.tools)
            if (tools && tools->activeSelf()) tools->SetActive(false);
    if (ps.replayPlayText && gc) {
        const char* label = gc->replayPlaying() ? "Pause" : "Play";
        if (ps.replayPlayText->text != label) ps.replayPlayText->text = label;
    }
}

void GameUI::LayoutToolBar() {
    engine::GameObject* tools = panel ? panel->Find("ToolBar") : nullptr;
    if (!tools) return;
    // Networked games have no way back: every device would have to agree.
    const GameController* gc = GameController::Instance();
    const bool replaying = gc && gc->replaying();
    tools->SetActive(gc && gc->gameType == GameController::GameType::Singleplayer && !replaying);
    if (engine::GameObject* hint = tools->Find("HintButton")) hint->SetActive(gc && gc->AIActive);
    if (engine::GameObject* bar = panel->Find("ReplayBar")) bar->SetActive(replaying);
    LiftAboveBanner();
}

void GameUI::LiftAboveBanner() {
    const float lift = UIController::BannerLift();
    // The result card stands on the shade's lower edge.
    if (engine::GameObject* rp = panel ? panel->Find("ResultPanel") : nullptr) rp->rectTransform().offsetMin = {0, lift};
    // The bars sit above a banner, so the banner never covers them; the board makes room for them.
    for (const char* name : {"ToolBar", "ReplayBar"}) {
        engine::GameObject* tools = panel ? panel->Find(name) : nullptr;
        if (!tools) continue;
        engine::RectTransform& rt = tools->rectTransform();
        const float height = rt.offsetMax->y - rt.offsetMin->y;
        rt.offsetMin = {0, lift};
        rt.offsetMax = {0, lift + height};
    }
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

void GameUI::HandleScreenOrientationChanged() {
    Layout();
    ShowTurn(true);
}


namespace {
bool SameRect(const engine::RectTransform& x, const engine::RectTransform& y) {
    return x.anchorMin == y.anchorMin && x.anchorMax == y.anchorMax && x.offsetMin == y.offsetMin && x.offsetMax == y.offsetMax && x.pivot == y.pivot;
}
}  // namespace

bool GameUI::SamePlace(const TurnInputs& a, const TurnInputs& b) {
    return a.running == b.running && a.turn == b.turn && a.screenWidth == b.screenWidth && a.screenHeight == b.screenHeight &&
           a.canvasReference == b.canvasReference && a.colors[0] == b.colors[0] && a.colors[1] == b.colors[1] && SameRect(a.panel, b.panel) &&
           SameRect(a.bar, b.bar) && SameRect(a.name, b.name);
}

bool GameUI::Same(const TurnInputs& a, const TurnInputs& b) { return a.shown == b.shown && SamePlace(a, b) && SameRect(a.marker, b.marker); }

void GameUI::ShowTurn(bool snap) {
    const Parts& ps = parts();
    engine::GameObject* bar = panel && panel->activeInHierarchy() ? ps.bar : nullptr;
    GameController* gc = GameController::Instance();
    engine::GameObject* marker = bar ? ps.marker : nullptr;
    if (!gc || !marker) return;
    bool running = gc->gameState == GameController::GameState::Running;
    int turn = gc->currentPlayer == 1 ? 1 : 0;
    // Nothing drawn has changed anywhere since the marker was last placed or found in
    // place (the scene version stands), nor have the plain inputs: the rectangles need no
    // copying.
    const engine::Screen& screen = world().screen();
    if (!snap && engine::SceneVersion() == mSceneSeen && marker->activeSelf() == mTurnShown.shown && running == mTurnShown.running &&
        turn == mTurnShown.turn && screen.width == mTurnShown.screenWidth && screen.height == mTurnShown.screenHeight &&
        gc->playersColor[0] == mTurnShown.colors[0] && gc->playersColor[1] == mTurnShown.colors[1]) {
        if (mMarkerArrived) return;
        // Still sliding, and nothing but the slide has moved since the last frame's step:
        // the names, the colours and the target stand, only the marker goes on.
        if (running && mTargetKnown) {
            SlideMarker(*marker, false);
            return;
        }
    }
    // Built in one go: assigning a rectangle marks the scene changed, copying one does not.
    auto rectOf = [](const engine::GameObject* go) { return go && go->rect ? *go->rect : engine::RectTransform{}; };
    const TurnInputs now{marker->activeSelf(),
                         running,
                         turn,
                         world().screen().width,
                         world().screen().height,
                         ps.canvas ? ps.canvas->referenceResolution.get() : engine::Vec2{},
                         {gc->playersColor[0], gc->playersColor[1]},
                         rectOf(panel),
                         rectOf(bar),
                         rectOf(ps.names[turn]),
                         rectOf(marker)};
    if (!snap && mMarkerArrived && Same(now, mTurnShown)) {
        mSceneSeen = engine::SceneVersion();
        return;
    }
    mMarkerArrived = false;
    for (int p = 0; p < 2; ++p) {
        engine::Text* text = ps.nameTexts[p];
        if (!text) continue;
        engine::Color c = gc->playersColor[static_cast<std::size_t>(p)];
        // The player waiting shows faded while a game runs.
        text->color = {c.r, c.g, c.b, !running || p == turn ? 1.0f : 0.5f};
    }
    marker->SetActive(running);
    if (!running) {
        mMarkedPlayer = -1;
        mTargetKnown = false;
        mTurnShown = now;
        mTurnShown.shown = false;
        mMarkerArrived = true;
        return;
    }
    engine::GameObject* name = ps.names[turn];
    if (!name || !bar->rect) return;
    if (engine::Image* img = ps.markerImage) img->color = gc->playersColor[static_cast<std::size_t>(turn)];
    // Where the marker goes changes only with what it was placed from, the marker aside.
    if (!mTargetKnown || !SamePlace(now, mTurnShown)) {
        // Under the middle of the name as it is drawn: a name hugs its side of the bar.
        engine::Rect b = engine::CanvasRectOf(*bar), n = engine::CanvasRectOf(*name);
        float x = turn == 0 ? n.x + MARKER_WIDTH / 2 : n.x + n.w - MARKER_WIDTH / 2;
        mTarget = {x - b.x, n.y - b.y + MARKER_HEIGHT};
        mTargetKnown = true;
    }
    const bool jump = snap || mMarkedPlayer < 0;
    mMarkedPlayer = turn;
    mTurnShown = now;
    mTurnShown.shown = true;
    SlideMarker(*marker, jump);
}

void GameUI::SlideMarker(engine::GameObject& marker, bool jump) {
    const engine::Vec2 target = mTarget;
    engine::RectTransform& rt = marker.rectTransform();
    engine::Vec2 at = (rt.offsetMin + rt.offsetMax) * 0.5f;
    if (jump) at = target;
    // A quick slide from the last player's name: the eye follows the pass.
    at = at + (target - at) * std::min(1.0f, world().deltaTime() * 14);
    if ((target - at).Length() < 1) at = target;
    rt.SetAnchored({0, 0}, {0.5f, 0.5f}, at, {MARKER_WIDTH, MARKER_HEIGHT});
    mTurnShown.marker = rt;
    mMarkerArrived = at == target;
    mSceneSeen = engine::SceneVersion();
}

void GameUI::Layout() {
    LayoutResult();
    LayoutToolBar();
    engine::GameObject* bar = panel ? panel->Find("Panel") : nullptr;
    if (!bar) return;
    // Phones narrower than 600 px held upright keep the bar clear of the status area.
    bool portrait = ScreenUtil::screenOrientation() == ScreenUtil::Orientation::Portrait;
    bool narrowPortrait = ScreenUtil::width() < 600 && portrait;
    float scaler = UIController::Instance() ? UIController::Instance()->canvasScaler() : 1.0f;
    bar->rectTransform().offsetMax = {0, narrowPortrait ? -30.0f / scaler : 0.0f};
    float bottom = bar->rectTransform().offsetMax->y - (portrait ? BAR_HEIGHT_PORTRAIT : BAR_HEIGHT_LANDSCAPE);
    bool resized = bar->rectTransform().offsetMin->y != bottom;
    bar->rectTransform().offsetMin = {0, bottom};
    // A board already fitted under the old bar (the screen turned mid-game) is fitted again.
    if (GameController* gc = GameController::Instance(); resized && gc && gc->gameState != GameController::GameState::Menu) gc->InitCamera();
    // The result's shade stops at the bar: the final score and the back button stay in
    // reach.
    if (engine::GameObject* rp = panel->Find("ResultPanel")) rp->rectTransform().offsetMax = {0, bar->rectTransform().offsetMin->y};
}

}  // namespace quenlit

namespace quenlit {

void GameUI::LayoutResult() {
    engine::GameObject* rp = panel ? panel->Find("ResultPanel") : nullptr;
    if (!rp) return;
    // Below the board when upright, beside it when turned: the board stays readable.
    bool portrait = ScreenUtil::screenOrientation() == ScreenUtil::Orientation::Portrait;
    engine::Vec2 anchor = portrait ? engine::Vec2{0.5f, 0.13f} : engine::Vec2{0.84f, 0.5f};
    // Turned, the card keeps its whole width (Rematch and Replay side by side) on the screen.
    if (const float width = rp->rect ? engine::CanvasRectOf(*rp).w : 0; !portrait && width > 0) anchor.x = std::min(anchor.x, (width - 320) / width);
    struct Piece {
        const char* name;
        engine::Vec2 at;
        engine::Vec2 size;
    };
    // Replay is offered in one-device games only: a networked match waits on its rematch.
    const GameController* gc = GameController::Instance();
    const bool replay = gc && gc->gameType == GameController::GameType::Singleplayer;
    if (engine::GameObject* r = rp->Find("ReplayButton")) r->SetActive(replay);
    for (Piece p : {Piece{"Card", {0, 0}, {600, 440}}, Piece{"GameResult", {0, 110}, {580, 130}},
                    Piece{"RematchButton", {replay ? -145.0f : 0.0f, -40}, {replay ? 270.0f : 440.0f, 130}}, Piece{"ReplayButton", {145, -40}, {270, 130}},
                    Piece{"WaitingText", {0, -150}, {580, 70}}}) {
        if (engine::GameObject* go = rp->Find(p.name)) go->rectTransform().SetAnchored(anchor, {0.5f, 0.5f}, p.at, p.size);
    }
}

}  // namespace quenlit
