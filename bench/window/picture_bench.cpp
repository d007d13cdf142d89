// What the window does to a picture on the CPU before it uploads it: the
// candy's layers flattened into one, and pictures made at the size they are
// shown. Both are paid in full on a stage's first frame and in part at each
// cut, so they must stay a small share of a frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/heap.h"
#include "engine/image.h"
#include "engine/layer_stack.h"
#include "engine/picture_reduce.h"

namespace {
using engine::Image;

// Noise, clear in its corners as a disc of candy is.
Image Disc(int size, uint32_t seed) {
  Image img(size, size);
  uint32_t v = seed;
  const float r = size / 2.f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint8_t* p = img.Pixel(x, y);
      for (int k = 0; k < 3; ++k) p[k] = (uint8_t)((v = v * 1664525u + 1013904223u) >> 24);
      const float dx = x + 0.5f - r, dy = y + 0.5f - r;
      p[3] = dx * dx + dy * dy < r * r ? 255 : 0;
    }
  return img;
}

// A picture of `range(0)` pixels square reduced whole to `range(1)`: the
// candy (528 to 461 in the window), a plate (640 to 500).
void BM_ReducePicture(benchmark::State& state) {
  const Image src = Disc((int)state.range(0), 1);
  const int to = (int)state.range(1);
  std::vector<uint8_t> out;  // kept, as the renderer keeps it
  for (auto _ : state) {
    engine::ReducePicture(src, to, to, {0, 0, to, to}, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ReducePicture)->Args({528, 461})->Args({640, 500})->Args({640, 64})->Unit(benchmark::kMillisecond);

// Clear but for a translucent band across the middle: a layer over the
// candy that shows only along its line.
Image Band(int size, uint32_t seed) {
  Image img(size, size);
  uint32_t v = seed;
  for (int y = size * 2 / 5; y < size * 3 / 5; ++y)
    for (int x = 0; x < size; ++x) {
      uint8_t* p = img.Pixel(x, y);
      for (int k = 0; k < 4; ++k) p[k] = (uint8_t)((v = v * 1664525u + 1013904223u) >> 24);
    }
  return img;
}

// Five candy layers flattened whole: three discs, two mostly clear over them.
void BM_FlattenLayers(benchmark::State& state) {
  std::vector<Image> layers;
  for (uint32_t i = 0; i < 3; ++i) layers.push_back(Disc(528, i + 1));
  for (uint32_t i = 3; i < 5; ++i) layers.push_back(Band(528, i + 1));
  std::vector<const Image*> ptrs;
  for (const Image& l : layers) ptrs.push_back(&l);
  Image out(528, 528);
  for (auto _ : state) {
    engine::FlattenLayers(ptrs, out, {0, 0, 528, 528});
    benchmark::DoNotOptimize(out.rgba.data());
  }
}
BENCHMARK(BM_FlattenLayers)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  engine::SetUpHeap();  // as the game's own main does: big blocks are mapped on their own
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
