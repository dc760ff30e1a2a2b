/*
 * Lets game tests read a label's text by its path under the game panel.
 */
#include "support/GameFixture.h"

#include "engine/Widgets.h"

namespace quenlit::test {

// Lookup failures come back as marker strings, so a failed comparison shows whether the object or
// its Text was absent.
std::string GameFixture::TextAt(const char* path) const {
    engine::GameObject* go = gc->mGamePanel->Find(path);
    if (!go) return "<missing " + std::string(path) + ">";
    auto* t = go->GetComponent<engine::Text>();
    return t ? t->text.get() : "<no text>";
}

}  // namespace quenlit::test
