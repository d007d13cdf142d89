// The candy pictures a stage load paints: the line's distance field at each
// layer's reach, and the caramel disc painted once a run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "content/art.h"
#include "content/stages.h"

namespace {
// A curvy stage (most of them are): many short segments, the costly case.
const content::StagePlan& CurvyStage() {
  const auto& stages = content::Stages().stages;
  return *std::max_element(stages.begin(), stages.end(),
                           [](const auto& a, const auto& b) { return a.outline.size() < b.outline.size(); });
}

void MeasureLine(benchmark::State& state) {
  const content::StageBook& book = content::Stages();
  const content::StagePlan& plan = CurvyStage();
  const float ppu = book.pixels_per_unit;
  const int n = (int)std::ceil(book.candy_radius * 2 * ppu);
  std::vector<engine::Vec2> px;
  for (engine::Vec2 v : plan.outline) px.push_back(engine::Vec2{n / 2.f, n / 2.f} + v * ppu);
  // The reaches the inner piece, the pressed line and the broken candy ask for.
  const float reaches[] = {plan.margin * ppu + 2, plan.line / 2 * ppu + 6,
                           std::max(plan.line / 2, 0.09f) * ppu * 1.9f + 2};
  const float reach = reaches[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(content::MeasureLine(px, n, reach));
  state.counters["segments"] = (double)px.size();
  state.counters["reach_px"] = reach;
}
BENCHMARK(MeasureLine)->ArgName("layer")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void CandyDisc(benchmark::State& state) {
  const content::StageBook& book = content::Stages();
  const int n = (int)std::ceil(book.candy_radius * 2 * book.pixels_per_unit);
  for (auto _ : state) benchmark::DoNotOptimize(content::PaintCandyDisc(n, book.candy_radius * book.pixels_per_unit));
}
BENCHMARK(CandyDisc)->Unit(benchmark::kMillisecond);

// What showing a picture again costs once its pixels went (they go once it
// is on the screen, and come back when its texture was dropped or a new
// size is asked for): one paint of each kind of skin.
void Repaint(benchmark::State& state) {
  const content::Art& art = content::GameArt();
  const std::vector<engine::Sprite>* kinds[] = {&art.plates, &art.needles, &art.timers};
  const std::vector<engine::Sprite>& sprites = *kinds[state.range(0)];
  size_t i = 0;
  for (auto _ : state) {
    const engine::Image& img = *sprites[i++ % sprites.size()].image;
    img.PaintPending();
    benchmark::DoNotOptimize(img.rgba.data());
    img.DropPixels();
  }
  state.SetLabel(state.range(0) == 0 ? "plate" : state.range(0) == 1 ? "needle" : "timer");
  state.counters["px"] = (double)sprites[0].image->width * sprites[0].image->height;
}
BENCHMARK(Repaint)->ArgName("kind")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
}  // namespace
