// The harness's low-level commands: one input call as a backend would make it, at pixel
// coordinates, with no frame stepped (`frames N` steps them), and the screen's size.
//   input touch down|move|up ID X Y    input mouse move X Y    input mouse down|up BUTTON
//   input wheel DELTA    input key back|backspace|enter    input text TEXT    screen W H DPI
// TEXT carries spaces, '#', '%' and control bytes as %XX; `""` is no text. These are the
// lines a windowed session's journal is written in.
#pragma once

#include <string>
#include <vector>

namespace engine {
class World;
}

namespace quenlit {

class HarnessInput {
public:
    // Applies an `input` or `screen` line split into words; returns what is wrong with it,
    // or "" when it was applied.
    static std::string Apply(engine::World& world, const std::vector<std::string>& words);
};

}  // namespace quenlit
