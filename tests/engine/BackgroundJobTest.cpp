/*
 * Checks that a background job's answer is handed out by the work it has reported, not by the time
 * that has passed: ResultWithin gives it only if the total fits the allowance.
 */
#include <gtest/gtest.h>

#include "engine/BackgroundJob.h"

namespace engine {
namespace {

TEST(BackgroundJob, AnAnswerPacedByReportedWorkDependsOnTheWorkNotOnTheClock) {
    struct Case {
        std::int64_t total, allowance;
        bool answered;
    };
    // 30 within 29 just misses and 30 within 30 just fits, so the limit itself is included.
    for (Case c : {Case{30, 29, false}, Case{30, 30, true}, Case{0, 0, true}, Case{30, 100, true}}) {
        SCOPED_TRACE(testing::Message() << c.total << " within " << c.allowance);
        BackgroundJob job;
        job.Start([&job, total = c.total] {
            for (std::int64_t done = 10; done < total; done += 10) job.Report(done);
            job.Report(total);
            return 7;
        });
        std::optional<int> answer = job.ResultWithin(c.allowance);
        EXPECT_EQ(answer.has_value(), c.answered);
        EXPECT_EQ(answer.value_or(7), 7);
        EXPECT_EQ(job.ResultWithin(c.total), 7) << "a larger allowance always gets it";
    }
    BackgroundJob idle;
    // -1 means no job was started, unlike the empty answer of a job that needs more than its
    // allowance.
    EXPECT_EQ(idle.ResultWithin(0), -1) << "nothing started";
}

}  // namespace
}  // namespace engine
