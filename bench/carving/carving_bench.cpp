// The carving kernels at the game's sizes. Each frame benchmark times what
// one frame asks of the kernels for a layer (or three); restoring the candy
// between runs is not timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "candy_scene.h"
#include "carving/kernels/brush_cut.h"
#include "carving/kernels/island_map.h"
#include "carving/kernels/outline.h"
#include "carving/kernels/piece.h"
#include "carving/kernels/solid.h"

#if CARVING_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace carving::kernels;
using namespace carving_bench;
using Clock = std::chrono::steady_clock;

struct Layer {
  engine::Image mask;
  IslandMap map;
  int solid = 0;
};

std::vector<Layer> Candy(int size) {
  std::vector<Layer> layers;
  for (engine::Image& m : CandyLayers(size)) {
    Layer l;
    l.map = BuildIslandMap(m);
    l.solid = l.map.solid;
    l.mask = std::move(m);
    layers.push_back(std::move(l));
  }
  return layers;
}

// Along the pressed line, `angle` radians from its rightmost point.
engine::Vec2 OnLine(int size, double angle) {
  return {(float)(size / 2.0 + LineRadius(size) * std::cos(angle)),
          (float)(size / 2.0 + LineRadius(size) * std::sin(angle))};
}

#if CARVING_BENCH_OPENCV
// Median of a few runs of 4-connected labeling with stats, with `threads`
// OpenCV threads (0: OpenCV's default).
double OpenCvLabelSeconds(const engine::Image& mask, int threads) {
  std::vector<uint8_t> bytes = SolidBytes(mask);
  const cv::Mat bin(mask.height, mask.width, CV_8U, bytes.data());
  cv::Mat labels, stats, centroids;
  const int before = cv::getNumThreads();
  if (threads > 0) cv::setNumThreads(threads);
  std::vector<double> t;
  for (int k = 0; k < 7; ++k) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(cv::connectedComponentsWithStats(bin, labels, stats, centroids, 4, CV_32S));
    t.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  cv::setNumThreads(before);
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}
#endif

// One needle step on one layer: a stamp at `to` and a slice from `from`.
CutResult NeedleStep(Layer& l, const engine::Image& brush, float width, engine::Vec2 from, engine::Vec2 to) {
  CutResult cut = StampCut(l.mask, brush, to, {width, width}, 0, engine::Color::White());
  cut.Include(SliceCut(l.mask, brush, from, to, width, engine::Color::White()));
  l.solid -= cut.solid_lost;
  return cut;
}

