#include "scene/GameScene.h"

#include <memory>

#include "connectivity/BluetoothTransport.h"
#include "connectivity/WifiP2pTransport.h"
#include "core/Achievements.h"
#include "core/Box.h"
#include "core/CameraController.h"
#include "core/GameController.h"
#include "core/Leaderboard.h"
#include "core/Side.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Collider.h"
#include "engine/SpriteRenderer.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "scene/OrientationLayout.h"
#include "multiplayer/OnlineTransport.h"
#include "platform/ads/HouseAdsClient.h"
#include "scene/SceneContext.h"
#include "services/Analytics.h"
#include "scene/SceneStyle.h"
#include "scene/SoundBank.h"
#include "scene/UiKit.h"
#include "ui/GameManager.h"
#include "ui/GameUI.h"
#include "ui/Toast.h"
#include "ui/UIController.h"
#include "util/Config.h"
#include "util/Error.h"
#include "util/FireworkSpawner.h"

namespace quenlit {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

namespace {

GameObject* UiChild(GameObject& parent, const char* name) {
    GameObject* go = parent.AddChild(name);
    go->rectTransform();
    return go;
}

engine::Text* AddText(GameObject& parent, const char* name, const char* text, float size, Color color, engine::Text::Anchor align) {
    GameObject* go = UiChild(parent, name);
    auto* t = go->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = align;
    return t;
}

void BuildDot(GameObject& go) {
    auto* s = go.AddComponent<engine::SpriteRenderer>();
    s->shape = engine::SpriteRenderer::Shape::Circle;
    s->size = {style::kDotDiameter, style::kDotDiameter};
    s->color = style::kDot;
    s->sortingOrder = 3;
}

void BuildSide(GameObject& go) {
    go.SetTag("Side");
    auto* s = go.AddComponent<engine::SpriteRenderer>();
    s->shape = engine::SpriteRenderer::Shape::RoundedRect;
    s->size = {style::kSideLength, style::kSideThickness};
    s->color = style::kOpenSide;
    s->sortingOrder = 2;
    auto* c = go.AddComponent<engine::Collider>();
    c->size = {style::kSideHitLength, style::kSideHitThickness};
    auto* side = go.AddComponent<Side>();
    side->sprite = s;
    side->collider = c;
}

void BuildBox(GameObject& go) {
    auto* s = go.AddComponent<engine::SpriteRenderer>();
    s->shape = engine::SpriteRenderer::Shape::RoundedRect;
    s->size = {style::kBoxSize, style::kBoxSize};
    s->cornerRadius = style::kBoxCornerRadius;
    s->color = Color::Clear();
    s->sortingOrder = 1;
    go.AddComponent<Box>()->sprite = s;
}

GameObject* BuildGamePanel(GameObject& canvas) {
    using A = engine::Text::Anchor;
    GameObject* panel = UiChild(canvas, "GameUI");
    panel->rectTransform().SetStretch({0, 0}, {1, 1});

    GameObject* bar = UiChild(*panel, "Panel");
    bar->rectTransform().SetStretch({0, 1}, {1, 1});
    bar->rectTransform().offsetMin = {0, -GameUI::BAR_HEIGHT_PORTRAIT};
    bar->AddComponent<engine::Image>()->color = style::kBar;
    bar->GetComponent<engine::Image>()->raycastTarget = false;

    // Upright: names and score above, back button and turn line below. Turned (the bar
    // is lower): back button, name, score over the turn line, name, in one row.
    auto* layout = bar->AddComponent<OrientationLayout>();
    auto stretch = [](Vec2 amin, Vec2 amax, float left, float bottom, float right, float top) {
        engine::RectTransform rt;
        rt.SetStretch(amin, amax, left, bottom, right, top);
        return rt;
    };
    engine::Button* back = ui::BackButton(*bar);
    layout->Add(&back->gameObject(), ui::At({0, 0}, {0, 0}, {30, 8}, {110, 110}), ui::At({0, 0.5f}, {0, 0.5f}, {30, 0}, {120, 120}));
    auto* p1 = AddText(*bar, "Player1Name", "Player 1", 50, style::kInk, A::MiddleLeft);
    layout->Add(&p1->gameObject(), stretch({0, 0.48f}, {0.32f, 1}, 40, 0, 0, 10), stretch({0, 0}, {0.36f, 1}, 180, 0, 0, 0));
    p1->bold = true;
    // Wide enough for "113 | 112" on one line at the reference width.
    auto* score = AddText(*bar, "Score", "0 | 0", 66, style::kInk, A::MiddleCenter);
    layout->Add(&score->gameObject(), stretch({0.3f, 0.48f}, {0.7f, 1}, 0, 0, 0, 10), stretch({0.36f, 0.42f}, {0.64f, 1}, 0, 0, 0, 6));
    score->bold = true;
    auto* p2 = AddText(*bar, "Player2Name", "Player 2", 50, style::kInk, A::MiddleRight);
    layout->Add(&p2->gameObject(), stretch({0.68f, 0.48f}, {1, 1}, 0, 0, 40, 10), stretch({0.64f, 0}, {1, 1}, 0, 0, 40, 0));
    p2->bold = true;
    // Under the name of the player whose turn it is, in that player's colour (GameUI
    // moves it).
    GameObject* marker = UiChild(*bar, "TurnMarker");
    auto* markerImage = marker->AddComponent<engine::Image>();
    markerImage->shape = engine::Image::Shape::RoundedRect;
    markerImage->cornerRadius = 6;
    markerImage->raycastTarget = false;
    marker->SetActive(false);
    // The match's games won, once one has ended: at the right end of the turn line.
    auto* tally = AddText(*bar, "Tally", "", 44, style::kInk, A::MiddleRight);
    tally->bold = true;
    layout->Add(&tally->gameObject(), ui::At({1, 0}, {1, 0}, {-30, 10}, {120, 100}), ui::At({0.64f, 0}, {0, 0}, {10, 6}, {140, 66}));
    auto* turn = AddText(*bar, "PlayerTurnText", "", 46, style::kMutedInk, A::MiddleCenter);
    layout->Add(&turn->gameObject(), stretch({0, 0}, {1, 0.48f}, 160, 10, 160, 0), stretch({0.36f, 0}, {0.64f, 0.42f}, 0, 6, 0, 0));

    // A rounded button filled with `fill`, its bold label stretched over it.
    auto pill = [](GameObject& control, const char* text, Color fill, Color ink, float radius, float textSize) {
        auto* image = control.AddComponent<engine::Image>();
        image->color = fill;
        image->shape = engine::Image::Shape::RoundedRect;
        image->cornerRadius = radius;
        control.AddComponent<engine::Button>();
        auto* label = AddText(control, "Text", text, textSize, ink, A::MiddleCenter);
        label->bold = true;
        label->gameObject().rectTransform().SetStretch({0, 0}, {1, 1});
    };
    // A strip along the bottom with a row of buttons, each `width` wide, `step` apart.
    struct BarButton {
        const char* name;
        const char* text;
    };
    auto bottomBar = [panel, &pill](const char* name, std::initializer_list<BarButton> buttons, float width, float step, float textSize) {
        GameObject* strip = UiChild(*panel, name);
        strip->rectTransform().SetStretch({0, 0}, {1, 0});
        strip->rectTransform().offsetMax = {0, 150};
        strip->AddComponent<engine::Image>()->color = style::kBar;
        float x = -step * static_cast<float>(buttons.size() - 1) / 2;
        for (BarButton b : buttons) {
            GameObject* control = UiChild(*strip, b.name);
            control->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {x, 0}, {width, 110});
            x += step;
            pill(*control, b.text, style::kButton, Color::White(), 36, textSize);
        }
        return strip;
    };
    // One-device games only (GameUI shows it): taking sides back, and a hint against the computer.
    bottomBar("ToolBar", {{"UndoButton", "Undo"}, {"HintButton", "Hint"}}, 300, 340, 48);
    // A replay's controls, where the tools are (GameUI shows one or the other).
    bottomBar("ReplayBar", {{"ReplayBackButton", "Previous"}, {"ReplayPlayButton", "Play"}, {"ReplayNextButton", "Next"}}, 270, 300, 46)->SetActive(false);

