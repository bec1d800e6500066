// Replays a long key script (about 100,000 keys with totals, memory keys and
// constants) through the accelerator table and the engine.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/recording_canvas.h"
#include "tools/tabulon-replay/replay_driver.h"

namespace {

constexpr int kTargetKeys = 100000;

struct Script {
  std::vector<std::string> tokens;
  long keys = 0;
};

// Typed tokens count one key per character, clicks and named keys one each.
const Script& LongScript() {
  static const Script script = [] {
    const std::vector<std::string> round = {
        "1234.5", "+", "678", "*", "3", "=", "<BS>", "17.25", "-", "4", "%", "[300]", "98",
        "/",      "7", "=", "[302]", "2", "*", "k", "3", "=", "=", "+", "5", "[314]",
        "<ENTER>", "u", "c", "[301]", "[310]", "+", "1", "<ENTER>"};
    Script s;
    while (s.keys < kTargetKeys) {
      for (const std::string& token : round) {
        s.tokens.push_back(token);
        const bool single = token.front() == '[' || token.front() == '<';
        s.keys += single ? 1 : static_cast<long>(token.size());
      }
    }
    return s;
  }();
  return script;
}

void BM_ReplayNullCanvas(benchmark::State& state) {
  const Script& script = LongScript();
  for (auto _ : state) {
    tabulon_replay::ReplayDriver driver;
    for (const std::string& token : script.tokens) driver.RunToken(token);
    benchmark::DoNotOptimize(driver.Engine().State().Accumulator);
  }
  state.SetItemsProcessed(state.iterations() * script.keys);
}
BENCHMARK(BM_ReplayNullCanvas)->Unit(benchmark::kMillisecond);

void BM_ReplayRecordingCanvas(benchmark::State& state) {
  const Script& script = LongScript();
  for (auto _ : state) {
    platform::RecordingCanvas canvas;
    tabulon_replay::ReplayDriver driver(false, &canvas);
    for (const std::string& token : script.tokens) {
      driver.RunToken(token);
      canvas.Clear();  // keeps memory flat; the drawing calls are still recorded
      driver.Output().clear();
    }
    benchmark::DoNotOptimize(driver.Engine().State().Accumulator);
  }
  state.SetItemsProcessed(state.iterations() * script.keys);
}
BENCHMARK(BM_ReplayRecordingCanvas)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
