// A Painter that records what it is asked to draw, to be replayed into a real one. Two
// frames that record equal lists look the same, so a window can skip painting and
// presenting a frame in which nothing visible changed. A picture is recorded by address
// with a fingerprint of its pixels, so a new picture at a recycled address, or one
// changed in place, still counts as a change; it must outlive the replay.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Painter.h"

namespace engine {

class DrawList : public Painter {
public:
    void Clear(Color c) override { Push({Kind::Clear, {}, {}, 0, c}); }
    void FillRect(Rect r, Color c) override { Push({Kind::Rect, r, {}, 0, c}); }
    void FillRoundedRect(Rect r, float radius, Color c) override { Push({Kind::RoundedRect, r, {}, radius, c}); }
    void FillCircle(Vec2 centre, float radius, Color c) override { Push({Kind::Circle, {}, centre, radius, c}); }
    void DrawText(Rect r, const std::vector<TextRun>& runs, TextAlign h, TextVAlign v, Color c) override {
        Op op{Kind::Text, r, {}, 0, c};
        op.runs = runs;
        op.h = h;
        op.v = v;
        Push(std::move(op));
    }

    void DrawPixels(Rect r, const PixelImage& image, Color tint) override {
        Op op{Kind::Pixels, r, {}, 0, tint};
        op.image = &image;
        op.fingerprint = Fingerprint(image);
        Push(std::move(op));
    }
    void SetClip(Rect r) override { Push({Kind::Clip, r, {}, 0, {}}); }
    void ClearClip() override { Push({Kind::NoClip, {}, {}, 0, {}}); }

    // Size and a hash of every pixel.
    static std::uint64_t Fingerprint(const PixelImage& image);

    void Replay(Painter& target) const;
    void Reset() { mOps.clear(); }
    std::size_t size() const { return mOps.size(); }
    bool operator==(const DrawList& o) const { return mOps == o.mOps; }

private:
    enum class Kind { Clear, Rect, RoundedRect, Circle, Text, Pixels, Clip, NoClip };
    // One flat record for every kind: simple to compare, and no variant of vectors.
    struct Op {
        Kind kind = Kind::Clear;
        Rect r{};
        Vec2 centre{};
        float radius = 0;
        Color c{};
        std::vector<TextRun> runs{};
        TextAlign h = TextAlign::Left;
        TextVAlign v = TextVAlign::Top;
        const PixelImage* image = nullptr;
        std::uint64_t fingerprint = 0;
        bool operator==(const Op& o) const;
    };
    void Push(Op op) { mOps.push_back(std::move(op)); }

    std::vector<Op> mOps;
};

}  // namespace engine
