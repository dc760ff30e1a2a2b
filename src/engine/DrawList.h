// A Painter that records what it is asked to draw, to be replayed into a real one. Two
// frames that record equal lists look the same, so a window can skip painting and
// presenting a frame in which nothing visible changed.
#pragma once

#include <variant>
#include <vector>

#include "engine/Painter.h"

namespace engine {

class DrawList : public Painter {
public:
    void Clear(Color c) override { mOps.push_back(ClearOp{c}); }
    void FillRect(Rect r, Color c) override { mOps.push_back(RectOp{r, c}); }
    void FillRoundedRect(Rect r, float radius, Color c) override { mOps.push_back(RoundedOp{r, radius, c}); }
    void FillCircle(Vec2 centre, float radius, Color c) override { mOps.push_back(CircleOp{centre, radius, c}); }
    void DrawText(Rect r, const std::vector<TextRun>& runs, TextAlign h, TextVAlign v, Color c) override {
        mOps.push_back(TextOp{r, runs, h, v, c});
    }

    void Replay(Painter& target) const;
    void Reset() { mOps.clear(); }
    std::size_t size() const { return mOps.size(); }
    bool operator==(const DrawList& o) const { return mOps == o.mOps; }

private:
    struct ClearOp {
        Color c;
        bool operator==(const ClearOp&) const = default;
    };
    struct RectOp {
        Rect r;
        Color c;
        bool operator==(const RectOp& o) const { return SameRect(r, o.r) && c == o.c; }
    };
    struct RoundedOp {
        Rect r;
        float radius;
        Color c;
        bool operator==(const RoundedOp& o) const { return SameRect(r, o.r) && radius == o.radius && c == o.c; }
    };
    struct CircleOp {
        Vec2 centre;
        float radius;
        Color c;
        bool operator==(const CircleOp&) const = default;
    };
    struct TextOp {
        Rect r;
        std::vector<TextRun> runs;
        TextAlign h;
        TextVAlign v;
        Color c;
        bool operator==(const TextOp& o) const;
    };
    static bool SameRect(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

    std::vector<std::variant<ClearOp, RectOp, RoundedOp, CircleOp, TextOp>> mOps;
};

}  // namespace engine
