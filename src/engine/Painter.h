// What a renderer must be able to draw. The scene walk (SceneRenderer) works out what
// goes where in screen pixels; a Painter only puts shapes and text on its target.
// Coordinates are screen pixels, y down, upper-left origin. A clip rectangle, while set,
// limits everything but Clear to its inside; Clear also drops it.
#pragma once

#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/PixelImage.h"
#include "engine/RichText.h"

namespace engine {

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

class Painter {
public:
    virtual ~Painter() = default;
    virtual void Clear(Color c) = 0;
    virtual void FillRect(Rect r, Color c) = 0;
    virtual void FillRoundedRect(Rect r, float radius, Color c) = 0;
    virtual void FillCircle(Vec2 centre, float radius, Color c) = 0;
    // Runs sizes are in pixels here. Lines are laid out inside r with the alignments.
    virtual void DrawText(Rect r, const std::vector<TextRun>& runs, TextAlign h, TextVAlign v, Color c) = 0;
    // The picture stretched over r, each pixel multiplied by the tint.
    virtual void DrawPixels(Rect r, const PixelImage& image, Color tint) = 0;
    virtual void SetClip(Rect r) = 0;
    virtual void ClearClip() = 0;
};

}  // namespace engine
