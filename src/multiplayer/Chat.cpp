/*
 * Shows a conversation between participants and sends what the player types. ShowTouchKeyboard
 * opens the keyboard, Update copies its text into the field while typing lasts, and SendMessage
 * turns the field into a named line that AddMessage appends here before it goes out to the others.
 * ShowChat turns Update on and HideChat turns it off. Whether the chat is open is read from the
 * inner panel's active flag, not kept in a field of its own.
 */
#include "multiplayer/Chat.h"

#include "core/EventHandler.h"
#include "engine/GameObject.h"
#include "engine/ScrollRect.h"
#include "engine/Utf8.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/MultiplayerMessage.h"
#include "services/Analytics.h"
#include "util/ScreenUtil.h"

namespace quenlit {

namespace {

// A null root, a missing path and an object without a Text all give null, so callers test only the
// result.
engine::Text* TextAt(engine::GameObject* root, const char* path) {
    engine::GameObject* go = root ? root->Find(path) : nullptr;
    return go ? go->GetComponent<engine::Text>() : nullptr;
}

}  // namespace

Chat* Chat::Instance() { return engine::World::Current().Instance<Chat>(); }

void Chat::Awake() {
    world().RegisterInstance(this);
    mText = TextAt(panel, "Panel/Text");
    SetUpdateOn(false);
}

void Chat::OnDestroy() { world().UnregisterInstance(this); }

std::string Chat::ShownLine(const std::string& message) {
    // Cleaned first, so the counting and cutting below work on valid UTF-8. The byte loop cannot
    // split a character: bytes of a multibyte one are 0x80 or above.
    std::string line = engine::utf8::Clean(message);
    // One entry is one line of the conversation: breaks and tabs inside it become spaces.
    for (char& ch : line)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = ' ';
    // A line of exactly the maximum stays whole; a longer one keeps that many characters and gains
    // the ellipsis.
    if (engine::utf8::Count(line) > MAX_SHOWN_LINE_LENGTH) line = engine::utf8::Prefix(line, MAX_SHOWN_LINE_LENGTH) + "\u2026";
    return line;
}

engine::Text* Chat::Conversation() const { return TextAt(panel, "Panel/ScrollView/Viewport/Content"); }

engine::ScrollRect* Chat::Scroll() const {
    engine::GameObject* go = panel ? panel->Find("Panel/ScrollView") : nullptr;
    return go ? go->GetComponent<engine::ScrollRect>() : nullptr;
}

engine::GameObject* Chat::ChatButton() const { return panel ? panel->Find("ChatButton") : nullptr; }

void Chat::OnEnable() { EventHandler::onScreenOrientationChanged().Subscribe(Bind<&Chat::HandleScreenOrientationChanged>(this)); }
void Chat::OnDisable() { EventHandler::onScreenOrientationChanged().Unsubscribe(Bind<&Chat::HandleScreenOrientationChanged>(this)); }

void Chat::SetButton(engine::Color color, bool open) {
    engine::GameObject* button = ChatButton();
    if (!button) return;
    if (auto* image = button->GetComponent<engine::Image>()) image->color = color;
    // Only an open chat in landscape moves the anchor from 0 to 1; the closed position is the same
    // in both orientations.
    bool turned = open && ScreenUtil::screenOrientation() == ScreenUtil::Orientation::Landscape;
    engine::RectTransform& rt = button->rectTransform();
    rt.SetAnchored({1, turned ? 1.0f : 0.0f}, rt.pivot, turned ? TURNED_OPEN_BUTTON_POSITION : open ? OPEN_BUTTON_POSITION : CLOSED_BUTTON_POSITION,
                   rt.offsetMax - rt.offsetMin);
}

// The open conversation changes shape with the screen (the scene's layout); its button follows.
void Chat::HandleScreenOrientationChanged() {
    // Passing the image's own colour back moves the button without recolouring it.
    if (engine::GameObject* button = ChatButton(); button && opened())
        if (auto* image = button->GetComponent<engine::Image>()) SetButton(image->color, true);
}

void Chat::ScrollToBottom() {
    if (engine::ScrollRect* scroll = Scroll()) scroll->SetVerticalNormalizedPosition(0);
}

void Chat::Update() {
    if (!mKeyboardOpen) return;
    engine::Keyboard& keyboard = world().keyboard();
    if (keyboard.done()) {
        // Cancelling sends nothing and leaves the last copied text in the field, where the next
        // ShowTouchKeyboard picks it up.
        if (keyboard.wasCanceled()) {
            mKeyboardOpen = false;
            return;
        }
        // The frame that ended the typing may have typed too.
        if (mText) mText->text = keyboard.text();
        SendMessage();
    } else if (keyboard.active()) {
        if (mText) mText->text = keyboard.text();
    }
}

// Acts on the outer panel, button included; HideChat hides just the conversation and leaves the
// button.
void Chat::SetPanelVisibility(bool v) {
    if (panel) panel->SetActive(v);
}

void Chat::SwitchVisibility() {
    if (opened())
        HideChat();
    else
        ShowChat();
}

void Chat::ShowTouchKeyboard() {
    engine::Keyboard& keyboard = world().keyboard();
    if (!keyboard.isSupported) return;
    // The placeholder is stored as ordinary text in the field, so it must be swapped for an empty
    // start or the player would be editing it.
    std::string start = mText && mText->text != PLACEHOLDER ? mText->text.get() : std::string();
    keyboard.Open(start);
    mKeyboardOpen = true;
}

void Chat::SendMessage() {
    // Cleared before any return, so Update handles a finished keyboard once.
    mKeyboardOpen = false;
    if (!mText) return;
    std::string text = mText->text;
    if (text.empty() || text == PLACEHOLDER) {
        mText->text = PLACEHOLDER;
        return;
    }
    Multiplayer* mp = Multiplayer::Instance();
    MultiplayerParticipant* me = mp ? mp->myParticipant() : nullptr;
    // Without a participant to name, the typed text stays in the field unsent.
    if (!me) return;
    // The sender's name is part of the text sent: "hi" from Ann travels as "[Ann]: hi".
    std::string line = "[" + me->name + "]: " + text;
    mText->text = PLACEHOLDER;
    AddMessage(line);
    if (auto* mc = MultiplayerCommunication::Instance()) mc->SendMessageToAll(MultiplayerMessage::TYPE_CHAT_MESSAGE, {{MultiplayerMessage::CHAT_MESSAGE, line}});
    Analytics::LogEvent("Chat", "MessageSent", "");
}

void Chat::AddMessage(const std::string& message) {
    engine::Text* conversation = Conversation();
    if (conversation) {
        // Lines come from peers: shown as typed, never as markup.
        conversation->richText = false;
        conversation->text = conversation->text.get() + '\n' + ShownLine(message);
        engine::RectTransform& rt = conversation->gameObject().rectTransform();
        // Lowering the bottom edge makes room for the new line, and has to come before
        // ScrollToBottom below.
        engine::SetY(rt.offsetMin, rt.offsetMin->y - LINE_HEIGHT);
    }
    world().Log("chat", {{"line", message}, {"opened", opened()}});
    if (opened())
        ScrollToBottom();
    else
        SetButton(NEW_MESSAGE_COLOR, false);
}

void Chat::Clear() {
    if (engine::Text* conversation = Conversation()) {
        conversation->text = std::string();
        engine::RectTransform& rt = conversation->gameObject().rectTransform();
        // Undoes the growth from AddMessage by bringing the bottom offset back to the top one.
        engine::SetY(rt.offsetMin, rt.offsetMax->y);
    }
    if (mText) mText->text = PLACEHOLDER;
    SetPanelVisibility(false);
    HideChat();
}

bool Chat::opened() const {
    engine::GameObject* conversationPanel = panel ? panel->Find("Panel") : nullptr;
    return conversationPanel && conversationPanel->activeSelf();
}

void Chat::ShowChat() {
    SetUpdateOn(true);
    if (engine::GameObject* conversationPanel = panel ? panel->Find("Panel") : nullptr) conversationPanel->SetActive(true);
    SetButton(engine::Color::Black(), true);
    ScrollToBottom();
}

void Chat::HideChat() {
    if (engine::GameObject* conversationPanel = panel ? panel->Find("Panel") : nullptr) conversationPanel->SetActive(false);
    SetButton(engine::Color::Black(), false);
    // A keyboard left up over a closed chat would take typing nobody sees.
    if (mKeyboardOpen) {
        world().keyboard().Close();
        // With the flag down, a half-typed text stays in the field as a draft and is not sent when
        // the chat reopens.
        mKeyboardOpen = false;
    }
    SetUpdateOn(false);
}

}  // namespace quenlit
