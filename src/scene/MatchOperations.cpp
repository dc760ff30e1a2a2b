#include "scene/Operations.h"
#include "scene/OperationsKit.h"

#include <charconv>

#include "engine/ParseInt.h"
#include "engine/World.h"
#include "multiplayer/Chat.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerMessageProcessing.h"

namespace quenlit {

namespace {

using Args = std::vector<std::string>;

// The words joined again: a name, a chat line or a message may hold spaces.
std::string Joined(const Args& a) {
    std::string text;
    for (std::size_t i = 0; i < a.size(); ++i) text += (i > 0 ? " " : "") + a[i];
    return text;
}

using engine::ParseInt;

}  // namespace

// The match as its buttons and the transports drive it, its dialogs and the chat.
void Operations::AddMatchOperations() {
    AddPlain<Multiplayer, &Multiplayer::StartMatchSetup>("Multiplayer.StartMatchSetup");
    AddPlain<Multiplayer, &Multiplayer::StartMatch>("Multiplayer.StartMatch");
    AddPlain<Multiplayer, &Multiplayer::SetMyParticipantReadyToPlay>("Multiplayer.SetMyParticipantReadyToPlay");
    AddPlain<Multiplayer, &Multiplayer::RematchRequest>("Multiplayer.RematchRequest");
    AddPlain<Multiplayer, &Multiplayer::LeaveMatch>("Multiplayer.LeaveMatch");
    AddPlain<Multiplayer, &Multiplayer::Clear>("Multiplayer.Clear");
    AddPlain<Multiplayer, &Multiplayer::HideConnectionProblemDialog>("Multiplayer.HideConnectionProblemDialog");
    AddPlain<Multiplayer, &Multiplayer::ShowHostConnectionInfoPanel>("Multiplayer.ShowHostConnectionInfoPanel");
    AddPlain<Multiplayer, &Multiplayer::HideHostConnectionInfoPanel>("Multiplayer.HideHostConnectionInfoPanel");
    // "Multiplayer.SetMyParticipantSelectedId 2": the player number this device plays (0: none).
    Add("Multiplayer.SetMyParticipantSelectedId", On<Multiplayer>([](Multiplayer& m, const Args& a) {
            int id = 0;
            if (a.size() != 1 || !ParseInt(a[0], id) || id < 0) return std::string("expects a player number (0 for none)");
            m.SetMyParticipantSelectedId(id);
            return std::string();
        }));
    // "Multiplayer.SetMyParticipantColor 22": a palette index, announced to the others.
    Add("Multiplayer.SetMyParticipantColor", On<Multiplayer>([](Multiplayer& m, const Args& a) {
            int index = 0;
            if (a.size() != 1 || !ParseInt(a[0], index)) return std::string("expects a colour index");
            m.SetMyParticipantColor(index, true);
            return std::string();
        }));
    Add("Multiplayer.SetMyParticipantName", On<Multiplayer>([](Multiplayer& m, const Args& a) {
            if (a.empty()) return std::string("expects a name");
            m.SetMyParticipantName(Joined(a));
            return std::string();
        }));
    Add("Multiplayer.ShowConnectionProblemDialog", On<Multiplayer>([](Multiplayer& m, const Args& a) {
            m.ShowConnectionProblemDialog(Joined(a));
            return std::string();
        }));
    // "MultiplayerMessageProcessing.ProcessMessage <m>…</m>": as if the layer had accepted it.
    Add("MultiplayerMessageProcessing.ProcessMessage", [](const Args& a) {
        if (a.empty()) return std::string("expects a message text");
        MultiplayerMessageProcessing::Instance().ProcessMessage(Joined(a));
        return std::string();
    });

    // "Chat.SetPanelVisibility on": the chat's button (and its panel, when open) as a
    // match shows them.
    Add("Chat.SetPanelVisibility", On<Chat>([](Chat& c, const Args& a) {
            if (a.size() != 1 || (a[0] != "on" && a[0] != "off")) return std::string("expects on or off");
            c.SetPanelVisibility(a[0] == "on");
            return std::string();
        }));
    AddPlain<Chat, &Chat::SwitchVisibility>("Chat.SwitchVisibility");
    AddPlain<Chat, &Chat::ShowTouchKeyboard>("Chat.ShowTouchKeyboard");
    AddPlain<Chat, &Chat::SendMessage>("Chat.SendMessage");
    // "Chat.Say hello there": types the words on the open keyboard and presses its done
    // key; the chat sends the line in the frame that follows.
    Add("Chat.Say", On<Chat>([](Chat& c, const Args& a) {
            engine::World& w = c.world();
            if (!w.keyboard().active()) return std::string("the keyboard is not open");
            w.input().TextInput(Joined(a));
            w.input().KeyDown(engine::Input::Key::Enter);
            return std::string();
        }));
}

}  // namespace quenlit
