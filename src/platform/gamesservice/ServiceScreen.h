// A screen of the games service's own (sign-in, invitations, achievements ...), drawn over
// whatever the game shows. Only one is open at a time: opening one closes the other. It
// closes with its close control, the back key (the game asks the service first) or when
// its work is done. Its behaviour sits on the always-active canvas; `panel` is the root
// the scene gives it, and its controls are found by name under it. Lists are filled from
// `rowTemplate` into the "Content" of the screen's list; an answer that comes back after
// the screen was closed or reloaded is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "platform/gamesservice/GamesService.h"

namespace engine {
class Button;
class InputField;
class Text;
}  // namespace engine

namespace quenlit::platform {

class GamesServiceClient;

class ServiceScreen : public engine::Behaviour {
public:
    void Awake() override;
    void OnDestroy() override;

    void Open();
    // As its close control: the screen's work is given up.
    void Close();
    bool isOpen() const;

    // Every service screen of the current World.
    static const std::vector<ServiceScreen*>& All(engine::World& world);

    engine::GameObject* panel = nullptr;
    engine::Prefab rowTemplate;

protected:
    virtual void OnOpened() {}
    // Closed by the player (not by finishing its work).
    virtual void OnCancelled() {}
    // Closes without OnCancelled.
    void Finish();
    GamesServiceClient* service() const;

    engine::GameObject* Child(const char* name) const;
    engine::Text* TextOf(const char* name) const;
    engine::InputField* FieldOf(const char* name) const;
    // Shows `text` in the screen's "ErrorText", or hides it when empty.
    void ShowError(const std::string& text) const;
    // The line for a failed request, as a person should read it.
    static std::string Explain(const ServiceResult& r);

    // The list's rows: cleared, then added one by one from the template.
    engine::GameObject* Rows() const;
    void ClearRows() const;
    engine::GameObject* AddRow() const;
    static engine::Text* TextIn(engine::GameObject& row, const char* name);
    static engine::Button* ButtonIn(engine::GameObject& row, const char* name);
    // A hint shown in place of an empty list ("EmptyText"), hidden when empty.
    void ShowEmpty(const std::string& text) const;

    // Fills the list: `load` asks the service, handing on a callback that takes (result,
    // items); the items are kept in `into` and `show` fills the row of item i. An empty
    // list shows `emptyText`, a failure the reason.
    template <class Item, class Load, class Show>
    void LoadRows(Load load, std::vector<Item>& into, Show show, const char* emptyText) {
        std::uint64_t ticket = BeginLoad();
        ShowEmpty("Loading...");
        load([this, ticket, &into, show, emptyText](const ServiceResult& r, const std::vector<Item>& items) {
            if (!Current(ticket)) return;
            into = r.ok ? items : std::vector<Item>{};
            ClearRows();
            for (std::size_t i = 0; i < into.size(); ++i)
                if (engine::GameObject* row = AddRow()) show(*row, i);
            ShowEmpty(r.ok && into.empty() ? emptyText : "");
            if (!r.ok) ShowError(Explain(r));
        });
    }

    // Starts a load; an answer is still wanted while Current(ticket) holds.
    std::uint64_t BeginLoad() { return ++mLoads; }
    bool Current(std::uint64_t ticket) const { return ticket == mLoads && isOpen(); }

private:
    std::uint64_t mLoads = 0;
};

}  // namespace quenlit::platform
