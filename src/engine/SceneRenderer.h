// Draws a World's scene through a Painter: first the board (sprites seen by the main
// camera, by sorting order), then every canvas, each widget after its parent, in
// child order; the children of an object with a RectMask are clipped to its rectangle.
#pragma once

namespace engine {

class Painter;
class World;

void RenderScene(World& world, Painter& painter);

}  // namespace engine
