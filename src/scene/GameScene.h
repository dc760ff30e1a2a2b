// Builds the game's scene into a World: the board camera, the game controller with its
// containers, templates and sounds, and the canvas with its screens. Everything is
// created switched off, wired, then switched on, so every object wakes with its fields
// filled.
#pragma once

namespace engine {
class World;
}

namespace quenlit {

struct SceneOptions {
    bool sounds = true;  // make the sound clips (tests of rules can skip the synthesis)
};

void BuildGameScene(engine::World& world, const SceneOptions& options = {});

}  // namespace quenlit
