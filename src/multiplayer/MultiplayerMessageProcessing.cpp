#include "multiplayer/MultiplayerMessageProcessing.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "connectivity/BluetoothUI.h"
#include "connectivity/WifiP2pUI.h"
#include "core/GameController.h"
#include "engine/World.h"
#include "multiplayer/Chat.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerColorPicker.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/MultiplayerMessage.h"
#include "services/Analytics.h"
#include "ui/Error.h"
#include "ui/GameSetupUI.h"
#include "ui/Toast.h"
#include "util/PrefKeys.h"
#include "util/Prefs.h"

namespace quenlit {

namespace {

using M = MultiplayerMessage;
using Technology = Multiplayer::Technology;

constexpr const char* kSelf = "MultiplayerMessageProcessing";
constexpr const char* kMatch = "Multiplayer";
constexpr const char* kOp = "ProcessMessage";

void ShortToast(const std::string& text) {
    if (Toast* toast = Toast::Instance()) toast->Show(text, Toast::DURATION_SHORT);
}

std::optional<int> IntOf(const MultiplayerMessage& m, const char* key) {
    std::optional<std::string> v = m.Get(key);
    return v ? M::ParseInt(*v) : std::nullopt;
}

std::optional<bool> BoolOf(const MultiplayerMessage& m, const char* key) {
    std::optional<std::string> v = m.Get(key);
    return v ? M::ParseBool(*v) : std::nullopt;
}

std::string TextOf(const MultiplayerMessage& m, const char* key) { return m.Get(key).value_or(std::string()); }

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

}  // namespace

MultiplayerMessageProcessing& MultiplayerMessageProcessing::Instance() { return engine::World::Current().Local<MultiplayerMessageProcessing>(); }

void MultiplayerMessageProcessing::ProcessMessage(const std::string& message) {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    MultiplayerMessage m;
    auto* mc = MultiplayerCommunication::Instance();
    // The layer has checked the header already; a text that still does not parse is
    // reported with the layer's own codes and has no effect.
    std::string parseError = MultiplayerMessage::Parse(message, mc ? mc->reliable() : true, m);
    if (!parseError.empty()) {
        Error(kSelf, kOp, parseError);
        return;
    }
    MultiplayerParticipant* me = mp->myParticipantOrNull();
    GameController* gc = GameController::Instance();
    GameSetupUI* setup = GameSetupUI::Instance();

    switch (m.type()) {
        case M::TYPE_SIDE_CLICKED: {
            std::optional<int> side = IntOf(m, M::SIDE_CLICKED_ID);
            if (!side) {
                Error(kSelf, kOp, "SideClicked-sideId-parse-error");
                mp->LeaveMatch();
                return;
            }
            // A side off this board or already drawn is reported and ignored there.
            if (gc) gc->OpponentSideClick(*side);
            return;
        }
        case M::TYPE_PARTICIPANT_CONNECTED: {
            if (mp->technology == Technology::Online) return;
            if (!IsLocalLink(mp->technology)) {
                Error(kMatch, kOp, "ParticipantConnected-unknown-game-type");
                return;
            }
            std::string id = TextOf(m, M::PARTICIPANT_ID);
            std::string name = TextOf(m, M::PARTICIPANT_NAME);
            std::optional<int> last = IntOf(m, M::PARTICIPANT_LAST_MESSAGE_ID);
            if (!last) Error(kSelf, kOp, "ParticipantConnected-last-message-id-parse-error");
            if (!me) {
                Error(kSelf, kOp, "ParticipantConnected-my-participant-null");
                mp->LeaveMatch();
                return;
            }
            if (id == me->id) return;
            AddConnectedDeviceToScreen(mp->technology, name);
            mp->OnParticipantConnected(id, name, last.value_or(0));
            return;
        }
        case M::TYPE_PARTICIPANT_READY: {
            std::string id = TextOf(m, M::PARTICIPANT_ID);
            mp->OnParticipantReady(id);
            if (mp->allParticipantsReadyToPlay()) {
                StartGameAsAllReady();
                return;
            }
            if (MultiplayerParticipant* p = mp->GetParticipant(id); p && (!me || p != me))
                ShortToast(Multiplayer::ShownName(p->name) + " is ready");
            else
                Error(kMatch, kOp, "ParticipantReady-participant-null");
            return;
        }
        case M::TYPE_PARTICIPANT_DISCONNECTED: {
            if (mp->technology == Technology::Online) return;
            if (!IsLocalLink(mp->technology)) {
                Error(kMatch, kOp, "ParticipantDisconnected-unknown-game-type");
                return;
            }
            std::string id = TextOf(m, M::PARTICIPANT_ID);
            MultiplayerParticipant* p = mp->GetParticipant(id);
            if (!p || p == me) return;
            std::string name = p->name;
            mp->OnParticipantDisconnected(id);
            if (mp->state == Multiplayer::State::MatchSetup) RemoveConnectedDeviceFromScreen(mp->technology, name);
            return;
        }
        case M::TYPE_PARTICIPANT_SELECTED_PLAYER_ID: {
            std::string id = TextOf(m, M::PARTICIPANT_ID);
            std::optional<int> player = IntOf(m, M::PARTICIPANT_SELECTED_PLAYER_ID);
            if (!player) {
                Error(kMatch, kOp, "ParticipantSelectedPlayerId-parse-error");
                return;
            }
            if (*player > 0 && me && *player == me->selectedPlayerId) {
                ShortToast("Selected player conflict");
                mp->ParticipantSelectedPlayerConflict(id, *player);
                return;
            }
            mp->SetParticipantSelectedPlayer(id, *player);
            if (*player > 0) {
                std::optional<int> color = IntOf(m, M::PARTICIPANT_COLOR_INDEX);
                if (!color) {
                    Error(kMatch, kOp, "ParticipantSelectedId-playerColor-error");
                    return;
                }
                mp->SetParticipantColorIndex(id, *player, *color);
            }
            return;
        }
        case M::TYPE_PARTICIPANT_SELECTED_PLAYER_ID_CONFLICT: {
            std::string id = TextOf(m, M::PARTICIPANT_ID);
            std::optional<int> player = IntOf(m, M::PARTICIPANT_SELECTED_PLAYER_ID);
            if (!player) {
                Error(kMatch, kOp, "ParticipantSelectedPlayerIdConflict-parse-error");
                return;
            }
            if (me && id == me->id) {
                ShortToast("Selected player conflict");
                mp->SetMyParticipantSelectedId(0);
            }
            return;
        }
        case M::TYPE_PARTICIPANT_NAME:
            mp->SetParticipantName(TextOf(m, M::PARTICIPANT_ID), TextOf(m, M::PARTICIPANT_NAME));
            return;
        case M::TYPE_PARTICIPANT_COLOR: {
            std::string id = TextOf(m, M::PARTICIPANT_ID);
            std::optional<int> player = IntOf(m, M::PARTICIPANT_SELECTED_PLAYER_ID);
            if (!player) {
                Error(kMatch, kOp, "ParticipantColor-selectedPlayerId-error");
                return;
            }
            std::optional<int> color = IntOf(m, M::PARTICIPANT_COLOR_INDEX);
            if (!color) {
                Error(kMatch, kOp, "ParticipantColor-parse-error");
                return;
            }
            // An index off the palette names no row; the record refuses it below.
            bool onPalette = *color >= 1 && *color <= MultiplayerColorPicker::COLOR_COUNT;
            if (onPalette && me && me->colorIndex != -1 && MultiplayerColorPicker::RowOf(me->colorIndex) == MultiplayerColorPicker::RowOf(*color)) {
                mp->ParticipantColorConflict(id);
                int myDefault = Multiplayer::GetDefaultColorIndex(me->selectedPlayerId);
                if (MultiplayerColorPicker::RowOf(me->colorIndex) == MultiplayerColorPicker::RowOf(myDefault)) return;
                ShortToast("Color conflict");
                mp->SetMyParticipantColor(myDefault, true);
                return;
            }
            mp->SetParticipantColorIndex(id, *player, *color);
            return;
        }
        case M::TYPE_PARTICIPANT_COLOR_CONFLICT:
            if (me && TextOf(m, M::PARTICIPANT_ID) == me->id) {
                ShortToast("Color conflict");
                mp->SetMyParticipantColor(Multiplayer::GetDefaultColorIndex(me->selectedPlayerId), true);
            }
            return;
        case M::TYPE_PARTICIPANTS_INFO: {
            if (!IsLocalLink(mp->technology)) return;
            std::vector<std::string> ids = m.GetAll(M::PARTICIPANT_ID);
            std::vector<std::string> names = m.GetAll(M::PARTICIPANT_NAME);
            std::vector<std::string> lasts = m.GetAll(M::PARTICIPANT_LAST_MESSAGE_ID);
            // Only whole triples count: a list cut short names nobody by halves.
            std::size_t n = std::min({ids.size(), names.size(), lasts.size()});
            for (std::size_t i = 0; i < n; ++i) {
                if (me && ids[i] == me->id) continue;
                std::optional<int> last = M::ParseInt(lasts[i]);
                if (!last) Error(kSelf, kOp, "HostParticipantConnected-last-message-id-parse-error");
                AddConnectedDeviceToScreen(mp->technology, names[i]);
                mp->OnParticipantConnected(ids[i], names[i], last.value_or(0));
            }
            return;
        }
        case M::TYPE_HOST_STARTS_MATCH:
            switch (mp->technology) {
                case Technology::Bluetooth:
                    if (BluetoothUI* ui = BluetoothUI::Instance()) ui->HideClientPanel();
                    break;
                case Technology::Wifi:
                    if (WifiP2pUI* ui = WifiP2pUI::Instance()) ui->HideClientPanel();
                    break;
                // The online screen hides its client panel here once it exists.
                case Technology::Online: break;
                default: Error(kMatch, kOp, "HostStartsMatch-unknown-game-type"); break;
            }
            mp->StartMatch();
            return;
        case M::TYPE_REMATCH_REQUEST: {
            std::string id = TextOf(m, M::PARTICIPANT_ID);
            mp->OnParticipantReady(id);
            if (mp->allParticipantsReadyToPlay()) {
                if (gc) gc->Rematch();
                return;
            }
            if (MultiplayerParticipant* p = mp->GetParticipant(id); p && (!me || p != me))
                ShortToast(Multiplayer::ShownName(p->name) + " wants rematch");
            else
                Error(kMatch, kOp, "RematchRequest-participant-null");
            return;
        }
        case M::TYPE_CHAT_MESSAGE:
            if (Chat* chat = Chat::Instance()) chat->AddMessage(TextOf(m, M::CHAT_MESSAGE));
            return;
        case M::TYPE_APP_VERSION:
            // Nothing depends on the peer's version yet; it is only checked to be a number.
            if (!IsNumber(TextOf(m, M::APP_VERSION))) Error(kMatch, kOp, "app-version-parse-error");
            return;
        case M::TYPE_REQUEST_BOARD_SIZE_CHANGE: {
            std::optional<int> size = IntOf(m, M::REQUESTED_BOARD_SIZE);
            if (!size) {
                Error(kSelf, kOp, "ReqBoardSize-parse-error");
                mp->LeaveMatch();
                return;
            }
            if (*size < GameController::BOARD_MIN_SIZE || *size > GameController::BOARD_MAX_SIZE) {
                Error(kSelf, kOp, "ReqBoardSize-size-error");
                if (mc) mc->SendMessageToAll(M::TYPE_BOARD_SIZE_CHANGE_REJECTED, {{M::BOARD_SIZE_PREVENT_FURTHER_CHANGES, M::FormatBool(true)}});
                return;
            }
            Prefs::Save(PREF_RBS, *size);
            if (setup) setup->ShowChangeBoardSizePanel();
            return;
        }
        case M::TYPE_BOARD_SIZE_CHANGE_ACCEPTED: {
            // Our own request, stored when it went out; a damaged store still gives a board.
            int size = std::clamp(Prefs::Load(PREF_RBS, PREF_RBS_DEFAULT), GameController::BOARD_MIN_SIZE, GameController::BOARD_MAX_SIZE);
            if (gc) gc->SetBoardSize(size);
            if (setup) setup->HideBoardSizeRequestText();
            std::optional<bool> locked = BoolOf(m, M::BOARD_SIZE_PREVENT_FURTHER_CHANGES);
            if (!locked) {
                Error(kSelf, kOp, "BoardSizeAccepted-parse-error");
                mp->LeaveMatch();
                return;
            }
            ShortToast("Request accepted");
            if (setup) setup->SetBoardSizeSliderInteractable(!*locked);
            return;
        }
        case M::TYPE_BOARD_SIZE_CHANGE_REJECTED: {
            if (setup) {
                setup->SetBoardSizeSliderToCorrectValue();
                setup->HideBoardSizeRequestText();
            }
            std::optional<bool> locked = BoolOf(m, M::BOARD_SIZE_PREVENT_FURTHER_CHANGES);
            if (!locked) {
                Error(kSelf, kOp, "BoardSizeRejected-parse-error");
                mp->LeaveMatch();
                return;
            }
            ShortToast("Request rejected");
            if (setup) setup->SetBoardSizeSliderInteractable(!*locked);
            return;
        }
        default: return;
    }
}

}  // namespace quenlit
