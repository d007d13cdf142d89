/*
 * Makes small images with known or random alpha and offers slow, direct reference answers for
 * counting and labelling solid pixels. The references read alpha pixel by pixel and use none of
 * the kernels, so they cannot share a mistake with them. Solid means alpha 128 or more throughout.
 * The random makers draw from the caller's generator, so changing how many numbers one of them
 * takes also changes whatever the caller draws afterwards.
 */
#pragma once
// Test masks, brushes and a plain flood-fill labeling to check the kernels
// against.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "engine/image.h"

namespace carving_test {

inline void SetAlpha(engine::Image& img, int x, int y, uint8_t a) { img.Pixel(x, y)[3] = a; }

// '#' solid (alpha 255), '.' empty, any digit d alpha 25*d. The first string
// is the top row, as drawn; row 0 of the image is the last string.
inline engine::Image FromArt(const std::vector<std::string>& art) {
  // The width comes from the first string, so the others must be at least as long; an empty list
  // gives a 0 by 0 image.
  const int h = (int)art.size(), w = h ? (int)art[0].size() : 0;
  engine::Image img(w, h, {0.8f, 0.6f, 0.2f, 0.f});
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) {
      const char c = art[(size_t)r][(size_t)x];
      const int y = h - 1 - r;
      // Digits fall on both sides of the solid limit: '5' gives 125 and is empty, '6' gives 150
      // and is solid.
      SetAlpha(img, x, y, c == '#' ? 255 : (c >= '0' && c <= '9') ? (uint8_t)(25 * (c - '0')) : 0);
    }
  return img;
}

struct PlainIsland {
  engine::IntRect bounds;
  int pixels = 0;
  // Column of the first pixel met in scan order, on the island's lowest row. It can differ from
  // bounds.x0: with "###" above "..#" it is 2 while bounds.x0 is 0.
  int first_x = 0;
};

// Breadth-first flood fill from each unlabelled solid pixel in scan order.
// `labels` (optional) receives the island number per pixel, -1 for empty.
inline std::vector<PlainIsland> FloodIslands(const engine::Image& m, std::vector<int>* labels = nullptr) {
  std::vector<int> own;
  std::vector<int>& lab = labels ? *labels : own;
  lab.assign((size_t)m.width * m.height, -1);
  std::vector<PlainIsland> out;
  std::deque<std::pair<int, int>> queue;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      if (m.Alpha(x, y) < 128 || lab[(size_t)y * m.width + x] >= 0) continue;
      // The island is appended only once its fill is done, so the current size is its index.
      const int n = (int)out.size();
      PlainIsland is;
      is.bounds = {x, y, x + 1, y + 1};
      is.first_x = x;
      lab[(size_t)y * m.width + x] = n;
      queue.push_back({x, y});
      while (!queue.empty()) {
        auto [px, py] = queue.front();
        queue.pop_front();
        ++is.pixels;
        is.bounds.Include({px, py, px + 1, py + 1});
        // Four neighbours only, so pixels that meet at a corner stay in separate islands.
        const int nx[4] = {px + 1, px - 1, px, px};
        const int ny[4] = {py, py, py + 1, py - 1};
        for (int k = 0; k < 4; ++k) {
          if (nx[k] < 0 || ny[k] < 0 || nx[k] >= m.width || ny[k] >= m.height) continue;
          int& l = lab[(size_t)ny[k] * m.width + nx[k]];
          if (l >= 0 || m.Alpha(nx[k], ny[k]) < 128) continue;
          // Labelled when queued rather than when taken out, so that a pixel reached from two
          // sides is queued and counted once.
          l = n;
          queue.push_back({nx[k], ny[k]});
        }
      }
      out.push_back(is);
    }
  return out;
}

inline int PlainCount(const engine::Image& m) {
  int n = 0;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) n += m.Alpha(x, y) >= 128;
  return n;
}

