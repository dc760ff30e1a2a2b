#include <gtest/gtest.h>

#include "core/GameController.h"
#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "support/ShellDevice.h"

namespace quenlit::test {
namespace {

// Who is to move shows in the bar: each name in its player's colour, the one waiting
// faded, and a marker in the mover's colour under the mover's name, on both shapes.
TEST(TurnMarker, FollowsThePassUnderTheNameOfWhoeverIsToMove) {
    for (engine::Screen screen : {engine::Screen{1080, 1920, 420, -2}, engine::Screen{960, 540, 240, -2}}) {
        SCOPED_TRACE(screen.width);
        ShellDevice d(screen);
        d.Run({"game size=3 ai=off aistarts=off", "wait 1"});
        engine::World::Scope scope(*d.world);
        GameController* gc = GameController::Instance();
        auto text = [&](const char* name) { return d.At(std::string("GameUI/Panel/") + name)->GetComponent<engine::Text>(); };
        auto markerUnder = [&](const char* name) {
            engine::Rect m = engine::ScreenRectOf(*d.At("GameUI/Panel/TurnMarker")), n = engine::ScreenRectOf(*d.At(std::string("GameUI/Panel/") + name));
            return m.x >= n.x - 1 && m.x + m.w <= n.x + n.w + 1 && m.y >= n.y + n.h / 2;
        };
        auto sameColour = [](engine::Color a, engine::Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; };

        EXPECT_TRUE(markerUnder("Player1Name"));
        EXPECT_TRUE(sameColour(d.At("GameUI/Panel/TurnMarker")->GetComponent<engine::Image>()->color, gc->playersColor[0]));
        EXPECT_TRUE(sameColour(text("Player1Name")->color, gc->playersColor[0]));
        EXPECT_TRUE(sameColour(text("Player2Name")->color, gc->playersColor[1]));
        EXPECT_GT(text("Player1Name")->color->a, text("Player2Name")->color->a);

        d.Run({"side 0", "wait 1"});  // no box: the turn passes
        EXPECT_TRUE(markerUnder("Player2Name"));
        EXPECT_TRUE(sameColour(d.At("GameUI/Panel/TurnMarker")->GetComponent<engine::Image>()->color, gc->playersColor[1]));
        EXPECT_GT(text("Player2Name")->color->a, text("Player1Name")->color->a);

        // The window turned or resized mid-game: the marker follows the name to its new place.
        d.world->screen() = engine::Screen{screen.height, screen.width, screen.dpi, screen.sleepTimeout};
        d.Run({"wait 1"});
        EXPECT_TRUE(markerUnder("Player2Name"));
        d.world->screen() = engine::Screen{screen.width * 3 / 4, screen.height * 3 / 4, screen.dpi, screen.sleepTimeout};
        d.Run({"wait 1"});
        EXPECT_TRUE(markerUnder("Player2Name"));

        d.Run({"key back", "call QuitToMainMenuUI.QuitToMainMenu"});
        EXPECT_FALSE(d.At("GameUI/Panel/TurnMarker")->activeInHierarchy());
    }
}

}  // namespace
}  // namespace quenlit::test
