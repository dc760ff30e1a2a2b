/*
 * Builds and edits the entry lists of the connection screens, while the state stays with the
 * caller, who passes in the full names and the last tapped mark by reference. Connected entries
 * and names are paired by position, so entry i belongs to names[i] and the two have to change
 * together. HostAdded, HostRemoved, ClientAdded and ClientRemoved change the list first and then
 * write its title from the match's participant count, not from the number of entries, so the match
 * has to be up to date before they run.
 */
#include "connectivity/DeviceLists.h"

#include "engine/Utf8.h"
#include "engine/Widgets.h"
#include "multiplayer/Multiplayer.h"

namespace quenlit {

namespace {

static_assert(DeviceLists::MAX_SHOWN_NAME == Multiplayer::MAX_SHOWN_NAME_LENGTH, "a name is cut alike on every screen");

// The count follows the list's name in a size of its own, so PairedTitle(3) reads Paired devices
// (3) with the name in bold.
std::string CountedTitle(const char* list, int n) { return std::string("<b>") + list + "</b> <size=38>(" + std::to_string(n) + ")</size>"; }

// Without a match this answers 0, which makes HostRemoved hide the start button.
int OtherParticipants() {
    Multiplayer* mp = Multiplayer::Instance();
    return mp ? static_cast<int>(mp->participants().size()) : 0;
}

// The one added is this device, so the title reads 1 even without a match.
int ClientCount() {
    Multiplayer* mp = Multiplayer::Instance();
    return (mp ? mp->connectedParticipantsCount() : 0) + 1;
}

// Rich text is switched off because tags inside another device's name would otherwise style the
// entry instead of showing as typed.
void ShowName(engine::GameObject* go, const std::string& name) {
    if (auto* text = go ? go->GetComponent<engine::Text>() : nullptr) {
        text->richText = false;
        text->text = DeviceLists::DisplayName(name);
    }
}

}  // namespace

std::string DeviceLists::PairedTitle(int n) { return CountedTitle("Paired devices", n); }
std::string DeviceLists::FoundTitle(int n) { return CountedTitle("Found devices", n); }
std::string DeviceLists::ConnectedTitle(int n) { return CountedTitle("Connected devices", n); }

// Control characters are replaced byte by byte, which cannot break a longer UTF-8 character
// because its bytes are all 0x80 or above. The cast to unsigned matters: where char is signed,
// those bytes would be negative, compare below 0x20 and turn into spaces.
std::string DeviceLists::DisplayName(const std::string& name) {
    std::string shown = engine::utf8::Clean(name);
    // Line breaks and other control characters would stretch an entry over its neighbours.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    // Counts characters, not bytes: a name of 32 stays whole, one of 33 shows its first 32 and the
    // ellipsis.
    if (engine::utf8::Count(shown) > MAX_SHOWN_NAME) shown = engine::utf8::Prefix(shown, MAX_SHOWN_NAME) + "\u2026";
    return shown;
}

engine::GameObject* DeviceLists::ChildAt(engine::GameObject* go, std::size_t index) {
    return go && index < go->childCount() ? go->GetChild(index) : nullptr;
}

engine::GameObject* DeviceLists::Named(engine::GameObject* go, const char* path) { return go ? go->Find(path) : nullptr; }

bool DeviceLists::IsActive(const engine::GameObject* go) { return go && go->activeInHierarchy(); }

void DeviceLists::SetActive(engine::GameObject* go, bool active) {
    if (go) go->SetActive(active);
}

void DeviceLists::SetTitle(engine::GameObject* go, const std::string& title) {
    if (auto* text = go ? go->GetComponent<engine::Text>() : nullptr) text->text = title;
}

// The step is taken by value so that it lives in the coroutine across the wait; whatever it
// captured by reference must last that long too.
engine::Co DeviceLists::AfterOneFrame(std::function<void()> step) {
    co_await engine::WaitFrames{1};
    step();
}

void DeviceLists::ClearEntries(engine::GameObject* list, engine::GameObject*& lastClicked) {
    if (!list) return;
    // Destroy detaches at once, so the list counts empty straight away.
    while (list->childCount() > 0) {
        engine::GameObject* entry = list->GetChild(list->childCount() - 1);
        // Forgotten before the entry is destroyed, so the caller is not left holding a pointer to
        // a mark that is gone.
        if (lastClicked && ChildAt(entry, 1) == lastClicked) lastClicked = nullptr;
        engine::Destroy(entry);
    }
}

int DeviceLists::AddDeviceEntry(engine::GameObject* list, const engine::Prefab& buttonTemplate, const std::string& name,
                                const std::function<void(int)>& onClick) {
    if (!list || !buttonTemplate) return -1;
    // The count before the new entry is added is its index: with two entries present the tap
    // reports 2 and the function answers 3. The index is fixed from then on, so removing a single
    // earlier entry would make later taps report the wrong one.
    int index = static_cast<int>(list->childCount());
    engine::GameObject* entry = buttonTemplate.Instantiate(*list);
    if (auto* button = entry->GetComponent<engine::Button>()) button->AddListener([onClick, index] { onClick(index); });
    ShowName(ChildAt(entry, 0), name);
    return static_cast<int>(list->childCount());
}

engine::GameObject* DeviceLists::EntryMark(engine::GameObject* list, int index) {
    // Refused before the cast, which would turn a negative index into a huge one.
    if (index < 0) return nullptr;
    return ChildAt(ChildAt(list, static_cast<std::size_t>(index)), 1);
}

// The mark is compared by address only and never read through.
bool DeviceLists::HoldsMark(engine::GameObject* list, const engine::GameObject* mark) {
    if (!list || !mark) return false;
    for (std::size_t i = 0; i < list->childCount(); ++i)
        if (ChildAt(list->GetChild(i), 1) == mark) return true;
    return false;
}

void DeviceLists::AddConnectedEntry(engine::GameObject* list, std::vector<std::string>& names, const engine::Prefab& textTemplate,
                                    const std::string& name) {
    // Leaves before touching either side, so a name is not stored without its entry.
    if (!list || !textTemplate) return;
    ShowName(textTemplate.Instantiate(*list), name);
    names.push_back(name);
}

// Compares full names, since two long ones can look alike once cut. With A, B, A in the list,
// removing A takes the first and leaves B, A; entry and name go from the same position, which
// keeps the rest paired.
bool DeviceLists::RemoveConnectedEntry(engine::GameObject* list, std::vector<std::string>& names, const std::string& name) {
    if (!list) return false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != name) continue;
        if (engine::GameObject* entry = ChildAt(list, i)) engine::Destroy(entry);
        names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

// Renames in place, so the entry keeps its position and its pairing.
bool DeviceLists::RenameConnectedEntry(engine::GameObject* list, std::vector<std::string>& names, const std::string& from,
                                       const std::string& to) {
    if (!list) return false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != from) continue;
        ShowName(ChildAt(list, i), to);
        names[i] = to;
        return true;
    }
    return false;
}

