// What logging one usage event costs on the main thread once analytics is ready: its line
// built and handed to the queue file (one write call). Read against
// BM_Baseline_ThousandShortStrings in this binary.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/analytics/AnalyticsQueue.h"

namespace {

void BM_AnalyticsQueueAppend(benchmark::State& state) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("quenlit-bench-analytics-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        quenlit::platform::AnalyticsQueue queue;
        if (!queue.Open((dir / "queue").string())) {
            state.SkipWithError("cannot open the queue file");
            return;
        }
        std::uint64_t n = 0;
        for (auto _ : state) {
            // A full queue drops events; start afresh now and then, outside the timing.
            if (queue.pending().size() >= quenlit::platform::AnalyticsQueue::MAX_EVENTS - 1) {
                state.PauseTiming();
                queue.DropFront(queue.pending().size());
                state.ResumeTiming();
            }
            benchmark::DoNotOptimize(queue.Append({"0123456789abcdef-" + std::to_string(n++), "Singleplayer", "Rematch", "string", ""}));
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_AnalyticsQueueAppend);

}  // namespace
