/*
 * Compares recorded paint operations and plays them back in the order they were recorded. Order
 * matters, since later shapes cover earlier ones and a clip affects what follows it.
 */
#include "engine/DrawList.h"

namespace engine {

// Compares the fields of all kinds, which works because those a kind does not use keep their
// defaults. Floats must match exactly, so the smallest movement counts as a change.
bool DrawList::Op::operator==(const Op& o) const {
    if (kind != o.kind || !(c == o.c) || radius != o.radius || !(centre == o.centre)) return false;
    if (r.x != o.r.x || r.y != o.r.y || r.w != o.r.w || r.h != o.r.h) return false;
    // Equal run counts are settled here, so the loop below can index both lists.
    if (h != o.h || v != o.v || image != o.image || fingerprint != o.fingerprint || runs.size() != o.runs.size()) return false;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextRun &a = runs[i], &b = o.runs[i];
        if (a.text != b.text || a.bold != b.bold || a.size != b.size || a.newline != b.newline) return false;
    }
    return true;
}

std::uint64_t DrawList::Fingerprint(const PixelImage& image) { return image.Fingerprint(); }

void DrawList::Replay(Painter& target) const {
    for (const Op& op : mOps) {
        switch (op.kind) {
            case Kind::Clear: target.Clear(op.c); break;
            case Kind::Rect: target.FillRect(op.r, op.c); break;
            case Kind::RoundedRect: target.FillRoundedRect(op.r, op.radius, op.c); break;
            case Kind::Circle: target.FillCircle(op.centre, op.radius, op.c); break;
            case Kind::Text: target.DrawText(op.r, op.runs, op.h, op.v, op.c); break;
            case Kind::Pixels: target.DrawPixels(op.r, *op.image, op.c); break;
            case Kind::Clip: target.SetClip(op.r); break;
            case Kind::NoClip: target.ClearClip(); break;
        }
    }
}

}  // namespace engine
