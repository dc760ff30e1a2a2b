/*
 * Drives a Countdown through tables of operations and checks its whole visible state after each
 * one, then checks its elapsed time and its text form. The steps of a scenario act on one object
 * in order, so each expected state builds on the steps before it. Time moves only by the amounts
 * passed to Update, which lets a test use any frame time, even zero or one that is not a number.
 */
#include "util/Countdown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quenlit {
namespace {

enum class Op { Start, Update, Stop, Pause, Resume, Reset, SetInitTime };

// One operation and the state expected right after it. For operations that take no number, arg is
// 0 and unused.
struct Step {
    Op op;
    float arg;  // the frame time for Update, the new time for SetInitTime
    bool active;
    bool finished;
    float timeLeft;
};

// A run of steps on a fresh Countdown built from createdActive and time.
struct Scenario {
    const char* what;
    bool createdActive;
    float time;
    std::vector<Step> steps;
};

void Apply(Countdown& c, const Step& s) {
    switch (s.op) {
        case Op::Start: c.Start(); break;
        case Op::Update: c.Update(s.arg); break;
        case Op::Stop: c.Stop(); break;
        case Op::Pause: c.Pause(); break;
        case Op::Resume: c.Resume(); break;
        case Op::Reset: c.Reset(); break;
        case Op::SetInitTime: c.SetInitTime(s.arg); break;
    }
}

TEST(Countdown, FollowsItsStatesThroughEveryOperation) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The time left stops at zero when a frame overshoots: 3 - 1 - 1 - 1.5 would be -0.5 but reads
    // 0. The NaN case matters because NaN compares false with every number, so a plain test for
    // "zero or less" would let such a count run on for good.
    const std::vector<Scenario> scenarios = {
        {"runs down to zero and then ignores updates", false, 3,
         {{Op::Update, 1, false, false, 0},
          {Op::Start, 0, true, false, 3},
          {Op::Update, 1.0f, true, false, 2},
          {Op::Update, 1.0f, true, false, 1},
          {Op::Update, 1.5f, false, true, 0},
          {Op::Update, 1.0f, false, true, 0}}},
        {"resumed after finishing, finishes again on the next update", false, 3,
         {{Op::Start, 0, true, false, 3},
          {Op::Update, 3, false, true, 0},
          {Op::Resume, 0, true, true, 0},
          {Op::Update, 0.016f, false, true, 0}}},
        {"pause and stop keep the time left, resume goes on from it", false, 3,
         {{Op::Start, 0, true, false, 3},
          {Op::Update, 0.5f, true, false, 2.5f},
          {Op::Pause, 0, false, false, 2.5f},
          {Op::Update, 1, false, false, 2.5f},
          {Op::Resume, 0, true, false, 2.5f},
          {Op::Update, 0.5f, true, false, 2},
          {Op::Stop, 0, false, false, 2},
          {Op::Resume, 0, true, false, 2}}},
        {"reset clears the finished flag and rewinds without starting", false, 3,
         {{Op::Start, 0, true, false, 3},
          {Op::Update, 5, false, true, 0},
          {Op::Reset, 0, false, false, 3},
          {Op::Update, 1, false, false, 3}}},
        {"created active it finishes on its first update, even a zero one", true, 3,
         {{Op::Update, 0, false, true, 0}}},
        {"a new time applies from the next start or reset, not to the running count", false, 3,
         {{Op::Start, 0, true, false, 3},
          {Op::SetInitTime, 10, true, false, 3},
          {Op::Update, 1, true, false, 2},
          {Op::Reset, 0, false, false, 10},
          {Op::Start, 0, true, false, 10}}},
        {"a broken frame time ends the count instead of sticking", false, 3,
         {{Op::Start, 0, true, false, 3},
          {Op::Update, nan, false, true, 0}}},
    };
    for (const auto& sc : scenarios) {
        SCOPED_TRACE(sc.what);
        Countdown c(sc.createdActive, sc.time);
        EXPECT_EQ(c.Active(), sc.createdActive);
        EXPECT_FALSE(c.Finished());
        // The full time is loaded by Start or Reset, not at creation. A countdown created active
        // therefore has nothing left, which is why its first update finishes it.
        EXPECT_EQ(c.TimeLeft(), 0);
        for (std::size_t i = 0; i < sc.steps.size(); ++i) {
            // Names the failing step by its index from 0, inside the scenario's own trace.
            SCOPED_TRACE("step " + std::to_string(i));
            const Step& s = sc.steps[i];
            Apply(c, s);
            EXPECT_EQ(c.Active(), s.active);
            EXPECT_EQ(c.Finished(), s.finished);
            EXPECT_FLOAT_EQ(c.TimeLeft(), s.timeLeft);
            // Elapsed is worked out from the current initial time, not from a clock of its own.
            // After SetInitTime(10) with 3 s left it reads 7 although no time has passed, and
            // before the first Start it reads the whole time.
            EXPECT_FLOAT_EQ(c.Elapsed(), c.InitTime() - s.timeLeft);
        }
    }
}

TEST(Countdown, ElapsedIsTheWholeTimeOnceFinished) {
    Countdown c(false, 3);
    c.Start();
    // The frames add up to 3.5 s, yet the elapsed time must stop at 3.
    for (float dt : {1.0f, 1.0f, 1.5f}) c.Update(dt);
    EXPECT_EQ(c.Elapsed(), 3);
}

TEST(Countdown, ToStringWritesFlagsAndShortestFloats) {
    Countdown c(false, 3);
    EXPECT_EQ(c.ToString(), "[Countdown: active=False, initTime=3, timeLeft=0]");
    c.Start();
    c.Update(0.5f);
    EXPECT_EQ(c.ToString(), "[Countdown: active=True, initTime=3, timeLeft=2.5]");

    // Floats in the game's standard text form: the shortest text that reads back as the
    // same float, switching to "E+XX" only for very large or very small magnitudes.
    const struct {
        // The limits for plain digits show in neighbouring rows: 100000000 is written out but 1e9
        // is not, and 0.0001 is but 0.00001 is not. 123456789 is stored as 123456792, and
        // 123456790 is the shorter text that reads back as the same float.
        float value;
        const char* text;
    } floats[] = {
        {0.1f, "0.1"},
        {0.7921569f, "0.7921569"},
        {1.0f / 3.0f, "0.33333334"},
        {-2.5f, "-2.5"},
        {-0.0f, "-0"},
        {1234.5f, "1234.5"},
        {16777216.0f, "16777216"},
        {100000000.0f, "100000000"},
        {123456789.0f, "123456790"},
        {1e9f, "1E+09"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {std::numeric_limits<float>::max(), "3.4028235E+38"},
        {std::numeric_limits<float>::denorm_min(), "1E-45"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const auto& f : floats) {
        SCOPED_TRACE(f.text);
        // The value goes in as the initial time and the countdown is not started, so the rest of
        // the text stays the same for each row.
        Countdown shown(false, f.value);
        EXPECT_EQ(shown.ToString(), std::string("[Countdown: active=False, initTime=") + f.text + ", timeLeft=0]");
    }
}

}  // namespace
}  // namespace quenlit