// One fixed step of the needle: a stamp and a slice on each of the three
// layers, then each layer's island check. The needle follows the pressed line
// for 300 degrees (no layer comes apart), then the candy is restored.
void NeedleFrame(benchmark::State& state) {
  const int n = (int)state.range(0);
  const std::vector<Layer> pristine = Candy(n);
  std::vector<Layer> layers = pristine;
  const engine::Image brush = NeedleBrush();
  const float width = kNeedleUnits * PixelsPerUnit(n);
  const double step = kStepUnits * PixelsPerUnit(n) / LineRadius(n);
  const int steps = (int)(300.0 / 180.0 * std::numbers::pi / step);
  int at = 0, separated = 0, whole = 0;
  double busy = 0;
  engine::Vec2 prev = OnLine(n, 0);
  for (auto _ : state) {
    if (at == steps) {
      state.PauseTiming();
      layers = pristine;
      at = 0;
      prev = OnLine(n, 0);
      state.ResumeTiming();
    }
    const auto t0 = Clock::now();
    const engine::Vec2 p = OnLine(n, ++at * step);
    for (Layer& l : layers) {
      const IslandUpdate u = UpdateIslandMap(l.map, l.mask, NeedleStep(l, brush, width, prev, p).cleared);
      separated += u.separated;
      whole += u.whole;
      benchmark::DoNotOptimize(l.map.islands.data());
    }
    prev = p;
    busy += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  size_t bytes = 0;
  for (const Layer& l : layers) bytes = std::max(bytes, IslandMapBytes(l.map));
  const double rgba = 4.0 * n * n;
  state.counters["separated"] = separated;
  state.counters["whole_mask_checks"] = whole;
  state.counters["map_bytes"] = (double)bytes;
  state.counters["extra_B_per_px"] = bytes / (double)n / n;
  state.counters["mem_vs_rgba"] = (rgba + bytes) / rgba;
#if CARVING_BENCH_OPENCV
  const double frame = busy / (double)state.iterations();
  const double cv_default = OpenCvLabelSeconds(pristine[0].mask, 0);
  const double cv_one = OpenCvLabelSeconds(pristine[0].mask, 1);
  state.counters["cv_label_ms"] = cv_default * 1e3;
  state.counters["cv_label_1thr_ms"] = cv_one * 1e3;
  state.counters["cv_label_per_frame"] = cv_default / frame;
  state.counters["cv_label_1thr_per_frame"] = cv_one / frame;
#else
  benchmark::DoNotOptimize(busy);
#endif
}
BENCHMARK(NeedleFrame)->Name("needle_frame")->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

// The candy body grooved by the needle from below its bottom rim straight up
// its middle, stopped one step before the step that cuts it in two.
Layer AlmostSplit(int n, int& steps) {
  const engine::Image brush = NeedleBrush();
  const float width = kNeedleUnits * PixelsPerUnit(n), step = kStepUnits * PixelsPerUnit(n);
  auto at = [&](int i) { return engine::Vec2{n / 2.f, i * step}; };
  auto fresh = [&] {
    Layer l;
    l.mask = CandyLayers(n)[0];
    l.map = BuildIslandMap(l.mask);
    l.solid = l.map.solid;
    return l;
  };
  Layer l = fresh();
  steps = 1;
  while (!UpdateIslandMap(l.map, l.mask, NeedleStep(l, brush, width, at(steps - 1), at(steps)).cleared).separated)
    ++steps;
  l = fresh();
  for (int i = 1; i < steps; ++i) UpdateIslandMap(l.map, l.mask, NeedleStep(l, brush, width, at(i - 1), at(i)).cleared);
  return l;
}

// The needle step that cuts a layer into two large halves, the island search
// that finds them, and both halves' piece masks (feather 3) and island maps.
void SplitFrame(benchmark::State& state) {
  const int n = (int)state.range(0);
  int steps = 0;
  const Layer pristine = AlmostSplit(n, steps);
  const engine::Image brush = NeedleBrush();
  const float width = kNeedleUnits * PixelsPerUnit(n), step = kStepUnits * PixelsPerUnit(n);
  const engine::Vec2 from{n / 2.f, (steps - 1) * step}, to{n / 2.f, steps * step};
  Layer l = pristine;
  size_t islands = 0;
  int smaller = 0;
  for (auto _ : state) {
    const IslandUpdate u = UpdateIslandMap(l.map, l.mask, NeedleStep(l, brush, width, from, to).cleared);
    if (!u.separated) {
      state.SkipWithError("the step did not split the layer");
      break;
    }
    std::vector<Piece> pieces = SplitIntoPieces(l.mask, l.map, {3, -1});
    std::vector<IslandMap> maps;
    for (size_t i = 0; i < pieces.size(); ++i) maps.push_back(PieceIslandMap(l.map, l.map.islands[i], pieces[i].rect));
    benchmark::DoNotOptimize(maps.data());
    state.PauseTiming();
    islands = pieces.size();
    smaller = pieces.empty() ? 0 : std::min_element(pieces.begin(), pieces.end(), [](auto& a, auto& b) {
                                      return a.solid < b.solid;
                                    })->solid;
    pieces.clear();
    maps.clear();
    l = pristine;
    state.ResumeTiming();
  }
  state.counters["islands"] = (double)islands;
  state.counters["smallest_piece_px"] = smaller;
}
BENCHMARK(SplitFrame)->Name("split_frame")->Arg(2048)->Unit(benchmark::kMillisecond);

// A needle step across the pressed line's band: its two cut ends now meet
// only round the far side of the ring, so the check widens its window until
// it holds the whole ring before it can tell that nothing came apart.
void RingCutFrame(benchmark::State& state) {
  const int n = (int)state.range(0);
  const Layer pristine = Candy(n)[1];
  Layer l = pristine;
  const engine::Image brush = NeedleBrush();
  const float width = kNeedleUnits * PixelsPerUnit(n);
  const engine::Vec2 from{n / 2.f + LineRadius(n) - 2 * width, n / 2.f}, to{n / 2.f + LineRadius(n) + 2 * width, n / 2.f};
  int windows = 0, whole = 0, separated = 0;
  for (auto _ : state) {
    const IslandUpdate u = UpdateIslandMap(l.map, l.mask, NeedleStep(l, brush, width, from, to).cleared);
    windows = u.windows;
    whole = u.whole;
    separated = u.separated;
    state.PauseTiming();
    l = pristine;
    state.ResumeTiming();
  }
  state.counters["windows"] = windows;
  state.counters["whole_mask_window"] = whole;
  state.counters["separated"] = separated;
}
BENCHMARK(RingCutFrame)->Name("ring_cut_frame")->Arg(2048)->Unit(benchmark::kMicrosecond);

// The game-over crack: ten identical 7.5-unit stamps at the candy centre on
// one layer, then that layer's island check.
void CrackFrame(benchmark::State& state) {
  const int n = (int)state.range(0);
  const std::vector<Layer> pristine = Candy(n);
  Layer l = pristine[0];
  const engine::Image brush = CrackBrush();
  const float size = kCrackUnits * PixelsPerUnit(n);
  size_t islands = 0;
  for (auto _ : state) {
    CutResult cut;
    for (int k = 0; k < 10; ++k)
      cut.Include(StampCut(l.mask, brush, {n / 2.f, n / 2.f}, {size, size}, 37, engine::Color::White()));
    UpdateIslandMap(l.map, l.mask, cut.cleared);
    islands = l.map.islands.size();
    state.PauseTiming();
    l = pristine[0];
    state.ResumeTiming();
  }
  state.counters["islands"] = (double)islands;
}
BENCHMARK(CrackFrame)->Name("crack_frame")->Arg(2048)->Unit(benchmark::kMillisecond);

// Reading the solid count after a cut: the cut keeps it exact, so the read is
// the needle stamp plus a subtraction.
void SolidCountAfterCut(benchmark::State& state) {
  const int n = (int)state.range(0);
  const Layer pristine = Candy(n)[0];
  Layer l = pristine;
  const engine::Image brush = NeedleBrush();
  const float width = kNeedleUnits * PixelsPerUnit(n);
  const double step = kStepUnits * PixelsPerUnit(n) / LineRadius(n);
  int at = 0;
  for (auto _ : state) {
    if (at * step > 1.9 * std::numbers::pi) {
      state.PauseTiming();
      l = pristine;
      at = 0;
      state.ResumeTiming();
    }
    l.solid -= StampCut(l.mask, brush, OnLine(n, ++at * step), {width, width}, 0, engine::Color::White()).solid_lost;
    benchmark::DoNotOptimize(l.solid);
  }
  state.counters["recount_agrees"] = CountSolid(l.mask) == l.solid;
}
BENCHMARK(SolidCountAfterCut)->Name("solid_count")->Arg(2048)->Unit(benchmark::kMicrosecond);

// The game's crack frame at the game's size: a 528-pixel candy 4.8 units
// across, ten 7.5-unit crack stamps in one pass on each of its three
// layers, each layer's island check, then the body's split into feathered
// pieces with their island maps and collider outlines, as the frame's end
// makes them. One thread; the counters split the time into its steps.
void GameCrackFrame(benchmark::State& state) {
  const int n = (int)state.range(0);
  const std::vector<Layer> pristine = Candy(n);
  std::vector<Layer> layers = pristine;
  const engine::Image brush = CrackBrush();
  const float size = kCrackUnits * n / 4.8f;
  double cut_s = 0, islands_s = 0, split_s = 0;
  size_t pieces_made = 0;
  auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
  for (auto _ : state) {
    auto t = Clock::now();
    std::vector<CutResult> cuts;
    for (Layer& l : layers)
      cuts.push_back(CutWithBrush(l.mask, brush, StampPlacement({n / 2.f, n / 2.f}, {size, size}, 37), 1.f, 10));
    cut_s += since(t);
    t = Clock::now();
    for (size_t i = 0; i < layers.size(); ++i) UpdateIslandMap(layers[i].map, layers[i].mask, cuts[i].cleared);
    islands_s += since(t);
    t = Clock::now();
    const Layer& body = layers[0];
    std::vector<Piece> pieces = SplitIntoPieces(body.mask, body.map, {3, -1});
    size_t rings = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
      benchmark::DoNotOptimize(PieceIslandMap(body.map, body.map.islands[i], pieces[i].rect).islands.data());
      rings += TraceOutlines(pieces[i].mask, 1.5f).size();
    }
    benchmark::DoNotOptimize(rings);
    split_s += since(t);
    pieces_made = pieces.size();
    state.PauseTiming();
    pieces.clear();
    layers = pristine;
    state.ResumeTiming();
  }
  const double k = 1e3 / (double)std::max<int64_t>(1, state.iterations());
  state.counters["cut_ms"] = cut_s * k;
  state.counters["islands_ms"] = islands_s * k;
  state.counters["split_ms"] = split_s * k;
  state.counters["pieces"] = (double)pieces_made;
}
BENCHMARK(GameCrackFrame)->Name("game_crack_frame")->Arg(528)->Unit(benchmark::kMillisecond);

