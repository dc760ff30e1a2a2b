/*
 * Drives the camera controller with simulated touches, mouse and wheel, and checks zoom limits,
 * pan limits and taps on a moved view. Input sets a target zoom in mZoom, and the camera's actual
 * size follows over later frames, so tests read mZoom at once but run many frames before reading
 * size(). Each helper queues input and then runs a frame, because the controller acts on it only
 * when a frame runs. Panning moves the camera against the finger, so a drag to the right gives a
 * negative x.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/CameraController.h"
#include "engine/Camera.h"
#include "support/GameFixture.h"
#include "ui/GameManager.h"

namespace quenlit::test {
namespace {

class CameraControllerTest : public GameFixture {
protected:
    engine::Camera* cam() const { return engine::Camera::main(); }
    float size() const { return cam()->orthographicSize; }
    float x() const { return cam()->gameObject().transform.localPosition->x; }
    // Includes the resting cameraOffset.y, which tests subtract to get the vertical pan alone.
    float y() const { return cam()->gameObject().transform.localPosition->y; }
    float startSize() const { return GameManager::Instance()->cameraStartOrthographicSize; }
    CameraController* cc() const { return CameraController::Instance(); }

    void ZoomTo(float s) {
        Frames(1);  // the controller starts on its first frame and takes the camera's size
        cc()->mZoom = s;
        // Long enough, at 60 frames a second, for the size to settle on the target.
        Frames(120);
    }
    void Wheel(float axis) {
        world.input().MouseMove(world.screen().Centre());
        world.input().MouseWheel(axis);
        Frames(1);
    }
    // One finger down, moved in one step, lifted.
    void Drag(engine::Vec2 from, engine::Vec2 to) {
        // Press, move and lift each get their own frame, so the controller sees them as separate
        // steps.
        world.input().TouchDown(0, from);
        Frames(1);
        world.input().TouchMove(0, to);
        Frames(1);
        world.input().TouchUp(0, to);
        Frames(1);
    }
    // Both fingers stay at the same height and equally far from the centre, so only the gap
    // between them changes and the pinch itself asks for no pan.
    void Pinch(float fromGap, float toGap) {
        const auto [cx, cy] = world.screen().Centre();
        world.input().TouchDown(0, {cx - fromGap / 2, cy});
        world.input().TouchDown(1, {cx + fromGap / 2, cy});
        Frames(1);
        world.input().TouchMove(0, {cx - toGap / 2, cy});
        world.input().TouchMove(1, {cx + toGap / 2, cy});
        Frames(1);
        world.input().TouchUp(0, {cx - toGap / 2, cy});
        world.input().TouchUp(1, {cx + toGap / 2, cy});
        Frames(1);
    }
};

TEST_F(CameraControllerTest, AtTheStartSizeADragCannotPanTheBoard) {
    Start(5);
    Drag({540, 1000}, {640, 1000});
    EXPECT_FLOAT_EQ(cc()->mMove.x, 0);
    // Further frames show that no pan was merely delayed.
    Frames(30);
    EXPECT_FLOAT_EQ(x(), 0);
    EXPECT_FLOAT_EQ(size(), startSize());
}

TEST_F(CameraControllerTest, ZoomedInTheViewPansOnlyAsFarAsKeepsHalfOfItOnTheBoard) {
    Start(5);
    ZoomTo(30);
    // 5x5: the board reaches 22.2 units each way; half the view is 15 high, 8.4 wide.
    const float half = GameController::HalfBoardExtent(5);
    // One drag covers about 900 * 30 / 1920 = 14.1 units, while the reach is 22.2 - 8.4 = 13.8, so
    // the second drag pushes against the limit.
    Drag({100, 1000}, {1000, 1000});
    Drag({100, 1000}, {1000, 1000});
    EXPECT_NEAR(x(), -(half - 0.5f * 30 * 1080 / 1920), 1e-3);
    // A downward drag raises the camera. The 1200 pixels are worth 18.75 units, well beyond the
    // vertical reach of 7.2.
    Drag({540, 300}, {540, 1500});
    EXPECT_NEAR(y() - GameManager::Instance()->cameraOffset.y, half - 15, 1e-3);
    Frames(120);
    EXPECT_NEAR(x(), -(half - 0.5f * 30 * 1080 / 1920), 1e-3);  // it stays where it was left
}

TEST_F(CameraControllerTest, PinchesStopAtTheZoomLimitsOfTheOrientation) {
    struct Case {
        int w, h;
        float fromGap, toGap, limit;
    } cases[] = {
        {1080, 1920, 200, 1000, 20},   // spread: zoom in
        {1080, 1920, 1000, 80, 110},   // pinch: zoom out, portrait limit
        {1920, 1080, 200, 1000, 20},
        {1920, 1080, 1000, 80, 70},    // landscape limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " gap " << c.fromGap << " -> " << c.toGap);
        world.screen().width = c.w;
        world.screen().height = c.h;
        Start(5);
        Frames(1);
        Pinch(c.fromGap, c.toGap);
        // The target is clamped within the pinch itself; the camera's size gets there later, hence
        // the tolerance below.
        EXPECT_FLOAT_EQ(cc()->mZoom, c.limit);
        Frames(120);
        EXPECT_NEAR(size(), c.limit, 1e-2);
    }
}

TEST_F(CameraControllerTest, TurningTheDeviceClampsTheNextZoomToTheLandscapeLimit) {
    world.screen() = {1920, 1080, 420, -2};
    Start(5);
    Frames(1);
    cc()->mZoom = 100;  // as if zoomed out while upright
    // A step this small would leave the zoom near 100, so reaching 70 shows that the clamp uses
    // the current orientation's limit.
    Wheel(-0.01f);
    EXPECT_FLOAT_EQ(cc()->mZoom, 70);
}

TEST_F(CameraControllerTest, ZoomingOutPullsTheViewBackToTheCentreWithoutOvershootingTheReach) {
    Start(5);
    ZoomTo(30);
    Drag({100, 1000}, {1000, 1000});
    Drag({100, 1000}, {1000, 1000});
    ASSERT_LT(x(), -10);

    const float half = GameController::HalfBoardExtent(5);
    cc()->mZoom = startSize();
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        // The reach shrinks as the view grows: 13.8 units at size 30, about 5.3 at size 60. Once
        // the view is wider than the board the difference turns negative, and max holds the reach
        // at 0.
        ASSERT_LE(std::fabs(x()), std::max(0.0f, half - 0.5f * size() * 1080 / 1920) + 1e-3f) << "frame " << i;
    }
    EXPECT_NEAR(x(), 0, 1e-3);
    EXPECT_FLOAT_EQ(cc()->mMove.x, 0);

    // Beyond the start size the view stays centred too.
    Wheel(-1);
    Frames(120);
    EXPECT_NEAR(size(), startSize() / 0.85f, 1e-2);
    EXPECT_NEAR(x(), 0, 1e-3);
}

TEST_F(CameraControllerTest, AMouseDragMovesTheBoardWithThePointerOncePastTheTapSlop) {
    Start(5);
    ZoomTo(30);
    const float upp = cam()->UnitsPerPixel();
    world.input().MouseMove({700, 300});
    world.input().MouseButton(0, true);
    Frames(1);
    world.input().MouseMove({705, 302});  // within a tap's reach: the board stays
    Frames(1);
    EXPECT_NEAR(x(), 0, 1e-4);
    world.input().MouseMove({760, 345});  // past it: the board catches up with the pointer
    Frames(1);
    // Measured from the press at x = 700, not from 705, so the pixels held back by the slop are
    // made up.
    EXPECT_NEAR(x(), -60 * upp, 1e-3);
    EXPECT_NEAR(y() - GameManager::Instance()->cameraOffset.y, 45 * upp, 1e-3);
    world.input().MouseButton(0, false);
    world.input().MouseMove({800, 345});
    Frames(1);
    EXPECT_NEAR(x(), -60 * upp, 1e-3);  // released: no pan
    // A drag that ends over the board must not count as a click on a side.
    EXPECT_TRUE(DrawnSideIds().empty());
}

TEST_F(CameraControllerTest, LiftingTheFirstFingerOfAPinchDoesNotJumpTheView) {
    Start(5);
    ZoomTo(30);
    world.input().TouchDown(0, {200, 1000});
    world.input().TouchDown(1, {900, 1000});
    Frames(1);
    world.input().TouchUp(0, {200, 1000});
    Frames(1);
    // Taken after the lift. The next move must be measured from the remaining finger's own
    // position, 900; measured from the old midpoint, 550, it would shift the view by hundreds of
    // pixels.
    float before = x();
    world.input().TouchMove(1, {890, 1000});  // the finger left behind moves 10 pixels
    Frames(1);
    EXPECT_NEAR(x() - before, 10 * cam()->UnitsPerPixel(), 1e-3);
}

TEST_F(CameraControllerTest, ATapOnASideStillDrawsItWhileZoomedAndPanned) {
    Start(5);
    ZoomTo(30);
    Drag({300, 1000}, {400, 1000});
    Frames(120);
    ASSERT_LT(x(), -1);
    ASSERT_TRUE(DrawnSideIds().empty());
    const int id = 27;
    // Projected through the camera after the pan has settled, so the point still matches the side
    // during the tap's two frames.
    engine::Vec2 p = cam()->WorldToScreenPoint(gc->side(id)->gameObject().WorldPosition());
    world.input().TouchDown(0, p);
    Frames(1);
    world.input().TouchUp(0, p);
    Frames(1);
    EXPECT_EQ(DrawnSideIds(), std::vector<int>{id});
}

TEST_F(CameraControllerTest, BackInTheMenuItSwitchesItselfOffUntilTheNextGame) {
    Start(5);
    Frames(1);
    EXPECT_TRUE(cc()->enabled());
    gc->Clear();
    Frames(1);
    EXPECT_FALSE(cc()->enabled());
    float before = size();
    // With the controller off, the wheel must not change the size, even after a second of frames.
    Wheel(0.4f);
    Frames(60);
    EXPECT_FLOAT_EQ(size(), before);

    Start(5);
    // No frame runs in between, so Start itself must switch the controller on again and reset its
    // zoom target.
    EXPECT_TRUE(cc()->enabled());
    EXPECT_FLOAT_EQ(cc()->mZoom, startSize());
}

}  // namespace
}  // namespace quenlit::test
