/*
 * Checks that the scene built for a new game matches the rules board: piece counts, side ids,
 * links between sides and boxes, world positions and the camera's framing. Each test calls Start
 * with a board size, then reads the pieces by id, by box row and column, or as children of a
 * panel. The links are checked from both ends, since a side lists its boxes and a box names its
 * four sides. Expected ids and positions are worked out here from n instead of being taken from
 * the code under test.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Narrow.h"
#include "support/GameFixture.h"

namespace quenlit::test {
namespace {

class BoardTest : public GameFixture {};

// A board of n has (n + 1) * (n + 1) dots, n * n boxes and 2 * n * (n + 1) sides, so n = 5 gives
// 36, 25 and 60.
TEST_F(BoardTest, PieceCountsFollowTheBoardSize) {
    struct Case {
        int n, dots, boxes, sides;
    };
    for (Case c : {Case{2, 9, 4, 12}, Case{3, 16, 9, 24}, Case{5, 36, 25, 60}, Case{6, 49, 36, 84}, Case{15, 256, 225, 480}}) {
        SCOPED_TRACE(c.n);
        Start(c.n);
        Frames(1);  // old pieces are freed at the end of the frame
        EXPECT_EQ(static_cast<int>(gc->mDotsPanel->childCount()), c.dots);
        EXPECT_EQ(static_cast<int>(gc->mBoxesPanel->childCount()), c.boxes);
        EXPECT_EQ(static_cast<int>(gc->mSidesPanel->childCount()), c.sides);
        EXPECT_EQ(gc->sideCount(), c.sides);
    }
}

TEST_F(BoardTest, EverySideIsItsContainersChildByIdAndTheBoxesAgreeWithItsParents) {
    for (int n : {2, 5, 15}) {
        SCOPED_TRACE(n);
        Start(n);
        std::set<Side*> seen;
        for (int id = 0; id < gc->sideCount(); ++id) {
            Side* s = gc->mSidesPanel->GetChild(static_cast<std::size_t>(id))->GetComponent<Side>();
            ASSERT_EQ(s->id, id);
            ASSERT_EQ(s, gc->side(id));
            // Slot 0 is filled even for a side on the border; slot 1 is the one that may be null.
            ASSERT_NE(s->parents()[0], nullptr);
            EXPECT_FALSE(s->clicked());
            EXPECT_EQ(s->owner(), -1);
            // The scene's links are the rules' own: same boxes, in the same order.
            Board::SideBoxes rules = gc->board().BoxesOf(id);
            for (std::size_t k = 0; k < 2; ++k) {
                const Box* p = s->parents()[k];
                // A null parent in the scene corresponds to kNoBox in the rules, so border sides
                // are compared in both slots as well.
                EXPECT_EQ(p ? gc->board().box(p->row, p->col) : Board::kNoBox, rules[k]) << "side " << id;
            }
        }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                Box* b = gc->box(i, j);
                std::set<Side*> four{b->topSide(), b->leftSide(), b->rightSide(), b->bottomSide()};
                // The set drops duplicates, so a size of 4 proves that no two of the box's links
                // point to the same side.
                ASSERT_EQ(four.size(), 4u);
                for (Side* s : four) {
                    EXPECT_TRUE(s->parents()[0] == b || s->parents()[1] == b);
                    seen.insert(s);
                }
                // Ids of the four sides from the numbering rule.
                int w = 2 * n + 1;
                // Each row of ids holds n horizontal sides followed by n + 1 vertical ones, hence
                // w. For n = 5, w is 11 and box (1, 2) has top 13, left 18, right 19 and bottom
                // 24.
                EXPECT_EQ(b->topSide()->id, i * w + j);
                EXPECT_EQ(b->bottomSide()->id, (i + 1) * w + j);
                EXPECT_EQ(b->leftSide()->id, i * w + n + j);
                EXPECT_EQ(b->rightSide()->id, i * w + n + j + 1);
            }
        // Sides shared by two boxes count once in the set, so equality means that no side is left
        // without a box.
        EXPECT_EQ(static_cast<int>(seen.size()), gc->sideCount());
    }
}

TEST_F(BoardTest, DefaultBoardLandmarks) {
    Start(5);
    Side* s5 = gc->side(5);  // leftmost vertical side of box row 0
    EXPECT_EQ(s5->row, 0);
    EXPECT_EQ(s5->col, 0);
    EXPECT_EQ(s5->gameObject().transform.localRotationZ, 90);
    EXPECT_EQ(s5->parents()[0], gc->box(0, 0));
    EXPECT_EQ(s5->parents()[1], nullptr);
    Side* s11 = gc->side(11);  // horizontal side below box (0, 0)
    EXPECT_EQ(s11->row, 1);
    EXPECT_EQ(s11->col, 0);
    EXPECT_EQ(s11->parents()[0], gc->box(0, 0));  // bottom of the box above is attached first
    EXPECT_EQ(s11->parents()[1], gc->box(1, 0));
    Side* s6 = gc->side(6);  // between boxes (0,0) and (0,1): left of (0,1) first
    EXPECT_EQ(s6->col, 0);
    EXPECT_EQ(s6->parents()[0], gc->box(0, 1));
    EXPECT_EQ(s6->parents()[1], gc->box(0, 0));
    // The last id, 5 * 11 + 4, is the bottom border below box (4, 4). Its only box goes into slot
    // 0, although it lies above the side.
    Side* s59 = gc->side(59);
    EXPECT_EQ(s59->row, 5);
    EXPECT_EQ(s59->col, 4);
    EXPECT_EQ(s59->parents()[0], gc->box(4, 4));
    EXPECT_EQ(s59->parents()[1], nullptr);
}

TEST_F(BoardTest, PiecesSitOnTheGridCentredOnTheOrigin) {
    // Half the distance between neighbouring dots: five boxes span -5u to 5u. The value is 63/16,
    // which a float holds exactly, so the positions can be compared without a tolerance.
    constexpr float u = 3.9375f;
    Start(5);
    auto at = [](engine::GameObject& go) { return go.WorldPosition(); };
    EXPECT_EQ(at(gc->side(0)->gameObject()), (engine::Vec3{-4 * u, 5 * u, 0}));
    EXPECT_EQ(at(gc->side(5)->gameObject()), (engine::Vec3{-5 * u, 4 * u, 0}));
    EXPECT_EQ(at(gc->side(59)->gameObject()), (engine::Vec3{4 * u, -5 * u, 0}));
    EXPECT_EQ(at(gc->box(0, 0)->gameObject()), (engine::Vec3{-4 * u, 4 * u, 0}));
    EXPECT_EQ(at(gc->box(4, 4)->gameObject()), (engine::Vec3{4 * u, -4 * u, 0}));
    EXPECT_EQ(at(*gc->mDotsPanel->GetChild(0)), (engine::Vec3{-5 * u, 5 * u, 0}));
    EXPECT_EQ(at(*gc->mDotsPanel->GetChild(35)), (engine::Vec3{5 * u, -5 * u, 0}));
}

// The board fills the space below the top bar, upright and turned, small and large: its
// outermost dots lie in that space, and in the narrower direction they nearly span it.
TEST_F(BoardTest, TheBoardFillsTheSpaceBelowTheTopBarWhateverTheScreensShape) {
    struct Case {
        int w, h, n;
    };
    for (Case c : {Case{1080, 1920, 5}, Case{1920, 1080, 15}, Case{960, 540, 6}, Case{960, 540, 15}, Case{1080, 1920, 2}, Case{480, 800, 15},
                   Case{400, 1000, 5}, Case{1080, 2340, 15}, Case{300, 1200, 15}, Case{1200, 900, 9}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " n=" + std::to_string(c.n));
        world.screen().width = c.w;
        world.screen().height = c.h;
        Start(c.n);
        Frames(1);
        engine::Camera* cam = engine::Camera::main();
        engine::Rect bar = engine::ScreenRectOf(*gc->mGamePanel->Find("Panel"));
        // Screen y grows downwards, so the bar's lower edge is its y plus its height, and the
        // first dot must have the smaller y of the two corners.
        float top = bar.y + bar.h;
        // A one-device game's tool bar takes the bottom strip.
        const float bottom = engine::ScreenRectOf(*gc->mGamePanel->Find("ToolBar")).y;
        engine::Vec2 first = cam->WorldToScreenPoint(gc->mDotsPanel->GetChild(0)->WorldPosition());
        engine::Vec2 last = cam->WorldToScreenPoint(gc->mDotsPanel->GetChild(gc->mDotsPanel->childCount() - 1)->WorldPosition());
        EXPECT_GE(first.x, 0);
        EXPECT_GE(first.y, top);
        EXPECT_LE(last.x, c.w);
        EXPECT_LE(last.y, bottom);
        float across = last.x - first.x, down = last.y - first.y;
        // Only the tighter direction has to be nearly full, so the larger of the two ratios is
        // tested; the other may be small on a long, thin screen.
        float fill = std::max(across / static_cast<float>(c.w), down / (bottom - top));
        EXPECT_GT(fill, 0.75f);  // the margin beside the dots weighs most on a 2x2 board
        // Centred in that space.
        EXPECT_NEAR((first.x + last.x) / 2, engine::Narrow<float>(c.w) / 2.0f, 1.0f);
        EXPECT_NEAR((first.y + last.y) / 2, (top + bottom) / 2.0f, 1.0f);
    }
    // A resized window places the camera again.
    world.screen().width = 300;
    world.screen().height = 1200;
    Start(15);
    float narrow = engine::Camera::main()->orthographicSize;
    // There is no new Start after this change, so the frame alone must refit the camera. At
    // 300x1200 the width limits the view and forces a large size; at 1200x900 the same board needs
    // less.
    world.screen().width = 1200;
    world.screen().height = 900;
    Frames(1);
    EXPECT_LT(engine::Camera::main()->orthographicSize, narrow);
}

// SetClicked is called out of order's way, on left and bottom, so the remaining top and right
// sides show that the list follows the box's fixed order.
TEST_F(BoardTest, NotClickedSidesKeepTopLeftRightBottomOrder) {
    Start(3);
    Box* b = gc->box(1, 1);
    b->leftSide()->SetClicked(true);
    b->bottomSide()->SetClicked(true);
    EXPECT_EQ(b->GetNotClickedSides(), (std::vector<Side*>{b->topSide(), b->rightSide()}));
    EXPECT_EQ(b->sidesClicked(), 2);
    EXPECT_FALSE(b->isFilled());
}

}  // namespace
}  // namespace quenlit::test