    GameObject* result = UiChild(*panel, "ResultPanel");
    result->rectTransform().SetStretch({0, 0}, {1, 1});
    result->AddComponent<engine::Image>()->color = style::kShade;
    // Card, result, button and waiting line are placed together by GameUI's layout,
    // beside or below the board so the finished board stays in view.
    GameObject* card = UiChild(*result, "Card");
    auto* cardImage = card->AddComponent<engine::Image>();
    cardImage->color = style::kPanel;
    cardImage->shape = engine::Image::Shape::RoundedRect;
    cardImage->cornerRadius = 36;
    auto* resultText = AddText(*result, "GameResult", "", 84, style::kInk, A::MiddleCenter);
    resultText->bold = true;
    pill(*UiChild(*result, "RematchButton"), "Rematch", style::kButton, Color::White(), 40, 54);
    pill(*UiChild(*result, "ReplayButton"), "Replay", style::kSecondary, style::kInk, 40, 54);
    auto* waiting = AddText(*result, "WaitingText", "Waiting for the other players...", 38, style::kMutedInk, A::MiddleCenter);
    waiting->gameObject().SetActive(false);
    result->SetActive(false);
    return panel;
}

// An error is posted to the maker's endpoint (kept for later when it cannot go), then
// the user is told once: a burst of failures (a peer sending junk) would otherwise
// queue the same apology for minutes.
void AddErrorSinks(engine::World& world) {
    Error::AddSink(world, [](const Error& e) {
        if (GameManager* gm = GameManager::Instance()) gm->SendError(e.script(), e.method(), e.message());
    });
    Error::AddSink(world, [](const Error&) {
        static const std::string kSorry = "Sorry, error occurred";
        if (Toast* toast = Toast::Instance(); toast && !toast->Pending(kSorry)) toast->Show(kSorry, Toast::DURATION_SHORT);
    });
}

}  // namespace

