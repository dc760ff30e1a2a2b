// The look both connection screens (Bluetooth, Wi-Fi Direct) share: the start state with
// its host and join buttons, states whose first child is a centred column that scrolls,
// title rows, button rows whose first button steps back as the back key does, device
// lists, and the two entry templates (a device button and a plain-text name).
#pragma once

#include <functional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Widgets.h"

namespace quenlit::connection_kit {

constexpr float kColumnWidth = 960;  // the screen's content keeps a phone's width on wide screens
constexpr float kTitleHeight = 190;
constexpr float kEntryHeight = 150;
constexpr float kNameHeight = 100;

// What the back key does: the screens' own cancel buttons lead there too.
void Back();

// A row of a stacked column: full width, its own height, hung from the top (the column
// places it).
void Row(engine::GameObject& go, float height);

// A state of the screen whose first child is a centred column ("Column") that scrolls
// when the screen is too short for it. `bottom` keeps a margin under it, so that a row
// half scrolled out never sits at the screen's very edge. Starts inactive.
engine::GameObject* ColumnPanel(engine::GameObject& parent, const std::string& name, engine::GameObject*& column, float bottom = 0);

engine::Text* TitleRow(engine::GameObject& column, const std::string& name, const std::string& text);

// "Buttons": two buttons side by side; the first cancels (as the back key does), the
// second acts. With no action name the cancel button stands alone, centred.
engine::GameObject* ButtonRow(engine::GameObject& column, const std::string& cancelLabel, const std::string& actionName,
                              const std::string& actionLabel, std::function<void()> action);

// A list: its own text is the title, its children the entries.
engine::GameObject* DeviceList(engine::GameObject& parent, const std::string& name, const std::string& title);

// The start state ("StartPanel"): a header with a back button and the screen's title,
// a hint and the "HostButton" and "JoinButton".
void BuildStart(engine::GameObject& panel, const std::string& title, const std::string& hint, std::function<void()> host,
                std::function<void()> join);

// Templates. A found or paired device: a button with the name (child 0) and a progress
// mark (child 1, off) shown while a connection to it is tried; a long name is cut at the
// button's edge. A connected device: the name as plain text.
void BuildDeviceButton(engine::GameObject& go);
void BuildDeviceName(engine::GameObject& go);

}  // namespace quenlit::connection_kit
