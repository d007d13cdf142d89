// Loading the stage document: every check, as the build and a designer's
// stages file get them, against the trusted load every start makes.
#include <benchmark/benchmark.h>

#include "content/stages.h"

namespace {
void LoadStages(benchmark::State& state) {
  const auto checks = state.range(0) ? content::StageChecks::Full : content::StageChecks::Trusted;
  const std::string& text = content::BuiltInStageText();
  for (auto _ : state) benchmark::DoNotOptimize(content::ParseStages(text, checks));
  state.SetLabel(state.range(0) ? "every check" : "trusted");
}
BENCHMARK(LoadStages)->ArgName("full")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
}  // namespace
