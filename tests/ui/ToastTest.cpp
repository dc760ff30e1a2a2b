/*
 * Checks how toasts queue, time out and are cleared, by stepping the game a counted number of
 * frames and then looking at the panel on screen and at the logged "toast" events, which tell when
 * each one appeared. A short toast lasts 2 s or 120 frames, a long one 3.5 s or 210, and a queued
 * toast starts one frame after the one before it has gone. The frame counts in the tests are built
 * from these numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "support/GameFixture.h"
#include "ui/Toast.h"

namespace quenlit::test {
namespace {

class ToastTest : public GameFixture {
protected:
    ToastTest() {
        Frames(1);
        toast = Toast::Instance();
    }
    struct Shown {
        std::string text;
        std::int64_t frame;  // when it appeared
        double duration;
    };
    std::vector<Shown> shown() const {
        std::vector<Shown> out;
        // An event holds its time in seconds, so it is scaled by 60 and rounded to the nearest
        // frame; cutting off the fraction could turn 120.9999 into 120.
        for (auto& e : Events("toast"))
            out.push_back({std::get<std::string>(*e.Find("text")), std::llround(e.t * 60), std::get<double>(*e.Find("duration"))});
        return out;
    }
    bool onScreen() const { return toast->panel->activeSelf(); }
    std::string textOnScreen() const { return toast->panel->Find("Toast/Text")->GetComponent<engine::Text>()->text; }

    Toast* toast = nullptr;
};

TEST_F(ToastTest, ThreeToastsInOneFrameFollowEachOtherEachForItsOwnTime) {
    ASSERT_NE(toast, nullptr);
    std::int64_t f0 = world.frameCount();
    toast->Show("first", Toast::DURATION_SHORT);
    toast->Show("second", Toast::DURATION_LONG);
    toast->Show("third", Toast::DURATION_SHORT);
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(textOnScreen(), "first");
    // The sum is 451: the third toast starts at frame 332 and has one of its 120 frames left, so
    // the next frame hides it.
    Frames(120 + 1 + 210 + 1 + 119);
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(textOnScreen(), "third");
    Frames(1);
    EXPECT_FALSE(onScreen());

    std::vector<Shown> s = shown();
    ASSERT_EQ(s.size(), 3u);
    // Each waits out the one before it and then at most one frame.
    EXPECT_EQ(s[0].text, "first");
    EXPECT_EQ(s[0].frame, f0);
    EXPECT_EQ(s[0].duration, 2.0);
    EXPECT_EQ(s[1].text, "second");
    EXPECT_EQ(s[1].frame, f0 + 121);
    EXPECT_EQ(s[1].duration, 3.5);
    EXPECT_EQ(s[2].text, "third");
    EXPECT_EQ(s[2].frame, f0 + 121 + 211);
    Frames(5);
    EXPECT_EQ(shown().size(), 3u);
}

TEST_F(ToastTest, AToastAskedForBetweenTwoQueuedOnesIsShownAtOnceAheadOfTheQueue) {
    toast->Show("A", Toast::DURATION_SHORT);
    toast->Show("B", Toast::DURATION_SHORT);
    Frames(120);  // A's time is up in this frame; B starts in the next
    ASSERT_FALSE(toast->isShowing());
    toast->Show("C", Toast::DURATION_SHORT);
    EXPECT_EQ(textOnScreen(), "C");
    // C holds the panel for 120 frames, B starts on the 121st and is gone on the 241st.
    Frames(241);
    std::vector<Shown> s = shown();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1].text, "C");
    EXPECT_EQ(s[2].text, "B");
    EXPECT_EQ(s[2].frame, s[1].frame + 121);
}

TEST_F(ToastTest, AnyDurationTypeButLongShowsForTheShortTime) {
    struct Case {
        int type;
        int frames;
    };
    for (Case c : {Case{Toast::DURATION_SHORT, 120}, Case{Toast::DURATION_LONG, 210}, Case{5, 120}, Case{-1, 120}}) {
        toast->Show("t", c.type);
        Frames(c.frames - 1);
        EXPECT_TRUE(onScreen()) << c.type;
        Frames(1);
        EXPECT_FALSE(onScreen()) << c.type;
        // Goes past the gap after the toast, so the next case starts with nothing showing or
        // queued.
        Frames(2);
    }
}

TEST_F(ToastTest, ClearDropsTheQueueButTheRunningTimerStillHoldsBackTheNextToast) {
    toast->Show("A", Toast::DURATION_SHORT);
    toast->Show("dropped", Toast::DURATION_SHORT);
    Frames(30);
    toast->Clear();
    EXPECT_FALSE(onScreen());
    toast->Show("C", Toast::DURATION_SHORT);
    EXPECT_FALSE(onScreen());  // waits: A's timer still runs
    // A had run 30 of its 120 frames when it was cleared, so 90 remain, and C starts one frame
    // after them.
    Frames(90 + 1);
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(textOnScreen(), "C");
    Frames(300);
    std::vector<Shown> s = shown();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].text, "C");
}

}  // namespace
}  // namespace quenlit::test
