#include "carving/kernels/outline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "carving/kernels/island_map.h"
#include "carving/kernels/run_forest.h"
#include "carving/kernels/solid.h"

namespace carving::kernels {

namespace {

enum Dir { kE, kN, kW, kS };
constexpr int kDx[4] = {1, 0, -1, 0};
constexpr int kDy[4] = {0, 1, 0, -1};

// Solidity inside the traced rectangle (outside it: empty), and a mark per
// pixel for bottom edges already traced.
struct Grid {
  const engine::Image* mask;
  engine::IntRect r;
  std::vector<uint64_t> traced;
  bool Solid(int x, int y) const {
    return x >= 0 && y >= 0 && x < r.Width() && y < r.Height() && IsSolid(mask->Alpha(r.x0 + x, r.y0 + y));
  }
  size_t Bit(int x, int y) const { return (size_t)y * r.Width() + x; }
  void MarkTraced(int x, int y) { traced[Bit(x, y) >> 6] |= uint64_t{1} << (Bit(x, y) & 63); }
  bool Traced(int x, int y) const { return traced[Bit(x, y) >> 6] >> (Bit(x, y) & 63) & 1; }
};

struct Corner {
  int x, y;
};

// Follows one ring from the bottom edge of pixel (x, y), solid on the left.
// At a vertex the pixels ahead decide: ahead-left empty turns left (which
// keeps corner-touching pixels apart), ahead-right empty goes straight,
// both solid turns right.
std::vector<Corner> FollowRing(Grid& g, int x, int y) {
  std::vector<Corner> corners;
  int vx = x, vy = y, dir = kE;
  for (;;) {
    if (dir == kE) g.MarkTraced(vx, vy);
    vx += kDx[dir];
    vy += kDy[dir];
    bool left, right;
    switch (dir) {
      case kE: left = g.Solid(vx, vy); right = g.Solid(vx, vy - 1); break;
      case kN: left = g.Solid(vx - 1, vy); right = g.Solid(vx, vy); break;
      case kW: left = g.Solid(vx - 1, vy - 1); right = g.Solid(vx - 1, vy); break;
      default: left = g.Solid(vx, vy - 1); right = g.Solid(vx - 1, vy - 1); break;
    }
    const int next = !left ? (dir + 1) % 4 : !right ? dir : (dir + 3) % 4;
    if (next != dir) corners.push_back({vx, vy});
    dir = next;
    if (vx == x && vy == y && dir == kE) return corners;
  }
}

engine::Ring CornerRing(const std::vector<Corner>& c, engine::Vec2 at) {
  engine::Ring ring;
  ring.reserve(c.size());
  for (const Corner& p : c) ring.push_back({p.x + at.x, p.y + at.y});
  return ring;
}

// The ring to simplify: corners between two edges of 2 pixels or more stay;
// every other corner is cut through the midpoints of its two pixel edges, as
// the marching-squares contour at alpha 128 would. Staircases then become
// straight lines, so simplifying them neither pushes the outline outward
// nor shaves long edges.
engine::Ring SmoothedRing(const std::vector<Corner>& c, engine::Vec2 at) {
  engine::Ring ring;
  ring.reserve(2 * c.size());
  auto push = [&](float x, float y) {
    const engine::Vec2 p{x + at.x, y + at.y};
    if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
  };
  for (size_t i = 0, n = c.size(); i < n; ++i) {
    const Corner& prev = c[(i + n - 1) % n];
    const Corner& here = c[i];
    const Corner& next = c[(i + 1) % n];
    const int in_x = (here.x > prev.x) - (here.x < prev.x), in_y = (here.y > prev.y) - (here.y < prev.y);
    const int out_x = (next.x > here.x) - (next.x < here.x), out_y = (next.y > here.y) - (next.y < here.y);
    const int in_len = std::abs(here.x - prev.x) + std::abs(here.y - prev.y);
    const int out_len = std::abs(next.x - here.x) + std::abs(next.y - here.y);
    if (in_len >= 2 && out_len >= 2) {
      push((float)here.x, (float)here.y);
    } else {
      push(here.x - 0.5f * in_x, here.y - 0.5f * in_y);
      push(here.x + 0.5f * out_x, here.y + 0.5f * out_y);
    }
  }
  if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  return ring;
}

long long TwiceArea(const std::vector<Corner>& c) {
  long long s = 0;
  for (size_t i = 0, n = c.size(); i < n; ++i) {
    const Corner& p = c[i];
    const Corner& q = c[(i + 1) % n];
    s += (long long)p.x * q.y - (long long)q.x * p.y;
  }
  return s;
}

double SegmentDistance(engine::Vec2 p, engine::Vec2 a, engine::Vec2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

double SignedArea(const engine::Ring& ring) {
  double s = 0;
  for (size_t i = 0, n = ring.size(); i < n; ++i) {
    const engine::Vec2 p = ring[i], q = ring[(i + 1) % n];
    s += (double)p.x * q.y - (double)q.x * p.y;
  }
  return s / 2;
}

engine::Ring SimplifyRing(const engine::Ring& ring, float tolerance) {
  const size_t n = ring.size();
  if (!(tolerance > 0) || n <= 3) return ring;
  // Split the ring at its first point and the point farthest from it, then
  // simplify both chains; index n stands for point 0 again.
  size_t far = 0;
  double best = -1;
  for (size_t i = 1; i < n; ++i) {
    const double dx = ring[i].x - ring[0].x, dy = ring[i].y - ring[0].y;
    if (dx * dx + dy * dy > best) {
      best = dx * dx + dy * dy;
      far = i;
    }
  }
  std::vector<char> keep(n + 1, 0);
  keep[0] = keep[far] = keep[n] = 1;
  std::vector<std::pair<size_t, size_t>> todo = {{0, far}, {far, n}};
  while (!todo.empty()) {
    auto [a, b] = todo.back();
    todo.pop_back();
    size_t worst = a;
    double worst_d = tolerance;
    for (size_t k = a + 1; k < b; ++k) {
      const double d = SegmentDistance(ring[k], ring[a], ring[b % n]);
      if (d > worst_d) {
        worst_d = d;
        worst = k;
      }
    }
    if (worst == a) continue;
    keep[worst] = 1;
    todo.push_back({a, worst});
    todo.push_back({worst, b});
  }
  engine::Ring out;
  for (size_t i = 0; i < n; ++i)
    if (keep[i]) out.push_back(ring[i]);
  return out.size() >= 3 ? out : ring;
}

std::vector<Outline> TraceOutlines(const engine::Image& mask, engine::IntRect rect, float tolerance) {
  const engine::IntRect r = rect.Clamped(mask.width, mask.height);
  std::vector<Outline> outlines;
  if (r.Empty()) return outlines;

  Grid g{&mask, r, std::vector<uint64_t>(((size_t)r.Width() * r.Height() + 63) / 64, 0)};
  const IslandMap islands = detail::MapOfRect(mask, r);  // which island each ring belongs to
  outlines.resize(islands.islands.size());

  // Every ring has a bottom edge: a solid pixel over an empty one. Walk each
  // run against the runs below it to visit just those pixels.
  const engine::Vec2 at{(float)r.x0, (float)r.y0};
  const std::vector<Run> none;
  for (int y = 0; y < r.Height(); ++y) {
    const std::vector<Run>& below = y > 0 ? islands.rows[(size_t)y - 1] : none;
    size_t b = 0;
    for (const Run& run : islands.rows[(size_t)y]) {
      for (int x = run.x0; x < run.x1; ++x) {
        while (b < below.size() && below[b].x1 <= x) ++b;
        if (b < below.size() && below[b].x0 <= x) {
          x = std::min<int>(below[b].x1, run.x1) - 1;  // covered from below
          continue;
        }
        if (g.Traced(x, y)) continue;
        const std::vector<Corner> corners = FollowRing(g, x, y);
        engine::Ring ring = tolerance > 0 ? SimplifyRing(SmoothedRing(corners, at), tolerance) : CornerRing(corners, at);
        Outline& o = outlines[(size_t)islands.number_of_id[run.id]];
        if (TwiceArea(corners) > 0) o.outer = std::move(ring);
        else o.holes.push_back(std::move(ring));
      }
    }
  }
  return outlines;
}

std::vector<Outline> TraceOutlines(const engine::Image& mask, float tolerance) {
  return TraceOutlines(mask, {0, 0, mask.width, mask.height}, tolerance);
}

}  // namespace carving::kernels
