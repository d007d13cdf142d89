/*
 * Draws the benchmark's masks from distance formulas and seeded random walks. Shapes live in the
 * alpha channel alone: Paint writes soft edges there, the cracks are set pixel by pixel, and
 * SolidBytes thresholds it.
 */
#include "candy_scene.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace carving_bench {

namespace {

// Samples at pixel centres and leaves the colour as it was; coverage outside 0 to 1 is clamped.
void Paint(engine::Image& m, auto coverage) {
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      const float a = std::clamp(coverage(x + 0.5f, y + 0.5f), 0.f, 1.f);
      m.Pixel(x, y)[3] = (uint8_t)std::lround(a * 255);
    }
}

}  // namespace

std::vector<engine::Image> CandyLayers(int size) {
  // At size 1000 the body's radius is 460 and the band runs from 262.5 to 297.5, so the inner disc
  // ends where the band begins.
  const float c = size / 2.f, body = 0.46f * size, line = LineRadius(size), half = 0.0175f * size;
  std::vector<engine::Image> layers(3, engine::Image(size, size, {0.85f, 0.62f, 0.25f, 0.f}));
  Paint(layers[0], [&](float x, float y) { return (body - std::hypot(x - c, y - c)) / 2 + 0.5f; });
  Paint(layers[1], [&](float x, float y) { return (half - std::fabs(std::hypot(x - c, y - c) - line)) / 2 + 0.5f; });
  Paint(layers[2], [&](float x, float y) { return (line - half - std::hypot(x - c, y - c)) / 2 + 0.5f; });
  return layers;
}

engine::Image NeedleBrush() {
  const int n = 64;
  engine::Image b(n, n, {1, 1, 1, 0});
  // Full within 26 pixels of the centre, fading to nothing at 32.
  Paint(b, [&](float x, float y) { return (n / 2.f - std::hypot(x - n / 2.f, y - n / 2.f)) / 6; });
  return b;
}

engine::Image CrackBrush() {
  const int n = 256;
  engine::Image b(n, n, {1, 1, 1, 0});
  // The fixed seed repeats the same cracks on each run.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int k = 0; k < 9; ++k) {
    float x = n / 2.f, y = n / 2.f, dir = k * 0.7f + u(rng) * 0.3f;
    while (x >= 0 && y >= 0 && x < n && y < n) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int px = (int)x + dx, py = (int)y + dy;
          if (px >= 0 && py >= 0 && px < n && py < n) b.Pixel(px, py)[3] = 255;
        }
      dir += u(rng) * 0.35f;
      x += std::cos(dir);
      y += std::sin(dir);
    }
  }
  return b;
}

std::vector<uint8_t> SolidBytes(const engine::Image& mask) {
  std::vector<uint8_t> out((size_t)mask.width * mask.height);
  // Alpha 128 is solid, 127 is not.
  for (size_t i = 0; i < out.size(); ++i) out[i] = mask.rgba[i * 4 + 3] >= 128 ? 255 : 0;
  return out;
}

}  // namespace carving_bench
