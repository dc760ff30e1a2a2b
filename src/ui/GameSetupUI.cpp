/*
 * Drives the setup screen, which has one face for single player and one for an online match. Show
 * fills in the face for the controller's game type, then brings the panel up through UIController.
 * Single player size and colour changes go to GameController as they are made, so Play takes both
 * from there and not from the widgets. Online, a size change is a request: BoardSizeDragEnd sends
 * it, and the opponent's dialog answers through BoardSizeRequestAccept or BoardSizeRequestReject.
 * Widgets are looked up by path under the panel, and missing ones are skipped.
 */
#include "ui/GameSetupUI.h"

#include <algorithm>

#include "core/EventHandler.h"
#include "core/GameController.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Slider.h"
#include "engine/Toggle.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerColorPicker.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/MultiplayerMessage.h"
#include "services/Analytics.h"
#include "ui/ColorPicker.h"
#include "ui/Toast.h"
#include "ui/UIController.h"
#include "util/ColorDifference.h"
#include "util/PrefKeys.h"
#include "util/Prefs.h"
#include "util/ScreenUtil.h"

namespace quenlit {

namespace {

// Without a controller the answer is no, so BoardSizeDragEnd then takes the single player path.
bool IsMultiplayer() {
    GameController* gc = GameController::Instance();
    return gc && gc->gameType == GameController::GameType::Multiplayer;
}

// Moves a rectangle placed at a point anchor, keeping its size.
void SetAnchoredPosition(engine::GameObject& go, engine::Vec2 position) {
    engine::RectTransform& rt = go.rectTransform();
    // At a point anchor the minimum and maximum are equal, so anchorMin serves for both, and the
    // difference of the offsets is the size: offsets of 100 and 500 in x mean a width of 400.
    rt.SetAnchored(rt.anchorMin, rt.pivot, position, rt.offsetMax - rt.offsetMin);
}

// Names are typed by people, some on other devices: shown as plain characters.
void SetPlainText(engine::GameObject* go, const std::string& text) {
    if (auto* t = go ? go->GetComponent<engine::Text>() : nullptr) {
        // With rich text on, formatting tags typed into a name would change how it is drawn
        // instead of being shown.
        t->richText = false;
        t->text = text;
    }
}

}  // namespace

GameSetupUI* GameSetupUI::Instance() { return engine::World::Current().Instance<GameSetupUI>(); }

void GameSetupUI::Awake() {
    world().RegisterInstance(this);
    // Registered a second time under the interface, for code that knows only SetupView. OnDestroy
    // has to remove both entries.
    world().RegisterInstance<SetupView>(this);
    if (engine::GameObject* go = Find("Panel/BoardSizeSlider")) mSlider = go->GetComponent<engine::Slider>();
}

void GameSetupUI::OnDestroy() {
    world().UnregisterInstance(this);
    world().UnregisterInstance<SetupView>(this);
}

void GameSetupUI::OnEnable() {
    EventHandler::onAdBannerVisibilityChange().Subscribe(Bind<&GameSetupUI::HandleAdBannerVisibilityChange>(this));
    EventHandler::onScreenOrientationChanged().Subscribe(Bind<&GameSetupUI::HandleScreenOrientationChanged>(this));
    // A turn that happened while this component was disabled was not heard, so the present
    // orientation is applied at once.
    HandleScreenOrientationChanged();
}

void GameSetupUI::OnDisable() {
    EventHandler::onAdBannerVisibilityChange().Unsubscribe(Bind<&GameSetupUI::HandleAdBannerVisibilityChange>(this));
    EventHandler::onScreenOrientationChanged().Unsubscribe(Bind<&GameSetupUI::HandleScreenOrientationChanged>(this));
}

engine::GameObject* GameSetupUI::Find(const std::string& path) const { return panel ? panel->Find(path) : nullptr; }

void GameSetupUI::SetText(const std::string& path, const std::string& text) {
    if (engine::GameObject* go = Find(path))
        if (auto* t = go->GetComponent<engine::Text>()) t->text = text;
}

engine::Toggle* GameSetupUI::ToggleAt(const char* path) const {
    engine::GameObject* go = Find(path);
    return go ? go->GetComponent<engine::Toggle>() : nullptr;
}

// The colour is shown by the button's first child, not by the button. For "OnlineGamePanel" and 2
// that is the first child of OnlineGamePanel/Player2Color. The result is null when a step of the
// way is missing, and callers test for it.
engine::Image* GameSetupUI::ColorImage(const char* group, int player) const {
    engine::GameObject* button = Find(std::string(group) + "/Player" + std::to_string(player) + "Color");
    engine::GameObject* image = button && button->childCount() > 0 ? button->GetChild(0) : nullptr;
    return image ? image->GetComponent<engine::Image>() : nullptr;
}

// Each channel has its own key and its own default for the player. Alpha is not stored, so a
// restored colour is opaque.
engine::Color GameSetupUI::StoredPlayerColor(int player) {
    engine::Color c;
    c.r = Prefs::Load(SingleplayerPlayerColorKey(player, 'r'), SingleplayerPlayerColorDefault(player, 'r'));
    c.g = Prefs::Load(SingleplayerPlayerColorKey(player, 'g'), SingleplayerPlayerColorDefault(player, 'g'));
    c.b = Prefs::Load(SingleplayerPlayerColorKey(player, 'b'), SingleplayerPlayerColorDefault(player, 'b'));
    c.a = 1;
    return c;
}

void GameSetupUI::Show() {
    GameController* gc = GameController::Instance();
    if (!gc) return;
    engine::GameObject* sizePanel = Find("Panel");
    engine::GameObject* single = Find("SingleplayerPanel");
    engine::GameObject* online = Find("OnlineGamePanel");
    // The upper edges sit 200 units below the top: both faces keep their title and back
    // button (180 units) in that space on every screen. (In screen pixels it took over a
    // third of a turned low-density phone and was too short on a tablet.)
    engine::Vec2 top{0, -200.0f};
    if (sizePanel) sizePanel->rectTransform().offsetMax = top;
    if (gc->gameType == GameController::GameType::Multiplayer) {
        if (engine::GameObject* ready = Find("OnlineGamePanel/ReadyButton"))
            if (auto* b = ready->GetComponent<engine::Button>()) b->interactable = true;
        if (online) {
            // ChangeBoardSizePanel lies inside this panel, so the +200 it is given below cancels
            // the -200 set here and brings its upper edge back to the top.
            online->rectTransform().offsetMax = top;
            online->SetActive(true);
        }
        // The size request's shade covers the whole screen, header and all.
        if (engine::GameObject* change = Find("OnlineGamePanel/ChangeBoardSizePanel")) change->rectTransform().offsetMax = {0, -top.y};
        if (single) single->SetActive(false);
        // An online match begins at this fixed size whatever the single player preference holds,
        // and the preference is left as it was. An accepted request can change the size later.
        gc->SetBoardSize(5);
    } else {
        if (single) {
            single->rectTransform().offsetMax = top;
            single->SetActive(true);
        }
        if (online) online->SetActive(false);
        // A damaged store must not build a board the slider cannot show.
        int size = Prefs::Load(PREF_SINGLEPLAYER_BOARD_SIZE, PREF_SINGLEPLAYER_BOARD_SIZE_DEFAULT);
        gc->SetBoardSize(std::clamp(size, GameController::BOARD_MIN_SIZE, GameController::BOARD_MAX_SIZE));
        if (engine::Toggle* ai = ToggleAt("SingleplayerPanel/AIToggle"))
            ai->SetIsOn(Prefs::Load(PREF_AI_TOGGLE_IS_ON, PREF_AI_TOGGLE_IS_ON_DEFAULT) == 1, false);
        // The stored level only selects a toggle here. Play reads the level back from the toggles
        // through ChosenLevel.
        const OpponentLevel level = OpponentLevelFromInt(Prefs::Load(PREF_OPPONENT_LEVEL, PREF_OPPONENT_LEVEL_DEFAULT));
        if (engine::Toggle* t = ToggleAt(LevelTogglePath(level).c_str())) t->SetIsOn(true, false);
        // Must follow the loading of the AI toggle: the player names, the controller's AI setting
        // and the visibility of the level row are all derived from it.
        AIToggleChanged();
        for (int n = 1; n <= 2; ++n) {
            engine::Color c = StoredPlayerColor(n);
            if (engine::Image* image = ColorImage("SingleplayerPanel", n)) image->color = c;
            // The controller needs the same colour as the swatch, because Play starts the game
            // with the controller's colours.
            gc->SetPlayerColor(n, c);
        }
    }
    // Has to come after SetBoardSize in either branch, since it copies the controller's size into
    // the slider and its label.
    SetBoardSizeSliderToCorrectValue();
    // Lifts a lock left by an earlier online match, where a waiting request or the
    // PreventFurtherChangesToggle had turned the slider off.
    SetBoardSizeSliderInteractable(true);
    if (UIController* ui = UIController::Instance()) ui->ShowPanel(panel);
}

void GameSetupUI::AIToggleChanged() {
    engine::Toggle* ai = ToggleAt("SingleplayerPanel/AIToggle");
    // A missing toggle counts as off, which sets up a game between "Player 1" and "Player 2"
    // without the computer.
    bool on = ai && ai->isOn();
    if (GameController* gc = GameController::Instance()) gc->SetAIActive(on);
    SetPlayerName(1, on ? "You" : "Player 1");
    SetPlayerName(2, on ? "AI" : "Player 2");
    // The level means something only against the computer.
    if (engine::GameObject* levels = Find("SingleplayerPanel/LevelToggleGroup")) levels->SetActive(on);
}

std::string GameSetupUI::LevelTogglePath(OpponentLevel level) {
    // Indexed by the level's numeric value, so the names must stay in the order of the enum, and a
    // new level needs an entry here or the index runs past the end.
    static constexpr const char* kToggles[] = {"ClassicToggle", "HardToggle", "ExpertToggle"};
    return std::string("SingleplayerPanel/LevelToggleGroup/") + kToggles[static_cast<int>(level)];
}

// Hard is asked first, then Expert. Classic is the answer when neither is on or their toggles are
// missing; its own toggle is not read.
OpponentLevel GameSetupUI::ChosenLevel() const {
    for (OpponentLevel l : {OpponentLevel::Hard, OpponentLevel::Expert})
        if (engine::Toggle* t = ToggleAt(LevelTogglePath(l).c_str()); t && t->isOn()) return l;
    return OpponentLevel::Classic;
}

void GameSetupUI::Play() {
    GameController* gc = GameController::Instance();
    if (!gc) return;
    engine::Toggle* second = ToggleAt("SingleplayerPanel/StartAsToggleGroup/SecondToggle");
    engine::Toggle* ai = ToggleAt("SingleplayerPanel/AIToggle");
    // Set before the game starts, because the level is not among the arguments of
    // StartSingleplayerGame.
    gc->opponentLevel = ChosenLevel();
    gc->StartSingleplayerGame(gc->boardSize(), ai && ai->isOn(), second && second->isOn(), gc->playersColor);
}

void GameSetupUI::ChangePlayerColor(int player) {
    // The code below finds the other player as 3 - player, which works for these two numbers only:
    // 1 gives 2 and 2 gives 1.
    if (player != 1 && player != 2) return;
    engine::Image* image = ColorImage("SingleplayerPanel", player);
    ColorPicker* picker = ColorPicker::Instance();
    if (!image || !picker) return;
    // The picker answers once, with the confirmed colour or, cancelled, the one it
    // opened with; either way the colour is kept and saved. One the board could not tell
    // from the other player's, or from itself, is refused with the reason and the old
    // colour stays.
    engine::Color old = image->color;
    // The answer comes later, so the player and the old colour are captured by value, and the
    // widgets and the controller are looked up again when it arrives.
    picker->Show(old, [this, player, old](engine::Color c) {
        engine::Image* other = ColorImage("SingleplayerPanel", 3 - player);
        engine::GameObject* otherName = Find("SingleplayerPanel/Player" + std::to_string(3 - player) + "Name");
        auto* otherText = otherName ? otherName->GetComponent<engine::Text>() : nullptr;
        std::vector<Rival> rivals;
        // The label's text names the rival in the refusal: "AI" leads to "Too close to AI's
        // colour", while RefuseColor turns "You" into "your".
        if (other) rivals.push_back({otherText ? otherText->text.get() : "the other player", other->color});
        if (RefuseColor(c, rivals)) c = old;
        if (engine::Image* img = ColorImage("SingleplayerPanel", player)) img->color = c;
        if (GameController* gc = GameController::Instance()) gc->SetPlayerColor(player, c);
        // Alpha is left out, matching what StoredPlayerColor reads back.
        Prefs::Save(SingleplayerPlayerColorKey(player, 'r'), c.r);
        Prefs::Save(SingleplayerPlayerColorKey(player, 'g'), c.g);
        Prefs::Save(SingleplayerPlayerColorKey(player, 'b'), c.b);
        Analytics::LogEvent("Singleplayer", "ColorChanged", "");
    });
}

void GameSetupUI::Update() {
    // Behind a game the screen is hidden, and there is nothing to look up.
    if (!panel || !panel->activeSelf()) return;
    engine::GameObject* online = Find("OnlineGamePanel");
    if (!online || !online->activeInHierarchy()) return;
    Multiplayer* mp = Multiplayer::Instance();
    // Null until there is a match with a participant of one's own; both colour buttons are then
    // off.
    const MultiplayerParticipant* me = mp ? mp->myParticipantOrNull() : nullptr;
    // Set anew on each update, so the buttons follow a change of selectedPlayerId without being
    // told. With an id of 2, Player2Color can be pressed and Player1Color cannot.
    for (int n = 1; n <= 2; ++n)
        if (engine::GameObject* go = online->Find("Player" + std::to_string(n) + "Color"))
            if (auto* b = go->GetComponent<engine::Button>()) b->interactable = me && me->selectedPlayerId == n;
}

void GameSetupUI::ChangeOnlineGamePlayerColor(int player) {
    Multiplayer* mp = Multiplayer::Instance();
    const MultiplayerParticipant* me = mp ? mp->myParticipantOrNull() : nullptr;
    // Repeats the rule Update applies to the buttons, so a call for the opponent's colour does
    // nothing whatever state the button is in.
    if (!me || player != me->selectedPlayerId) return;
    MultiplayerColorPicker* picker = MultiplayerColorPicker::Instance();
    if (!picker) return;
    int start = Prefs::Load(PREF_ONLINE_GAME_PLAYER_COLOR_INDEX, PREF_ONLINE_GAME_PLAYER_COLOR_INDEX_PICKER_DEFAULT);
    // Confirmed or cancelled, the picker answers once; the match hears of it only while
    // it is under way.
    picker->Show(start, [](int index, engine::Color color) {
        // Looked up when the answer arrives and not captured at the start, because the match may
        // have ended while the picker was open.
        Multiplayer* match = Multiplayer::Instance();
        // Participants with a negative colorIndex are passed over. Without a match the list stays
        // empty, and RefuseColor has only the board's colour left to compare.
        std::vector<Rival> rivals;
        if (match)
            for (const MultiplayerParticipant& p : match->participants())
                if (p.colorIndex >= 0) rivals.push_back({Multiplayer::ShownName(p.name), p.color});
        // A refused colour is neither kept nor announced; the one shown stays.
        if (!RefuseColor(color, rivals)) {
            // Saved outside a match too, so the picker opens at this index next time.
            Prefs::Save(PREF_ONLINE_GAME_PLAYER_COLOR_INDEX, index);
            if (match && match->state == Multiplayer::State::Connected && match->myParticipantOrNull()) match->SetMyParticipantColor(index, true);
        }
        Analytics::LogEvent("OnlineGame", "ColorChanged", "");
    });
}

bool GameSetupUI::RefuseColor(engine::Color c, const std::vector<Rival>& rivals) {
    // Holds both the verdict and its reason: empty means the colour is accepted. Each rival that
    // is too close overwrites it, so of several the last one is named. The board's colour is
    // compared only when no rival was too close, and not at all without a main camera.
    std::string why;
    for (const Rival& r : rivals)
        if (ColorDifference::TooClose(c, r.color)) why = "Too close to " + (r.name == "You" ? std::string("your") : r.name + "'s") + " colour: pick another";
    if (engine::Camera* cam = engine::Camera::main(); why.empty() && cam && ColorDifference::TooClose(c, cam->backgroundColor))
        why = "Too close to the board's colour: pick another";
    if (why.empty()) return false;
    if (Toast* toast = Toast::Instance()) toast->Show(why, Toast::DURATION_LONG);
    return true;
}

void GameSetupUI::Ready() {
    if (GameController* gc = GameController::Instance()) gc->SetAIActive(false);
    HideBoardSizeRequestText();
    HideChangeBoardSizePanel();
    // Turned off so that one press reports ready once; Show turns it on again when it prepares the
    // online face.
    if (engine::GameObject* ready = Find("OnlineGamePanel/ReadyButton"))
        if (auto* b = ready->GetComponent<engine::Button>()) b->interactable = false;
    if (Multiplayer* mp = Multiplayer::Instance()) mp->SetMyParticipantReadyToPlay();
}

// Changes the label only: at 7 it reads "Board size: 7x7". Applying or requesting the size is left
// to BoardSizeDragEnd, so sliding past 6 and 7 on the way to 8 does not send a request for each.
void GameSetupUI::BoardSizeChanged() {
    if (!mSlider) return;
    std::string n = std::to_string(static_cast<int>(mSlider->value()));
    SetText("Panel/BoardSizeText", "Board size: " + n + "x" + n);
}

void GameSetupUI::BoardSizeDragEnd() {
    if (!mSlider) return;
    int v = static_cast<int>(mSlider->value());
    if (!IsMultiplayer()) {
        if (GameController* gc = GameController::Instance()) gc->SetBoardSize(v);
        // Reached in single player only, so a size agreed online does not replace the player's own
        // preference.
        Prefs::Save(PREF_SINGLEPLAYER_BOARD_SIZE, v);
        return;
    }
    // Only a request: the size changes when the opponent accepts.
    mSlider->interactable = false;
    SetText("OnlineGamePanel/ChangeBoardSizeRequestText", "<b>Board size change request</b>\nWaiting for opponent response");
    if (engine::GameObject* text = Find("OnlineGamePanel/ChangeBoardSizeRequestText")) text->SetActive(true);
    // ShowChangeBoardSizePanel and BoardSizeRequestAccept read the size under discussion from this
    // same key.
    Prefs::Save(PREF_RBS, v);
    if (auto* mc = MultiplayerCommunication::Instance()) mc->SendMessageToAll(MultiplayerMessage::TYPE_REQUEST_BOARD_SIZE_CHANGE, {{MultiplayerMessage::REQUESTED_BOARD_SIZE, std::to_string(v)}});
}

// The requested size must already be stored under PREF_RBS when this is called; otherwise the
// dialog offers the default or the size of an earlier request.
void GameSetupUI::ShowChangeBoardSizePanel() {
    engine::GameObject* changePanel = Find("OnlineGamePanel/ChangeBoardSizePanel");
    if (!changePanel) return;
    std::string n = std::to_string(Prefs::Load(PREF_RBS, PREF_RBS_DEFAULT));
    if (changePanel->childCount() > 0)
        if (engine::GameObject* text = changePanel->GetChild(0)->Find("Text"))
            if (auto* t = text->GetComponent<engine::Text>()) t->text = "Opponent wants to change\nthe board size to <b>" + n + "x" + n + "</b>";
    changePanel->SetActive(true);
    world().Log("dialog", {{"name", "ChangeBoardSizePanel"}, {"text", n}, {"visible", true}});
}

void GameSetupUI::HideChangeBoardSizePanel() {
    engine::GameObject* go = Find("OnlineGamePanel/ChangeBoardSizePanel");
    // Tests the dialog's own flag, so it is also closed while its parent is hidden and does not
    // reappear with it. Returning early when it is already closed keeps a second "dialog" entry
    // out of the log.
    if (!go || !go->activeSelf()) return;
    go->SetActive(false);
    world().Log("dialog", {{"name", "ChangeBoardSizePanel"}, {"text", ""}, {"visible", false}});
}

bool GameSetupUI::IsChangeBoardSizePanelOpen() const {
    engine::GameObject* go = Find("OnlineGamePanel/ChangeBoardSizePanel");
    // Counts as open only if the panels around it are active too, which is stricter than the test
    // in HideChangeBoardSizePanel: a dialog inside a hidden online panel cannot be answered.
    return go && go->activeInHierarchy();
}

void GameSetupUI::HideBoardSizeRequestText() {
    if (engine::GameObject* go = Find("OnlineGamePanel/ChangeBoardSizeRequestText")) go->SetActive(false);
}

// More than a query: it also locks or unlocks the slider to match the toggle in the request
// dialog. A missing toggle means further changes are allowed.
bool GameSetupUI::IsFurtherBoardSizeChangeAvailable() {
    engine::GameObject* changePanel = Find("OnlineGamePanel/ChangeBoardSizePanel");
    engine::GameObject* body = changePanel && changePanel->childCount() > 0 ? changePanel->GetChild(0) : nullptr;
    engine::GameObject* go = body ? body->Find("PreventFurtherChangesToggle") : nullptr;
    auto* prevent = go ? go->GetComponent<engine::Toggle>() : nullptr;
    bool available = !(prevent && prevent->isOn());
    SetBoardSizeSliderInteractable(available);
    return available;
}

// An answer goes out only to a request on screen: a late tap (after Ready closed it, or
// before the request was handled) must not agree to a size nobody asked for.
void GameSetupUI::BoardSizeRequestAccept() {
    if (!IsChangeBoardSizePanelOpen()) return;
    // Closed before anything else is done, so a second tap fails the test above and the opponent
    // gets one answer. The toggle inside can still be read afterwards.
    HideChangeBoardSizePanel();
    int n = Prefs::Load(PREF_RBS, PREF_RBS_DEFAULT);
    if (mSlider) mSlider->SetValue(static_cast<float>(n));
    if (GameController* gc = GameController::Instance()) gc->SetBoardSize(n);
    bool available = IsFurtherBoardSizeChangeAvailable();
    // The message carries the opposite of the local value: it says whether further changes are
    // prevented, so available being true is sent as "False".
    if (auto* mc = MultiplayerCommunication::Instance()) mc->SendMessageToAll(MultiplayerMessage::TYPE_BOARD_SIZE_CHANGE_ACCEPTED, {{MultiplayerMessage::BOARD_SIZE_PREVENT_FURTHER_CHANGES, available ? "False" : "True"}});
}

// Leaves the size and the slider's value alone, but the toggle still counts: a player can reject
// this request and rule out further ones with the same answer.
void GameSetupUI::BoardSizeRequestReject() {
    if (!IsChangeBoardSizePanelOpen()) return;
    HideChangeBoardSizePanel();
    bool available = IsFurtherBoardSizeChangeAvailable();
    if (auto* mc = MultiplayerCommunication::Instance()) mc->SendMessageToAll(MultiplayerMessage::TYPE_BOARD_SIZE_CHANGE_REJECTED, {{MultiplayerMessage::BOARD_SIZE_PREVENT_FURTHER_CHANGES, available ? "False" : "True"}});
}

void GameSetupUI::SetBoardSizeSliderToCorrectValue() {
    GameController* gc = GameController::Instance();
    if (!mSlider || !gc) return;
    mSlider->SetValue(static_cast<float>(gc->boardSize()));
    // The label follows even when the value was already there.
    BoardSizeChanged();
}

// Both flags are set together, so passing true restores the slider fully, also after
// BoardSizeDragEnd has cleared interactable by itself.
void GameSetupUI::SetBoardSizeSliderInteractable(bool v) {
    if (!mSlider) return;
    mSlider->interactable = v;
    mSlider->eventTriggerEnabled = v;
}

void GameSetupUI::SetPlayerName(int player, const std::string& name) { SetPlainText(Find("SingleplayerPanel/Player" + std::to_string(player) + "Name"), name); }

void GameSetupUI::SetOnlineGamePlayerName(int player, const std::string& name) {
    SetPlainText(Find("OnlineGamePanel/Player" + std::to_string(player) + "Name"), name);
}



void GameSetupUI::SetOnlineGamePlayerColor(int player, engine::Color color) {
    if (engine::Image* image = ColorImage("OnlineGamePanel", player)) image->color = color;
}

void GameSetupUI::HandleAdBannerVisibilityChange() {
    if (!panel) return;
    // Only the lower-left corner is moved. The upper edge stays where it is, so the panel gives up
    // height at the bottom, where the banner needs it.
    panel->rectTransform().offsetMin = {0, UIController::BannerLift()};
}

void GameSetupUI::HandleScreenOrientationChanged() {
    engine::GameObject* text = Find("OnlineGamePanel/ChangeBoardSizeRequestText");
    if (!text) return;
    bool landscape = ScreenUtil::screenOrientation() == ScreenUtil::Orientation::Landscape;
    // The text sits 150 units higher in landscape, where there is less height.
    SetAnchoredPosition(*text, {0, landscape ? -200.0f : -350.0f});
}

}  // namespace quenlit
