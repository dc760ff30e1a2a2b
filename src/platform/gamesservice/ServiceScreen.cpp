/*
 * Gives the service's screens their common life cycle, control lookup, messages and list rows.
 * Screens register in a list kept per World, which Open walks to close whichever other one is
 * showing. Controls are searched by name under the panel at each use; a missing one gives null,
 * and the showing helpers then do nothing. A load counter ties answers to the opening that asked
 * for them: BeginLoad hands out its value and Finish moves it on.
 */
#include "platform/gamesservice/ServiceScreen.h"

#include <algorithm>

#include "engine/InputField.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "platform/gamesservice/GamesServiceClient.h"

namespace quenlit::platform {

namespace {

struct ScreenList {
    // Not owned: Awake adds a screen and OnDestroy takes it out, so no dangling pointer stays
    // behind.
    std::vector<ServiceScreen*> screens;
};

}  // namespace

const std::vector<ServiceScreen*>& ServiceScreen::All(engine::World& world) { return world.Local<ScreenList>().screens; }

void ServiceScreen::Awake() { world().Local<ScreenList>().screens.push_back(this); }

void ServiceScreen::OnDestroy() {
    auto& v = world().Local<ScreenList>().screens;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void ServiceScreen::Open() {
    if (!panel) return;
    // The others go through Close, not Finish, so their unfinished work is cancelled. This walks
    // the live list, so an OnCancelled must not create or destroy screens.
    for (ServiceScreen* s : All(world()))
        if (s != this && s->isOpen()) s->Close();
    panel->SetActive(true);
    world().Log("screen", {{"panel", panel->name()}});
    ShowError("");
    OnOpened();
}

void ServiceScreen::Close() {
    if (!isOpen()) return;
    // Finish comes first, so OnCancelled runs with the screen already closed, and a Close called
    // from it returns at once.
    Finish();
    OnCancelled();
}

void ServiceScreen::Finish() {
    // Outdates every ticket handed out so far. If a load holds ticket 1, closing moves the counter
    // to 2 and a load after reopening gets 3; the late answer for 1 is then dropped although the
    // screen is open again.
    ++mLoads;
    if (panel) panel->SetActive(false);
}

bool ServiceScreen::isOpen() const { return panel && panel->activeSelf(); }

GamesServiceClient* ServiceScreen::service() const { return world().Instance<GamesServiceClient>(); }

engine::GameObject* ServiceScreen::Child(const char* name) const { return panel ? panel->FindDeep(name) : nullptr; }

engine::Text* ServiceScreen::TextOf(const char* name) const {
    engine::GameObject* go = Child(name);
    return go ? go->GetComponent<engine::Text>() : nullptr;
}

engine::InputField* ServiceScreen::FieldOf(const char* name) const {
    engine::GameObject* go = Child(name);
    return go ? go->GetComponent<engine::InputField>() : nullptr;
}

void ServiceScreen::ShowError(const std::string& text) const {
    engine::Text* t = TextOf("ErrorText");
    if (!t) return;
    t->text = text;
    t->gameObject().SetActive(!text.empty());
}

// Turns the service's error code into a sentence. A code not in the table is shown itself: "x"
// gives "Something went wrong (x). Try again."
std::string ServiceScreen::Explain(const ServiceResult& r) {
    struct Line {
        const char* code;
        const char* text;
    };
    static const Line lines[] = {
        {"wrong-name-or-password", "Wrong name or password."},
        {"name-taken", "That name is taken. Try another one."},
        {"bad-name", "A name has 1 to 32 characters and no space at either end."},
        {"bad-password", "A password needs at least 6 characters."},
        {"try-later", "Too many tries. Wait a little and try again."},
        {"rate-limited", "Too many tries. Wait a little and try again."},
        {"service-unavailable", "Cannot reach the games service. Check your connection and try again."},
        {"bad-service-url", "The games service's address is not usable."},
        {"not-signed-in", "Sign in first."},
        {"unknown-player", "Nobody plays under that name."},
        {"self", "That is your own name."},
        {"too-many-friends", "Your friends list is full."},
        {"not-a-friend", "Add that player as a friend first."},
        {"unknown-invitation", "That invitation is no longer open."},
        {"in-room", "You are in a game already."},
    };
    for (const Line& l : lines)
        if (r.error == l.code) return l.text;
    return "Something went wrong (" + r.error + "). Try again.";
}

engine::GameObject* ServiceScreen::Rows() const { return Child("Content"); }

void ServiceScreen::ClearRows() const {
    engine::GameObject* rows = Rows();
    if (!rows) return;
    // Destroy detaches at once, so walk from the end.
    for (std::size_t i = rows->childCount(); i-- > 0;) engine::Destroy(rows->GetChild(i));
}

// Null when the screen has no "Content" or no row template, so callers must check before filling
// the row.
engine::GameObject* ServiceScreen::AddRow() const {
    engine::GameObject* rows = Rows();
    return rows && rowTemplate ? rowTemplate.Instantiate(*rows) : nullptr;
}

engine::Text* ServiceScreen::TextIn(engine::GameObject& row, const char* name) {
    engine::GameObject* go = row.FindDeep(name);
    return go ? go->GetComponent<engine::Text>() : nullptr;
}

engine::Button* ServiceScreen::ButtonIn(engine::GameObject& row, const char* name) {
    engine::GameObject* go = row.FindDeep(name);
    return go ? go->GetComponent<engine::Button>() : nullptr;
}

// Also carries the "Loading..." hint of LoadRows, which replaces or hides it when the answer
// comes.
void ServiceScreen::ShowEmpty(const std::string& text) const {
    engine::Text* t = TextOf("EmptyText");
    if (!t) return;
    t->text = text;
    t->gameObject().SetActive(!text.empty());
}

}  // namespace quenlit::platform
