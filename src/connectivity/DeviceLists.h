// What the two connection screens (Bluetooth and Wi-Fi Direct) share about their device
// lists: a list is a text object whose own text is its counted title and whose children
// are the entries; device entries are buttons (child 0 the name, child 1 a progress mark),
// connected entries are plain texts. Names come from other devices, so they are shown as
// plain text on one line and cut when long; a connected list keeps the full names beside
// its entries so that it can find an entry again by the name it was given. Every list
// change of these screens runs one frame after it is asked for (`AfterOneFrame`).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/GameObject.h"

namespace quenlit {

class DeviceLists {
public:
    DeviceLists() = delete;

    // Characters of a name an entry shows, as everywhere names from other devices show.
    static constexpr std::size_t MAX_SHOWN_NAME = 32;
    // The hosting screen's title once others can join, on both screens.
    static constexpr const char* WAITING_FOR_PLAYERS = "Waiting for players...";

    static std::string PairedTitle(int n);
    static std::string FoundTitle(int n);
    static std::string ConnectedTitle(int n);
    // A device name as a list shows it: one line of plain characters; a longer one shows
    // its first MAX_SHOWN_NAME characters and an ellipsis.
    static std::string DisplayName(const std::string& name);

    // Scene lookups that answer nullptr for a missing object, so that a partial scene
    // degrades to doing nothing.
    static engine::GameObject* ChildAt(engine::GameObject* go, std::size_t index);
    static engine::GameObject* Named(engine::GameObject* go, const char* path);
    static bool IsActive(const engine::GameObject* go);
    static void SetActive(engine::GameObject* go, bool active);
    // The object's text (a list's title, a discovery title, a host dialog text).
    static void SetTitle(engine::GameObject* go, const std::string& title);

    // Runs `step` one frame from now; started on the screen's own behaviour, steps asked
    // for in one frame run in that order.
    static engine::Co AfterOneFrame(std::function<void()> step);

    // Removes every entry at once (the list counts empty straight away); forgets
    // `lastClicked` when it was the mark of one of them.
    static void ClearEntries(engine::GameObject* list, engine::GameObject*& lastClicked);
    // Appends a device entry showing `name`; a tap calls `onClick` with its index, taken
    // now (removals asked for before this step count). Answers the new number of entries,
    // or -1 when there is no list or template.
    static int AddDeviceEntry(engine::GameObject* list, const engine::Prefab& buttonTemplate, const std::string& name,
                              const std::function<void(int)>& onClick);
    // The progress mark of entry `index`, or nullptr.
    static engine::GameObject* EntryMark(engine::GameObject* list, int index);
    // Whether `mark` is the progress mark of one of the list's entries.
    static bool HoldsMark(engine::GameObject* list, const engine::GameObject* mark);

    // Connected lists; `names` are the full names behind the entries, in entry order.
    static void AddConnectedEntry(engine::GameObject* list, std::vector<std::string>& names, const engine::Prefab& textTemplate,
                                  const std::string& name);
    // Removes the first entry given `name` (exact); false when none was.
    static bool RemoveConnectedEntry(engine::GameObject* list, std::vector<std::string>& names, const std::string& name);
    // The first entry given `from` (exact) shows `to` from now on; false when none was.
    static bool RenameConnectedEntry(engine::GameObject* list, std::vector<std::string>& names, const std::string& from, const std::string& to);
    static void ClearConnected(engine::GameObject* list, std::vector<std::string>& names);

    // The host's connected list: the start button shows with the first device and hides
    // when none is left; the title counts the match's other participants.
    static void HostAdded(engine::GameObject* list, std::vector<std::string>& names, const engine::Prefab& textTemplate,
                          engine::GameObject* startButton, const std::string& name);
    static void HostRemoved(engine::GameObject* list, std::vector<std::string>& names, engine::GameObject* startButton, const std::string& name);
    // The client's connected list: its title counts this device ("You") as well.
    static void ClientAdded(engine::GameObject* list, std::vector<std::string>& names, const engine::Prefab& textTemplate, const std::string& name);
    static void ClientRemoved(engine::GameObject* list, std::vector<std::string>& names, const std::string& name);
    // The scan button and its spinner: usable and still while no discovery of ours runs.
    static void SetScanning(engine::GameObject* scanColumn, bool scanning);
};

}  // namespace quenlit
