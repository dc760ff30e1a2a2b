#include "multiplayer/MultiplayerMessageProcessing.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "connectivity/BluetoothUI.h"
#include "connectivity/WifiP2pUI.h"
#include "core/GameController.h"
#include "engine/World.h"
#include "multiplayer/Chat.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerColorPicker.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/MultiplayerMessage.h"
#include "multiplayer/OnlineView.h"
#include "multiplayer/SetupView.h"
#include "services/Analytics.h"
#include "util/Error.h"
#include "util/PrefKeys.h"
#include "util/Prefs.h"
#include "util/Toasts.h"

namespace quenlit {

namespace {

using M = MultiplayerMessage;
using Technology = Multiplayer::Technology;

constexpr const char* kSelf = "MultiplayerMessageProcessing";
constexpr const char* kMatch = "Multiplayer";
constexpr const char* kOp = "ProcessMessage";

void ShortToast(const std::string& text) {
    if (Toasts* toast = Toasts::Instance()) toast->Show(text, Toasts::DURATION_SHORT);
}

// A decimal number in the invariant form ("1.5", "-2", "3e2"); nothing else.
bool IsNumber(const std::string& s) {
    if (s.empty() || std::isspace(static_cast<unsigned char>(s.front()))) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || errno == ERANGE) return false;
    // strtod also takes "inf", "nan" and hexadecimal forms, which no version is.
    if (!std::isfinite(v)) return false;
    return s.find_first_of("xX") == std::string::npos;
}

void StartGameAsAllReady() {
    if (GameController* gc = GameController::Instance()) gc->StartGame();
    Analytics::LogEvent("Multiplayer", "StartGame", "");
}

void AddConnectedDeviceToScreen(Technology t, const std::string& name) {
    if (t == Technology::Bluetooth) {
        if (BluetoothUI* ui = BluetoothUI::Instance()) ui->ClientAddConnectedDevice(Multiplayer::ShownName(name));
    } else if (t == Technology::Wifi) {
        if (WifiP2pUI* ui = WifiP2pUI::Instance()) ui->ClientAddConnectedDevice(Multiplayer::ShownName(name));
    }
}

void RemoveConnectedDeviceFromScreen(Technology t, const std::string& name) {
    if (t == Technology::Bluetooth) {
        if (BluetoothUI* ui = BluetoothUI::Instance()) ui->ClientRemoveConnectedDevice(Multiplayer::ShownName(name));
    } else if (t == Technology::Wifi) {
        if (WifiP2pUI* ui = WifiP2pUI::Instance()) ui->ClientRemoveConnectedDevice(Multiplayer::ShownName(name));
    }
}

bool IsLocalLink(Technology t) { return t == Technology::Bluetooth || t == Technology::Wifi; }

// What every handler reads: the match, the message and this device's participant.
struct Context {
    Multiplayer& mp;
    const MultiplayerMessage& m;
    MultiplayerParticipant* me;
    const std::string& authorId;
};

// How a field that does not parse is answered: reported under `script`, and the match
// left when `leave`.
struct Failure {
    const char* script;
    const char* code;
    bool leave = false;
};

// The one way a handler reads a typed field: missing or unparsable, the failure is
// reported (and the match left when it says so) and nothing is given.
template <class T>
std::optional<T> Read(const Context& c, const char* key, std::optional<T> (*parse)(std::string_view), const Failure& failure) {
    std::optional<std::string> text = c.m.Get(key);
    std::optional<T> value = text ? parse(*text) : std::nullopt;
    if (!value) {
        Error(failure.script, kOp, failure.code);
        if (failure.leave) c.mp.LeaveMatch();
    }
    return value;
}

std::optional<int> ReadInt(const Context& c, const char* key, const Failure& failure) { return Read<int>(c, key, &M::ParseInt, failure); }
std::optional<bool> ReadBool(const Context& c, const char* key, const Failure& failure) { return Read<bool>(c, key, &M::ParseBool, failure); }
std::string Text(const Context& c, const char* key) { return c.m.Get(key).value_or(std::string()); }

// Whether the author of a side plays the player whose turn it is. A side is drawn for
// the player on turn, so one sent out of turn would be drawn in someone else's name.
bool AuthorOnTurn(const Context& c, const GameController& gc) {
    if (c.authorId.empty() || gc.gameType != GameController::GameType::Multiplayer || gc.gameState != GameController::GameState::Running)
        return true;
    MultiplayerParticipant* author = c.mp.GetParticipant(c.authorId);
    return author && author != c.me && author->selectedPlayerId - 1 == gc.currentPlayer;
}

void OnSideClicked(const Context& c) {
    GameController* gc = GameController::Instance();
    if (gc && !AuthorOnTurn(c, *gc)) {
        Error(kSelf, kOp, "SideClicked-not-senders-turn");
        return;
    }
    // From the player on turn, a side that cannot be read is a move lost: the boards would
    // part, so the match ends.
    std::optional<int> side = ReadInt(c, M::SIDE_CLICKED_ID, {kSelf, "SideClicked-sideId-parse-error", true});
    if (!side) return;
    // A side off this board or already drawn is reported and ignored there.
    if (gc) gc->OpponentSideClick(*side);
}

// The local links' participant notices: online they mean nothing, and another technology
// value is reported.
bool OnLocalLink(const Context& c, const char* unknownCode) {
    if (c.mp.technology == Technology::Online) return false;
    if (IsLocalLink(c.mp.technology)) return true;
    Error(kMatch, kOp, unknownCode);
    return false;
}

void OnParticipantConnected(const Context& c) {
    if (!OnLocalLink(c, "ParticipantConnected-unknown-game-type")) return;
    std::string id = Text(c, M::PARTICIPANT_ID);
    std::string name = Text(c, M::PARTICIPANT_NAME);
    int last = ReadInt(c, M::PARTICIPANT_LAST_MESSAGE_ID, {kSelf, "ParticipantConnected-last-message-id-parse-error"}).value_or(0);
    if (!c.me) {
        Error(kSelf, kOp, "ParticipantConnected-my-participant-null");
        c.mp.LeaveMatch();
        return;
    }
    if (id == c.me->id) return;
    AddConnectedDeviceToScreen(c.mp.technology, name);
    c.mp.OnParticipantConnected(id, name, last);
}

// Types 6 and 15: the peer is ready; everyone ready runs `allReady`, otherwise the peer's
// readiness is shown with `suffix`. Only this device's own player says it is ready: a
// notice naming it comes from someone else and would start a game or a rematch nobody
// here asked for, so it is refused with `selfCode` and changes nothing.
void OnReadiness(const Context& c, void (*allReady)(), const char* suffix, const char* unknownCode, const char* selfCode) {
    std::string id = Text(c, M::PARTICIPANT_ID);
    if (c.me && id == c.me->id) {
        Error(kMatch, kOp, selfCode);
        return;
    }
    c.mp.OnParticipantReady(id);
    if (c.mp.allParticipantsReadyToPlay()) {
        allReady();
        return;
    }
    if (MultiplayerParticipant* p = c.mp.GetParticipant(id))
        ShortToast(Multiplayer::ShownName(p->name) + suffix);
    else
        Error(kMatch, kOp, unknownCode);
}

void OnParticipantReady(const Context& c) {
    OnReadiness(c, StartGameAsAllReady, " is ready", "ParticipantReady-participant-null", "ParticipantReady-names-this-device");
}

void OnRematchRequest(const Context& c) {
    OnReadiness(c, [] { if (GameController* gc = GameController::Instance()) gc->Rematch(); }, " wants rematch",
                "RematchRequest-participant-null", "RematchRequest-names-this-device");
}

void OnParticipantDisconnected(const Context& c) {
    if (!OnLocalLink(c, "ParticipantDisconnected-unknown-game-type")) return;
    std::string id = Text(c, M::PARTICIPANT_ID);
    MultiplayerParticipant* p = c.mp.GetParticipant(id);
    if (!p || p == c.me) return;
    std::string name = p->name;
    c.mp.OnParticipantDisconnected(id);
    if (c.mp.state == Multiplayer::State::MatchSetup) RemoveConnectedDeviceFromScreen(c.mp.technology, name);
}

void OnSelectedPlayer(const Context& c) {
    std::string id = Text(c, M::PARTICIPANT_ID);
    std::optional<int> player = ReadInt(c, M::PARTICIPANT_SELECTED_PLAYER_ID, {kMatch, "ParticipantSelectedPlayerId-parse-error"});
    if (!player) return;
    if (*player > 0 && c.me && *player == c.me->selectedPlayerId) {
        ShortToast("Selected player conflict");
        c.mp.ParticipantSelectedPlayerConflict(id, *player);
        return;
    }
    c.mp.SetParticipantSelectedPlayer(id, *player);
    if (*player <= 0) return;
    std::optional<int> color = ReadInt(c, M::PARTICIPANT_COLOR_INDEX, {kMatch, "ParticipantSelectedId-playerColor-error"});
    if (color) c.mp.SetParticipantColorIndex(id, *player, *color);
}

void OnSelectedPlayerConflict(const Context& c) {
    std::string id = Text(c, M::PARTICIPANT_ID);
    if (!ReadInt(c, M::PARTICIPANT_SELECTED_PLAYER_ID, {kMatch, "ParticipantSelectedPlayerIdConflict-parse-error"})) return;
    if (c.me && id == c.me->id) {
        ShortToast("Selected player conflict");
        c.mp.SetMyParticipantSelectedId(0);
    }
}

void OnParticipantName(const Context& c) { c.mp.SetParticipantName(Text(c, M::PARTICIPANT_ID), Text(c, M::PARTICIPANT_NAME)); }

void OnParticipantColor(const Context& c) {
    std::string id = Text(c, M::PARTICIPANT_ID);
    std::optional<int> player = ReadInt(c, M::PARTICIPANT_SELECTED_PLAYER_ID, {kMatch, "ParticipantColor-selectedPlayerId-error"});
    if (!player) return;
    std::optional<int> color = ReadInt(c, M::PARTICIPANT_COLOR_INDEX, {kMatch, "ParticipantColor-parse-error"});
    if (!color) return;
    // An index off the palette names no row; the record refuses it below.
    bool onPalette = *color >= 1 && *color <= MultiplayerColorPicker::COLOR_COUNT;
    MultiplayerParticipant* me = c.me;
    if (onPalette && me && me->colorIndex != -1 && MultiplayerColorPicker::RowOf(me->colorIndex) == MultiplayerColorPicker::RowOf(*color)) {
        c.mp.ParticipantColorConflict(id);
        int myDefault = Multiplayer::GetDefaultColorIndex(me->selectedPlayerId);
        if (MultiplayerColorPicker::RowOf(me->colorIndex) == MultiplayerColorPicker::RowOf(myDefault)) return;
        ShortToast("Color conflict");
        c.mp.SetMyParticipantColor(myDefault, true);
        return;
    }
    c.mp.SetParticipantColorIndex(id, *player, *color);
}

void OnColorConflict(const Context& c) {
    if (!c.me || Text(c, M::PARTICIPANT_ID) != c.me->id) return;
    ShortToast("Color conflict");
    c.mp.SetMyParticipantColor(Multiplayer::GetDefaultColorIndex(c.me->selectedPlayerId), true);
}

void OnParticipantsInfo(const Context& c) {
    if (!IsLocalLink(c.mp.technology)) return;
    std::vector<std::string> ids = c.m.GetAll(M::PARTICIPANT_ID);
    std::vector<std::string> names = c.m.GetAll(M::PARTICIPANT_NAME);
    std::vector<std::string> lasts = c.m.GetAll(M::PARTICIPANT_LAST_MESSAGE_ID);
    // Only whole triples count: a list cut short names nobody by halves.
    std::size_t n = std::min({ids.size(), names.size(), lasts.size()});
    for (std::size_t i = 0; i < n; ++i) {
        if (c.me && ids[i] == c.me->id) continue;
        std::optional<int> last = M::ParseInt(lasts[i]);
        if (!last) Error(kSelf, kOp, "HostParticipantConnected-last-message-id-parse-error");
        AddConnectedDeviceToScreen(c.mp.technology, names[i]);
        c.mp.OnParticipantConnected(ids[i], names[i], last.value_or(0));
    }
}

void OnHostStartsMatch(const Context& c) {
    switch (c.mp.technology) {
        case Technology::Bluetooth:
            if (BluetoothUI* ui = BluetoothUI::Instance()) ui->HideClientPanel();
            break;
        case Technology::Wifi:
            if (WifiP2pUI* ui = WifiP2pUI::Instance()) ui->HideClientPanel();
            break;
        case Technology::Online:
            if (OnlineView* ui = OnlineView::Instance()) ui->HideClientInfoPanel();
            break;
        default: Error(kMatch, kOp, "HostStartsMatch-unknown-game-type"); break;
    }
    c.mp.StartMatch();
}

void OnChatMessage(const Context& c) {
    if (Chat* chat = Chat::Instance()) chat->AddMessage(Text(c, M::CHAT_MESSAGE));
}

void OnAppVersion(const Context& c) {
    // Nothing depends on the peer's version yet; it is only checked to be a number.
    if (!IsNumber(Text(c, M::APP_VERSION))) Error(kMatch, kOp, "app-version-parse-error");
}

void OnBoardSizeRequest(const Context& c) {
    std::optional<int> size = ReadInt(c, M::REQUESTED_BOARD_SIZE, {kSelf, "ReqBoardSize-parse-error", true});
    if (!size) return;
    if (*size < GameController::BOARD_MIN_SIZE || *size > GameController::BOARD_MAX_SIZE) {
        Error(kSelf, kOp, "ReqBoardSize-size-error");
        if (auto* mc = MultiplayerCommunication::Instance())
            mc->SendMessageToAll(M::TYPE_BOARD_SIZE_CHANGE_REJECTED, {{M::BOARD_SIZE_PREVENT_FURTHER_CHANGES, M::FormatBool(true)}});
        return;
    }
    Prefs::Save(PREF_RBS, *size);
    if (SetupView* setup = SetupView::Instance()) setup->ShowChangeBoardSizePanel();
}

// Types 32 and 33 end alike: the answer says whether the size is locked from now on.
void ShowBoardSizeAnswer(const Context& c, const char* parseCode, const char* toast) {
    std::optional<bool> locked = ReadBool(c, M::BOARD_SIZE_PREVENT_FURTHER_CHANGES, {kSelf, parseCode, true});
    if (!locked) return;
    ShortToast(toast);
    if (SetupView* setup = SetupView::Instance()) setup->SetBoardSizeSliderInteractable(!*locked);
}

void OnBoardSizeAccepted(const Context& c) {
    // Our own request, stored when it went out; a damaged store still gives a board.
    int size = std::clamp(Prefs::Load(PREF_RBS, PREF_RBS_DEFAULT), GameController::BOARD_MIN_SIZE, GameController::BOARD_MAX_SIZE);
    if (GameController* gc = GameController::Instance()) gc->SetBoardSize(size);
    if (SetupView* setup = SetupView::Instance()) setup->HideBoardSizeRequestText();
    ShowBoardSizeAnswer(c, "BoardSizeAccepted-parse-error", "Request accepted");
}

void OnBoardSizeRejected(const Context& c) {
    if (SetupView* setup = SetupView::Instance()) {
        setup->SetBoardSizeSliderToCorrectValue();
        setup->HideBoardSizeRequestText();
    }
    ShowBoardSizeAnswer(c, "BoardSizeRejected-parse-error", "Request rejected");
}

using Handler = void (*)(const Context&);

struct Route {
    int type;
    Handler handler;
};

// Types 0 to 4 are the layer's own and never reach here; any type not listed has no effect.
constexpr Route kRoutes[] = {
    {M::TYPE_PARTICIPANT_CONNECTED, OnParticipantConnected},
    {M::TYPE_PARTICIPANT_READY, OnParticipantReady},
    {M::TYPE_PARTICIPANT_DISCONNECTED, OnParticipantDisconnected},
    {M::TYPE_PARTICIPANT_SELECTED_PLAYER_ID, OnSelectedPlayer},
    {M::TYPE_PARTICIPANT_SELECTED_PLAYER_ID_CONFLICT, OnSelectedPlayerConflict},
    {M::TYPE_PARTICIPANT_NAME, OnParticipantName},
    {M::TYPE_PARTICIPANT_COLOR, OnParticipantColor},
    {M::TYPE_PARTICIPANT_COLOR_CONFLICT, OnColorConflict},
    {M::TYPE_PARTICIPANTS_INFO, OnParticipantsInfo},
    {M::TYPE_HOST_STARTS_MATCH, OnHostStartsMatch},
    {M::TYPE_REMATCH_REQUEST, OnRematchRequest},
    {M::TYPE_CHAT_MESSAGE, OnChatMessage},
    {M::TYPE_APP_VERSION, OnAppVersion},
    {M::TYPE_REQUEST_BOARD_SIZE_CHANGE, OnBoardSizeRequest},
    {M::TYPE_BOARD_SIZE_CHANGE_ACCEPTED, OnBoardSizeAccepted},
    {M::TYPE_BOARD_SIZE_CHANGE_REJECTED, OnBoardSizeRejected},
    {M::TYPE_SIDE_CLICKED, OnSideClicked},
};

Handler HandlerFor(int type) {
    for (const Route& r : kRoutes)
        if (r.type == type) return r.handler;
    return nullptr;
}

}  // namespace

MultiplayerMessageProcessing& MultiplayerMessageProcessing::Instance() { return engine::World::Current().Local<MultiplayerMessageProcessing>(); }

void MultiplayerMessageProcessing::ProcessMessage(const MultiplayerMessage& message, const std::string& authorId) {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    if (Handler handler = HandlerFor(message.type())) handler(Context{*mp, message, mp->myParticipantOrNull(), authorId});
}

void MultiplayerMessageProcessing::ProcessMessage(const std::string& message) {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    auto* mc = MultiplayerCommunication::Instance();
    MultiplayerMessage m;
    // Text that does not parse is reported with the layer's own codes and has no effect.
    std::string parseError = MultiplayerMessage::Parse(message, mc ? mc->reliable() : true, m);
    if (!parseError.empty()) {
        Error(kSelf, kOp, parseError);
        return;
    }
    ProcessMessage(m);
}

}  // namespace quenlit