// What a lazy recount of the whole mask would cost at each read instead.
void SolidRecount(benchmark::State& state) {
  const int n = (int)state.range(0);
  const engine::Image mask = CandyLayers(n)[0];
  for (auto _ : state) benchmark::DoNotOptimize(CountSolid(mask));
}
BENCHMARK(SolidRecount)->Name("solid_recount")->Arg(2048)->Unit(benchmark::kMicrosecond);

// The full search from pixels, as when a layer is first built.
void IslandBuild(benchmark::State& state) {
  const int n = (int)state.range(0);
  const engine::Image mask = CandyLayers(n)[0];
  for (auto _ : state) benchmark::DoNotOptimize(BuildIslandMap(mask).islands.size());
}
BENCHMARK(IslandBuild)->Name("island_build")->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

// Collider outlines of a whole candy body (1-pixel tolerance), as a piece
// gets when it comes out of a split.
void OutlineTrace(benchmark::State& state) {
  const int n = (int)state.range(0);
  const engine::Image mask = CandyLayers(n)[0];
  size_t points = 0;
  for (auto _ : state) {
    const std::vector<Outline> outlines = TraceOutlines(mask, 1.f);
    points = outlines.empty() ? 0 : outlines[0].outer.size();
  }
  state.counters["outer_points"] = (double)points;
}
BENCHMARK(OutlineTrace)->Name("outline_trace")->Arg(2048)->Unit(benchmark::kMillisecond);

#if CARVING_BENCH_OPENCV
// OpenCV's 4-connected labeling with stats on the candy body mask.
void OpenCvLabel(benchmark::State& state, int threads) {
  const int n = (int)state.range(0);
  std::vector<uint8_t> bytes = SolidBytes(CandyLayers(n)[0]);
  const cv::Mat bin(n, n, CV_8U, bytes.data());
  cv::Mat labels, stats, centroids;
  const int before = cv::getNumThreads();
  if (threads > 0) cv::setNumThreads(threads);
  for (auto _ : state)
    benchmark::DoNotOptimize(cv::connectedComponentsWithStats(bin, labels, stats, centroids, 4, CV_32S));
  cv::setNumThreads(before);
  state.counters["threads"] = threads > 0 ? threads : before;
}
BENCHMARK_CAPTURE(OpenCvLabel, default_threads, 0)->Name("opencv_label")->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenCvLabel, one_thread, 1)->Name("opencv_label_1thread")->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
