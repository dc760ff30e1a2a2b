// Routes the pointer to canvas widgets: a press (mouse button or first touch) picks the
// topmost live graphic under it that catches rays; a release over the same button
// clicks it. Runs once a frame before the behaviours' Update.
#pragma once

namespace engine {

class Button;
class Graphic;
class World;

class UiSystem {
public:
    void Process(World& world);
    // The topmost raycast-catching graphic at a screen pixel, or nullptr.
    static Graphic* Pick(World& world, struct Vec2 screenPixel);
    void Forget(const Button* b) {
        if (mPressed == b) mPressed = nullptr;
    }

private:
    Button* mPressed = nullptr;
};

}  // namespace engine