// A round brush: opaque core, alpha falling to 0 over the outer `soft` part.
inline engine::Image DiscBrush(int size, float soft) {
  engine::Image b(size, size, {1, 1, 1, 0});
  const float c = size / 2.f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float d = std::hypot(x + 0.5f - c, y + 0.5f - c) / c;  // 0 centre, 1 edge
      // A `soft` of 0 would divide by zero, so it gets a hard edge instead. With 0.4 the brush is
      // opaque up to d = 0.6 and about half at 0.8.
      const float a = soft > 0 ? std::clamp((1 - d) / soft, 0.f, 1.f) : (d < 1 ? 1.f : 0.f);
      SetAlpha(b, x, y, (uint8_t)std::lround(a * 255));
    }
  return b;
}

// About 60% of pixels are opaque, those whose first draw is above 100; the rest take a second draw
// from the full range.
inline engine::Image NoiseBrush(int w, int h, std::mt19937& rng) {
  engine::Image b(w, h, {1, 1, 1, 0});
  std::uniform_int_distribution<int> a(0, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetAlpha(b, x, y, (uint8_t)(a(rng) > 100 ? 255 : a(rng)));
  return b;
}

enum class MaskKind { kBlobs, kLines, kRings, kNoise, kCheckerNoise };

// Random alpha masks with the shapes that stress connectivity: overlapping
// discs, thin lines, concentric rings, sparse noise, checkerboard with flips.
inline engine::Image RandomMask(MaskKind kind, int w, int h, std::mt19937& rng) {
  engine::Image m(w, h, {0.9f, 0.7f, 0.3f, 0.f});
  std::uniform_real_distribution<float> ux(0, (float)w), uy(0, (float)h), u01(0, 1);
  std::uniform_int_distribution<int> alpha(0, 255);
  // Gives 128 to 255, so these pixels are solid whatever is drawn.
  auto solid_a = [&] { return (uint8_t)(128 + alpha(rng) / 2); };
  switch (kind) {
    case MaskKind::kBlobs:
      for (int k = 0; k < 6; ++k) {
        const float cx = ux(rng), cy = uy(rng), rad = 4 + u01(rng) * w / 3.f;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) < rad) SetAlpha(m, x, y, solid_a());
      }
      break;
    case MaskKind::kLines:
      for (int k = 0; k < 10; ++k) {
        const float x0 = ux(rng), y0 = uy(rng), x1 = ux(rng), y1 = uy(rng);
        // Two steps per pixel of length leave no gaps along the line, and the added 1 keeps the
        // division below from being by zero.
        const int steps = (int)(std::hypot(x1 - x0, y1 - y0) * 2) + 1;
        for (int s = 0; s <= steps; ++s) {
          const int x = (int)(x0 + (x1 - x0) * s / steps), y = (int)(y0 + (y1 - y0) * s / steps);
          if (x >= 0 && y >= 0 && x < w && y < h) SetAlpha(m, x, y, solid_a());
        }
      }
      break;
    case MaskKind::kRings: {
      const float cx = w / 2.f + u01(rng) * 4, cy = h / 2.f + u01(rng) * 4;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
          // Rings two pixels wide with gaps of four: distances 0 to 2, 6 to 8, 12 to 14 and so on.
          if ((int)d % 6 < 2) SetAlpha(m, x, y, solid_a());
        }
      break;
    }
    case MaskKind::kNoise:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetAlpha(m, x, y, (uint8_t)alpha(rng));
      break;
    case MaskKind::kCheckerNoise:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // On a pure checkerboard solid pixels meet only at corners and each is its own island;
          // flipping about 15% joins some and removes others.
          const bool on = ((x + y) & 1) != (u01(rng) < 0.15f);
          // The off pixels get 0 to 127, so they are often not transparent yet still count as
          // empty.
          SetAlpha(m, x, y, on ? solid_a() : (uint8_t)(alpha(rng) / 2));
        }
      break;
  }
  return m;
}

}  // namespace carving_test
