// One line between two neighbouring dots. Drawing it records who drew it, colours it,
// lets its one or two boxes check whether they are complete and announces on the hub
// whether the same player moves again (box filled) or the turn passes.
#pragma once

#include <array>

#include "engine/Component.h"

namespace engine {
class SpriteRenderer;
}

namespace quenlit {

class Box;

class Side : public engine::Component {
public:
    int id = 0;
    int row = 0;
    int col = 0;
    int owner() const { return mBelongToPlayer; }
    void SetOwner(int player) { mBelongToPlayer = player; }

    bool clicked() const { return mClicked; }
    // true marks the side drawn for the current player (colour, box check, hub event);
    // false only stores the flag.
    void SetClicked(bool value);

    const std::array<Box*, 2>& parents() const { return mParents; }
    void AddParent(Box* box);

    // A player on this device tries to draw the side (the input hit test calls it).
    void OnClick();

    engine::SpriteRenderer* sprite = nullptr;

private:
    bool mClicked = false;
    int mBelongToPlayer = -1;
    std::array<Box*, 2> mParents{nullptr, nullptr};
};

}  // namespace quenlit
