// What one side-click message costs on the wire: building its text and parsing it back.
// The yardstick in the same binary (a thousand short strings) lets the figures be read as
// ratios on a shared, noisy machine.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "multiplayer/MultiplayerMessage.h"

namespace {

using quenlit::MessagePairs;
using quenlit::MultiplayerMessage;

void BM_Baseline_ThousandShortStrings(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> strings;
        strings.reserve(1000);
        for (int i = 0; i < 1000; ++i) strings.push_back("side-" + std::to_string(i) + "-clicked-now");
        benchmark::DoNotOptimize(strings.data());
    }
}
BENCHMARK(BM_Baseline_ThousandShortStrings);

MessagePairs SidePairs() {
    MessagePairs pairs = MultiplayerMessage::Header(MultiplayerMessage::TYPE_SIDE_CLICKED, true, 7, "AA:BB:CC:DD:EE:FF");
    pairs.emplace_back(MultiplayerMessage::SIDE_CLICKED_ID, "12");
    return pairs;
}

void BM_SideMessage_Build(benchmark::State& state) {
    MessagePairs pairs = SidePairs();
    for (auto _ : state) benchmark::DoNotOptimize(MultiplayerMessage::Build(pairs));
}
BENCHMARK(BM_SideMessage_Build);

void BM_SideMessage_Parse(benchmark::State& state) {
    std::string text = MultiplayerMessage::Build(SidePairs());
    for (auto _ : state) {
        MultiplayerMessage msg;
        benchmark::DoNotOptimize(MultiplayerMessage::Parse(text, true, msg));
    }
}
BENCHMARK(BM_SideMessage_Parse);

void BM_SideMessage_BuildAndParse(benchmark::State& state) {
    MessagePairs pairs = SidePairs();
    for (auto _ : state) {
        MultiplayerMessage msg;
        benchmark::DoNotOptimize(MultiplayerMessage::Parse(MultiplayerMessage::Build(pairs), true, msg));
    }
}
BENCHMARK(BM_SideMessage_BuildAndParse);

}  // namespace
