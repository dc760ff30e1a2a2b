// Routes the pointer to canvas widgets: a press (mouse button or first touch) picks the
// topmost live graphic under it that catches rays and the control it belongs to; a
// hold drags that control; a release over the same control clicks it. Runs once a frame before the behaviours' Update.
#pragma once

namespace engine {

class Graphic;
class Selectable;
class World;

class UiSystem {
public:
    void Process(World& world);
    // The topmost raycast-catching graphic at a screen pixel, or nullptr.
    static Graphic* Pick(World& world, struct Vec2 screenPixel);
    // A control switched off while pressed: it lets go, unclicked.
    void Forget(Selectable* s);

private:
    Selectable* mPressed = nullptr;
};

}  // namespace engine