void DeviceLists::ClearConnected(engine::GameObject* list, std::vector<std::string>& names) {
    // Connected entries have no mark to forget, but ClearEntries needs a variable to refer to.
    engine::GameObject* none = nullptr;
    ClearEntries(list, none);
    names.clear();
}

void DeviceLists::HostAdded(engine::GameObject* list, std::vector<std::string>& names, const engine::Prefab& textTemplate,
                            engine::GameObject* startButton, const std::string& name) {
    SetActive(startButton, true);
    AddConnectedEntry(list, names, textTemplate, name);
    SetTitle(list, ConnectedTitle(OtherParticipants()));
}

void DeviceLists::HostRemoved(engine::GameObject* list, std::vector<std::string>& names, engine::GameObject* startButton, const std::string& name) {
    RemoveConnectedEntry(list, names, name);
    // Read once so that button and title agree; the button follows the match even if no entry had
    // this name.
    const int others = OtherParticipants();
    if (others == 0) SetActive(startButton, false);
    SetTitle(list, ConnectedTitle(others));
}

void DeviceLists::ClientAdded(engine::GameObject* list, std::vector<std::string>& names, const engine::Prefab& textTemplate, const std::string& name) {
    AddConnectedEntry(list, names, textTemplate, name);
    SetTitle(list, ConnectedTitle(ClientCount()));
}

void DeviceLists::ClientRemoved(engine::GameObject* list, std::vector<std::string>& names, const std::string& name) {
    RemoveConnectedEntry(list, names, name);
    SetTitle(list, ConnectedTitle(ClientCount()));
}

// The scan button is the second child of Buttons; button and spinner are looked up separately, so
// one still updates if the other is missing.
void DeviceLists::SetScanning(engine::GameObject* scanColumn, bool scanning) {
    engine::GameObject* button = ChildAt(Named(scanColumn, "Buttons"), 1);
    if (auto* b = button ? button->GetComponent<engine::Button>() : nullptr) b->interactable = !scanning;
    SetActive(Named(scanColumn, "ScanSpinner"), scanning);
}

}  // namespace quenlit
