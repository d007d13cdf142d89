/*
 * Rates how close a cut comes to a layer's solid pixels. It takes the tip and both lengths into
 * pixel space, scans a box around the tip for the nearest solid pixel centre, and turns the gap
 * into a level from 0 to 1.
 */
#include "carving/near_miss.h"

#include <algorithm>
#include <cmath>

using namespace engine;

NearMissReading MeasureNearMiss(const DestructibleLayer& layer, Vec2 tip, float cut_radius, float range) {
  NearMissReading out;
  const Image* mask = layer.Mask();
  if (!mask || range <= 0) return out;
  const Affine2 to_px = layer.WorldToPixel();
  const Vec2 p = to_px.Apply(tip);
  // The determinant scales areas, so its root scales lengths; fabs allows for a mirrored layer.
  const float px_per_unit = std::sqrt(std::fabs(to_px.Determinant()));
  const float r = cut_radius * px_per_unit, reach = range * px_per_unit;
  const int half = (int)std::ceil(r + reach) + 1;
  const int x0 = std::max(0, (int)std::floor(p.x) - half), x1 = std::min(mask->width - 1, (int)std::floor(p.x) + half);
  const int y0 = std::max(0, (int)std::floor(p.y) - half), y1 = std::min(mask->height - 1, (int)std::floor(p.y) + half);
  // Starting at the outer limit means that only a centre strictly nearer than r + reach sets
  // found.
  float best = (r + reach) * (r + reach);
  Vec2 nearest;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      if (mask->Alpha(x, y) < 128) continue;
      const float dx = (float)x + 0.5f - p.x, dy = (float)y + 0.5f - p.y, d2 = dx * dx + dy * dy;
      if (d2 < best) {
        best = d2;
        nearest = {(float)x + 0.5f, (float)y + 0.5f};
        out.found = true;
      }
    }
  if (!out.found) return out;
  const float clearance = std::sqrt(best) - r;
  // With r = 4, reach = 8 and a centre 10 away, clearance is 6 and level 0.25. A centre under the
  // cut gives a negative clearance, which clamps to 1.
  out.level = std::clamp(1 - clearance / reach, 0.f, 1.f);
  out.nearest = to_px.Inverse().Apply(nearest);
  return out;
}
