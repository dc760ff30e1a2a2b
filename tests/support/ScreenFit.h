// What every screen shot is checked for: the frame is not a blank fill, each control a
// person can reach now lies on the screen and is big enough for a finger, and no two of
// them lie over each other.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/Narrow.h"
#include "engine/RectMask.h"
#include "engine/ScrollRect.h"
#include "engine/Selectable.h"
#include "engine/World.h"
#include "engine/headless/OffscreenRenderer.h"
#include "app/ScreenControls.h"

namespace quenlit::test {

// The shapes every screen is shot on: phones and tablets, upright and turned, small
// phones (a low-density phone's pixel sizes differ from a dense one's canvas units) and a
// 4:3 screen held upright (the shortest canvas) and turned (the narrowest turned one).
struct DeviceShape {
    const char* name;
    int w, h;
    float dpi;
};
inline const std::vector<DeviceShape>& DeviceShapes() {
    static const std::vector<DeviceShape> shapes = {{"phone", 1080, 1920, 420}, {"phone-turned", 1920, 1080, 420}, {"small", 480, 800, 240},
                                                    {"low", 540, 960, 240}, {"low-turned", 960, 540, 240},
                                                    {"tablet", 1600, 2560, 320}, {"tablet-turned", 2560, 1600, 320},
                                                    {"four-three", 768, 1024, 240}, {"four-three-turned", 1024, 768, 240}};
    return shapes;
}

// Controls a person can reach now: a list's rows scrolled out of its viewport wait
// their turn.
inline void CollectControls(engine::GameObject& go, std::vector<engine::Selectable*>& out, const engine::Rect* clip = nullptr) {
    if (!go.activeInHierarchy()) return;
    engine::Rect r = go.rect ? engine::ScreenRectOf(go) : engine::Rect{};
    if (clip && go.rect && (r.y >= clip->y + clip->h || r.y + r.h <= clip->y)) return;
    if (auto* s = go.GetComponent<engine::Selectable>(); s && s->isActiveAndEnabled() && go.rect) out.push_back(s);
    const engine::Rect* inner = go.GetComponent<engine::RectMask>() ? &r : clip;
    for (std::size_t i = 0; i < go.childCount(); ++i) CollectControls(*go.GetChild(i), out, inner);
}

// Width and height two rectangles share (negative when apart).
inline engine::Vec2 Shared(engine::Rect a, engine::Rect b) {
    return {std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x), std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y)};
}

// Two controls a press can reach that share screen pixels (a tap meant for one may open
// the other), or a control over a text in sight on the same screen (a dialog or a toast
// over another screen lies over its texts on purpose). A control or text inside another
// (a button's label, a list's rows) is the other's business, and a list's open area may
// carry texts.
inline void ExpectNoOverlaps(engine::World& world) {
    std::vector<ScreenControl> seen;
    for (ScreenControl& c : ListScreenControls(world))
        if (c.reachable && !c.path.starts_with("Side/")) seen.push_back(std::move(c));
    auto inside = [](const std::string& inner, const std::string& outer) { return inner.size() > outer.size() && inner.starts_with(outer + "/"); };
    // Scene/Canvas/SCREEN/...
    auto screen = [](const std::string& path) { return path.substr(0, path.find('/', path.find('/', path.find('/') + 1) + 1)); };
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (std::size_t j = i + 1; j < seen.size(); ++j) {
            const ScreenControl &a = seen[i], &b = seen[j];
            bool bothControls = a.control && b.control;
            if (!bothControls && (!a.control && !b.control)) continue;
            if (!bothControls && screen(a.path) != screen(b.path)) continue;
            if (inside(a.path, b.path) || inside(b.path, a.path)) continue;
            if ((!a.control && b.list) || (!b.control && a.list)) continue;
            engine::Vec2 shared = Shared(a.shown, b.shown);
            EXPECT_FALSE(shared.x > 1 && shared.y > 1) << a.path << " and " << b.path << " overlap by " << shared.x << " x " << shared.y << " px";
        }
}

// Something drawn over every screen that takes no presses (a toast) covers none of the
// controls a press can reach.
inline void ExpectClearOfControls(engine::World& world, const std::string& overlay) {
    std::vector<ScreenControl> all = ListScreenControls(world);
    auto self = std::find_if(all.begin(), all.end(), [&](const ScreenControl& c) { return c.path.ends_with(overlay); });
    ASSERT_NE(self, all.end()) << overlay << " is not showing";
    for (const ScreenControl& c : all) {
        if (!c.control || !c.reachable || c.list || c.path.starts_with("Side/")) continue;
        engine::Vec2 shared = Shared(self->shown, c.shown);
        EXPECT_FALSE(shared.x > 1 && shared.y > 1) << overlay << " covers " << c.path;
    }
}

// Something drawn over every screen that takes the bottom strip (the advert banner): no
// control, text or side of the board in sight lies under it, reachable or not.
inline void ExpectNothingUnder(engine::World& world, const std::string& overlay) {
    std::vector<ScreenControl> all = ListScreenControls(world);
    auto self = std::find_if(all.begin(), all.end(), [&](const ScreenControl& c) { return c.path.ends_with(overlay); });
    ASSERT_NE(self, all.end()) << overlay << " is not showing";
    const ScreenControl over = *self;
    for (const ScreenControl& c : all) {
        if (!c.visible || c.path == over.path || c.path.starts_with(over.path + "/")) continue;
        engine::Vec2 shared = Shared(over.shown, c.shown);
        EXPECT_FALSE(shared.x > 1 && shared.y > 1) << overlay << " lies over " << c.path << " by " << shared.x << " x " << shared.y << " px";
    }
}

// After renderer.Render(world) of a w x h screen showing `panel`.
inline void ExpectFitsScreen(engine::OffscreenRenderer& renderer, engine::GameObject& panel, int w, int h) {
    std::set<int> colours;
    for (int y = 0; y < h; y += 16)
        for (int x = 0; x < w; x += 16) {
            auto p = renderer.PixelAt(x, y);
            colours.insert(p.r << 16 | p.g << 8 | p.b);
        }
    EXPECT_GE(colours.size(), 4u) << "looks blank";
    std::vector<engine::Selectable*> controls;
    CollectControls(panel, controls);
    float minSide = 0.045f * static_cast<float>(std::min(w, h));  // about 7 mm on these screens
    for (engine::Selectable* c : controls) {
        engine::Rect r = engine::ScreenRectOf(c->gameObject());
        SCOPED_TRACE(c->gameObject().Path());
        if (c->gameObject().GetComponent<engine::ScrollRect>()) continue;  // a list may run past the edge
        EXPECT_GE(r.x, -1.0f);
        EXPECT_GE(r.y, -1.0f);
        EXPECT_LE(r.x + r.w, engine::Narrow<float>(w) + 1.0f);
        EXPECT_LE(r.y + r.h, engine::Narrow<float>(h) + 1.0f);
        EXPECT_GE(std::min(r.w, r.h), minSide);
    }
    ExpectNoOverlaps(panel.world());
}

}  // namespace quenlit::test
