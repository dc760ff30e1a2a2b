/*
 * Checks the screen measurements and size scaling of ScreenUtil against worked values. The fixture
 * makes its own World current, and SetScreen changes that World's screen, which the static
 * ScreenUtil calls then read. The tests cover typical and degenerate screens, the limits where the
 * scaling reference changes, results too large for an int, and a change of screen or of current
 * World between calls.
 */
#include "util/ScreenUtil.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/World.h"

namespace quenlit {
namespace {

using Orientation = ScreenUtil::Orientation;

class ScreenUtilTest : public ::testing::Test {
protected:
    void SetScreen(int width, int height, float dpi) {
        mWorld.screen().width = width;
        mWorld.screen().height = height;
        mWorld.screen().dpi = dpi;
    }

    engine::World mWorld{"screen"};
    engine::World::Scope mScope{mWorld};
};

TEST_F(ScreenUtilTest, DescribesAndScalesForEachScreen) {
    const struct {
        int width, height;
        float dpi;
        // A square screen counts as Landscape, as the 1000x1000 row shows.
        Orientation orientation;
        // Shorter side over longer, so turning the device keeps it: 1080 / 1920 = 0.5625 both
        // ways.
        float aspect;
        // The diagonal in pixels over the dpi: sqrt(1080^2 + 1920^2) is about 2202.9, and 2202.9 /
        // 420 = 5.245.
        float inches;
        // The size times the shorter side over a reference side; the dpi plays no part, so a dpi
        // of 0 still scales. With a shorter side of 1440, 100 * 1440 / 1350 = 106.67, cut to 106.
        int dimensionIn, dimensionOut;  // CalcDimension(int)
        float dimensionOutF;            // CalcDimension(float) of the same size
        // The size times dpi / 160: 10 * 420 / 160 = 26.25, cut to 26.
        int pixels10;                   // CalcPixels(10)
        float pixels10F;                // CalcPixels(10.0f)
    } screens[] = {
        {1080, 1920, 420, Orientation::Portrait, 0.5625f, 5.2450f, 100, 80, 80.0f, 26, 26.25f},
        {1920, 1080, 420, Orientation::Landscape, 0.5625f, 5.2450f, 100, 80, 80.0f, 26, 26.25f},
        {720, 1280, 320, Orientation::Portrait, 0.5625f, 4.5895f, 100, 72, 72.0f, 20, 20.0f},
        {2560, 1600, 320, Orientation::Landscape, 0.625f, 9.4340f, 150, 160, 160.0f, 20, 20.0f},
        {1440, 2560, 480, Orientation::Portrait, 0.5625f, 6.1192f, 100, 106, 106.66667f, 30, 30.0f},
        {1000, 1000, 160, Orientation::Landscape, 1.0f, 8.8388f, 100, 74, 74.07407f, 10, 10.0f},
        // A density the engine cannot tell: no physical size, and density scaling gives 0.
        {800, 600, 0, Orientation::Landscape, 0.75f, 0.0f, 100, 60, 60.0f, 0, 0.0f},
        // A window not yet sized: everything 0, nothing divides by zero.
        {0, 0, 420, Orientation::Landscape, 0.0f, 0.0f, 100, 0, 0.0f, 26, 26.25f},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + "@" + std::to_string(s.dpi));
        SetScreen(s.width, s.height, s.dpi);
        EXPECT_EQ(ScreenUtil::width(), s.width);
        EXPECT_EQ(ScreenUtil::height(), s.height);
        EXPECT_EQ(ScreenUtil::dpi(), s.dpi);
        EXPECT_EQ(ScreenUtil::screenOrientation(), s.orientation);
        EXPECT_FLOAT_EQ(ScreenUtil::aspectRatio(), s.aspect);
        EXPECT_NEAR(ScreenUtil::displaySize(), s.inches, 1e-3);
        EXPECT_EQ(ScreenUtil::CalcDimension(s.dimensionIn), s.dimensionOut);
        EXPECT_FLOAT_EQ(ScreenUtil::CalcDimension(static_cast<float>(s.dimensionIn)), s.dimensionOutF);
        EXPECT_EQ(ScreenUtil::CalcPixels(10), s.pixels10);
        EXPECT_FLOAT_EQ(ScreenUtil::CalcPixels(10.0f), s.pixels10F);
    }
}

TEST_F(ScreenUtilTest, TheReferenceSideStepsAtEachScreenClass) {
    // The rows sit on both sides of each limit. From 999 to 1000 the reference goes from 1000 to
    // 1350, so CalcDimension(10000) falls from 9990 to 7407 although the screen grew.
    const struct {
        int shorterSide, referenceSide;
    } classes[] = {{999, 1000}, {1000, 1350}, {1499, 1350}, {1500, 1500},
                   {1999, 1500}, {2000, 1800}, {2499, 1800}, {2500, 2200}};
    for (const auto& c : classes) {
        SCOPED_TRACE(c.shorterSide);
        SetScreen(c.shorterSide, 4000, 400);
        EXPECT_EQ(ScreenUtil::CalcDimension(10000), 10000 * c.shorterSide / c.referenceSide);
        // With the sides swapped the result must stay the same, which shows that the shorter side
        // counts and not the width.
        SetScreen(4000, c.shorterSide, 400);
        EXPECT_EQ(ScreenUtil::CalcDimension(10000), 10000 * c.shorterSide / c.referenceSide);
    }
}

TEST_F(ScreenUtilTest, HugeSizesSaturateInsteadOfWrapping) {
    SetScreen(1080, 1920, 480);
    // The product, about 2.3e12, does not fit in 32 bits, and a float could not hold the expected
    // result exactly.
    EXPECT_EQ(ScreenUtil::CalcDimension(INT_MAX), 1717986917);  // INT_MAX * 1080 / 1350
    // At 480 dpi the factor is 3, so both extremes leave the int range and must stop at its ends.
    EXPECT_EQ(ScreenUtil::CalcPixels(INT_MAX), INT_MAX);
    EXPECT_EQ(ScreenUtil::CalcPixels(INT_MIN), INT_MIN);
    // The factor is now 2.625, which leaves a fraction and so shows which way a negative result is
    // cut.
    SetScreen(1080, 1920, 420);
    EXPECT_EQ(ScreenUtil::CalcPixels(-10), -26);  // -26.25 cut toward zero, not down
}

TEST_F(ScreenUtilTest, ReadsTheCurrentWorldsScreenEveryTime) {
    SetScreen(1080, 1920, 420);
    EXPECT_EQ(ScreenUtil::screenOrientation(), Orientation::Portrait);
    SetScreen(1920, 1080, 420);  // the device was turned
    EXPECT_EQ(ScreenUtil::screenOrientation(), Orientation::Landscape);

    engine::World tablet("tablet");
    tablet.screen().width = 2560;
    {
        engine::World::Scope scope(tablet);
        EXPECT_EQ(ScreenUtil::width(), 2560);
    }
    // The inner Scope has ended, so the fixture's World is current again, with the width from its
    // last SetScreen.
    EXPECT_EQ(ScreenUtil::width(), 1920);
}

}  // namespace
}  // namespace quenlit
