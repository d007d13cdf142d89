// What the window does to a picture on the CPU before it uploads it: the
// candy's layers flattened into one, and pictures made at the size they are
// shown. Both are paid in full on a stage's first frame and in part at each
// cut, so they must stay a small share of a frame.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/heap.h"
#include "engine/image.h"
#include "engine/input.h"
#include "engine/layer_stack.h"
#include "engine/picture_reduce.h"
#include "engine/render2d.h"
#include "engine/renderer.h"
#include "engine/scene_tree.h"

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

// The candy's picture work in one frame, as the window does it (flattened,
// reduced 528 to 461, sent up; here to a software screen, which filters):
// range(0) = 0: ten stamps scattered over it, each marked on its own;
// 1: the same stamps marked as one rectangle over them all (how a change
// was followed before); 2: the whole candy anew (a stage's first frame, a
// split's new stack). range(1): cores it may use.
void BM_CandyFrame(benchmark::State& state) {
  const int mode = (int)state.range(0), cores = (int)state.range(1);
  cpu_set_t all, some;
  sched_getaffinity(0, sizeof all, &all);
  CPU_ZERO(&some);
  for (int c = 0, n = 0; c < CPU_SETSIZE && n < cores; ++c)
    if (CPU_ISSET(c, &all)) CPU_SET(c, &some), ++n;
  if (CPU_COUNT(&some) < cores) {
    state.SkipWithError("not that many cores here");
    return;
  }
  sched_setaffinity(0, sizeof some, &some);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, engine::kScreenWidth, engine::kScreenHeight, 32,
                                                        SDL_PIXELFORMAT_ABGR8888);
  SDL_Renderer* screen = SDL_CreateSoftwareRenderer(surface);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");  // the window filters: pictures go up at their shown size
  {
    auto renderer = std::make_unique<engine::Renderer>(screen);
    engine::SceneTree tree;
    engine::Node& cam_node = tree.CreateNode("Camera");
    cam_node.local_position = {0, 0, -10};
    engine::Camera& cam = cam_node.Add<engine::Camera>();
    std::vector<engine::ImagePtr> layers;
    for (int i = 0; i < 5; ++i) {
      layers.push_back(std::make_shared<Image>(i < 3 ? Disc(528, i + 1) : Band(528, i + 1)));
      auto& sr = tree.CreateNode("Layer " + std::to_string(i)).Add<engine::SpriteRenderer>();
      sr.sprite.image = layers.back();
      sr.sprite.pixels_per_unit = 528 * cam.PixelsPerWorldUnit() / 461;
      sr.sorting_order = i;
    }
    tree.RunFrame(1 / 60.0);
    renderer->DrawScene(tree);
    const int at[10][3] = {{60, 90, 9},    {430, 80, 12},  {260, 260, 15}, {90, 440, 8},  {450, 450, 11},
                           {160, 200, 6}, {340, 140, 10}, {230, 390, 7},  {390, 310, 13}, {30, 280, 5}};
    double uploaded = 0;
    for (auto _ : state) {
      if (mode == 2) {
        layers[4]->MarkAllChanged();
      } else {
        for (engine::ImagePtr& l : layers) {
          engine::IntRect bounds;
          for (const auto& [cx, cy, radius] : at) {
            const engine::IntRect r{cx - radius, cy - radius, cx + radius + 1, cy + radius + 1};
            for (int y = r.y0; y < r.y1; ++y)
              for (int x = r.x0; x < r.x1; ++x) l->Pixel(x, y)[0] ^= 0x40;
            if (mode == 0) l->MarkChanged(r);
            bounds.Include(r);
          }
          if (mode == 1) l->MarkChanged(bounds);
        }
      }
      renderer->DrawScene(tree);
      uploaded += renderer->Counts().uploaded_px;
    }
    state.counters["uploaded_kpx"] = uploaded / 1000 / (double)state.iterations();
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_DestroyRenderer(screen);
  SDL_FreeSurface(surface);
  sched_setaffinity(0, sizeof all, &all);
}
BENCHMARK(BM_CandyFrame)
    ->ArgNames({"mode", "cores"})
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  engine::SetUpHeap();  // as the game's own main does: big blocks are mapped on their own
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