void BuildGameScene(engine::World& world, const SceneOptions& options) {
    engine::World::Scope scope(world);
    GameObject* sceneRoot = world.root().AddChild("Scene");
    sceneRoot->SetActive(false);

    GameObject* cameraObject = sceneRoot->AddChild("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform.localPosition = {0, 0, -100};
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->orthographicSize = 42;
    camera->backgroundColor = style::kBackground;
    cameraObject->AddComponent<CameraController>();

    GameObject* managers = sceneRoot->AddChild("Managers");
    managers->AddComponent<GameManager>();
    AddErrorSinks(world);
    auto* match = managers->AddComponent<Multiplayer>();
    match->SetTransport(Multiplayer::Technology::Online, std::make_unique<OnlineTransport>());
    match->SetTransport(Multiplayer::Technology::Bluetooth, std::make_unique<BluetoothTransport>());
    match->SetTransport(Multiplayer::Technology::Wifi, std::make_unique<WifiP2pTransport>());
    managers->AddComponent<MultiplayerCommunication>();
    managers->AddComponent<Achievements>();
    managers->AddComponent<Leaderboard>();
    // The service first, so it is there when the game's side asks for its check.
    managers->AddComponent<platform::AnalyticsClient>()->SetEndpoint([] { return Config::Get(Config::ENDPOINT); });
    managers->AddComponent<Analytics>();

    GameObject* board = sceneRoot->AddChild("Board");
    GameObject* dots = board->AddChild("Dots");
    // Before the sides, so the glow lies under the side it marks.
    GameObject* lastMove = board->AddChild("LastMove");
    {
        auto* glow = lastMove->AddComponent<engine::SpriteRenderer>();
        glow->shape = engine::SpriteRenderer::Shape::RoundedRect;
        glow->size = {style::kSideLength + 1.4f, style::kSideThickness * 2.6f};
        glow->sortingOrder = 2;
        lastMove->SetActive(false);
    }
    GameObject* sides = board->AddChild("Sides");
    GameObject* boxes = board->AddChild("Boxes");
    GameObject* fireworks = board->AddChild("Fireworks");
    auto* spawner = fireworks->AddComponent<FireworkSpawner>();

    GameObject* canvasObject = sceneRoot->AddChild("Canvas");
    canvasObject->rectTransform();
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->referenceResolution = {1080, 1920};
    auto* ui = canvasObject->AddComponent<UIController>();
    ui->canvas = canvas;

    GameObject* controllerObject = sceneRoot->AddChild("GameController");
    auto* gc = controllerObject->AddComponent<GameController>();
    SceneContext ctx{&world, sceneRoot, canvasObject, managers, board, camera, gc};

    BuildMenuScreens(ctx);
    BuildSetupScreen(ctx);
    GameObject* gamePanel = BuildGamePanel(*canvasObject);
    gamePanel->SetActive(false);
    auto* gameUI = canvasObject->AddComponent<GameUI>();
    gameUI->panel = gamePanel;
    gamePanel->Find("ResultPanel/RematchButton")->GetComponent<engine::Button>()->AddListener([] {
        if (GameUI* g = GameUI::Instance()) g->Rematch();
    });
    gamePanel->Find("ToolBar/UndoButton")->GetComponent<engine::Button>()->AddListener([] {
        if (GameUI* g = GameUI::Instance()) g->Undo();
    });
    gamePanel->Find("ToolBar/HintButton")->GetComponent<engine::Button>()->AddListener([] {
        if (GameUI* g = GameUI::Instance()) g->Hint();
    });
    struct ReplayControl {
        const char* path;
        void (GameUI::*op)();
    };
    for (ReplayControl c : {ReplayControl{"ResultPanel/ReplayButton", &GameUI::Replay}, ReplayControl{"ReplayBar/ReplayBackButton", &GameUI::ReplayBack},
                            ReplayControl{"ReplayBar/ReplayPlayButton", &GameUI::ReplayPlay}, ReplayControl{"ReplayBar/ReplayNextButton", &GameUI::ReplayNext}})
        gamePanel->Find(c.path)->GetComponent<engine::Button>()->AddListener([op = c.op] {
            if (GameUI* g = GameUI::Instance()) (g->*op)();
        });
    BuildInfoScreens(ctx);
    BuildBluetoothScreen(ctx);
    BuildWifiScreen(ctx);
    BuildOnlineScreen(ctx);
    BuildChat(ctx);
    BuildFeedbackScreen(ctx);
    BuildDialogs(ctx);
    BuildMatchDialogs(ctx);
    BuildColorPicker(ctx);
    BuildMultiplayerColorPicker(ctx);
    BuildEffects(ctx);
    BuildOnlineInvitationDialog(ctx);
    BuildGamesServiceScreens(ctx);
    BuildToast(ctx);
    // The advertising service draws its own views, above every screen of the game.
    sceneRoot->AddChild("AdsOverlay")->AddComponent<platform::HouseAdsClient>()->SetSource(
        [] { return Config::IsOn(Config::ADS); }, [] { return Config::Get(Config::ENDPOINT); });

    gc->mGamePanel = gamePanel;
    gc->mDotsPanel = dots;
    gc->mSidesPanel = sides;
    gc->mLastMoveMark = lastMove;
    gc->mBoxesPanel = boxes;
    gc->mDotTemplate = engine::Prefab("Dot", BuildDot);
    gc->mSideTemplate = engine::Prefab("Side", BuildSide);
    gc->mBoxTemplate = engine::Prefab("Box", BuildBox);
    gc->mFireworkSpawner = spawner;
    if (options.sounds) {
        // Each sound is made when it first plays.
        auto clip = [](const char* name) -> engine::AudioClipMaker { return [name] { return SoundBank::Get(name); }; };
        gc->mSideClip = clip("side");
        gc->mBoxFilledClip = {clip("box0"), clip("box1")};
        gc->mResultClip = {clip("win"), clip("draw"), clip("lost")};
    }

    sceneRoot->SetActive(true);
    // The start-up screen is in place as soon as the scene is, so nothing done before
    // the first frame (a script's first line) lands under the menu.
    ui->StartUp();
}

}  // namespace quenlit
