// One line between two neighbouring dots, as a piece of the scene. Its drawn flag and
// owner are the controller's board's (core/Board.h); drawing it applies the move to that
// board, colours it, lets its one or two boxes show what closed and announces on the hub
// whether the same player moves again (box filled) or the turn passes.
#pragma once

#include <array>

#include "engine/Component.h"

namespace engine {
class Collider;
class SpriteRenderer;
}

namespace quenlit {

class Box;

class Side : public engine::Component {
public:
    int id = 0;
    int row = 0;
    int col = 0;
    // The player who drew it, -1 while it is not drawn.
    int owner() const;

    bool clicked() const;
    // true draws the side for the player to move (board, colour, box check, hub event);
    // false changes nothing, as a drawn side stays drawn.
    void SetClicked(bool value);

    const std::array<Box*, 2>& parents() const { return mParents; }
    void AddParent(Box* box);

    // A player on this device tries to draw the side (the input hit test calls it).
    void OnClick();

    engine::SpriteRenderer* sprite = nullptr;
    engine::Collider* collider = nullptr;  // its hit area, read at every touch

private:
    std::array<Box*, 2> mParents{nullptr, nullptr};
};

}  // namespace quenlit
