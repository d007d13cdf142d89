#include "content/outline_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "content/art.h"
#include "content/paint.h"

namespace content {
using engine::Vec2;
namespace {
// The raster the space checks look at: half the game's picture scale is
// fine enough to see a neck a few pixels wide.
constexpr float kCheckPixelsPerUnit = 55;
constexpr float kMinArea = 1.5f;
constexpr float kCrumbArea = 0.004f;  // world units squared, about 50 pixels of the picture  // world units squared; smaller is too fiddly to carve

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  const float d1 = Cross(b - a, c - a), d2 = Cross(b - a, d - a), d3 = Cross(d - c, a - c), d4 = Cross(d - c, b - c);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

std::string At(Vec2 p) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", p.x, p.y);
  return buf;
}

// Where two segments that are not neighbours cross, if any: a sweep over
// the segments in order of their left ends.
std::optional<Vec2> FirstCrossing(const Outline& o) {
  struct Span {
    float x0, x1;
    size_t i;
  };
  const size_t n = o.size();
  std::vector<Span> spans;
  spans.reserve(n);
  for (size_t i = 0; i < n; ++i) spans.push_back({std::min(o[i].x, o[(i + 1) % n].x), std::max(o[i].x, o[(i + 1) % n].x), i});
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
  std::vector<Span> active;
  for (const Span& s : spans) {
    size_t kept = 0;
    for (const Span& t : active)
      if (t.x1 >= s.x0) active[kept++] = t;
    active.resize(kept);
    const Vec2 a = o[s.i], b = o[(s.i + 1) % n];
    for (const Span& t : active) {
      if ((t.i + 1) % n == s.i || (s.i + 1) % n == t.i) continue;  // neighbours share a point
      if (SegmentsCross(a, b, o[t.i], o[(t.i + 1) % n])) return (a + b) * 0.5f;
    }
    active.push_back(s);
  }
  return std::nullopt;
}

float Area(const Outline& o) {
  float a = 0;
  for (size_t i = 0; i < o.size(); ++i) a += Cross(o[i], o[(i + 1) % o.size()]);
  return std::abs(a) / 2;
}

// Four-connected pieces of `mask`; the centre of each, largest first.
std::vector<std::pair<int, Vec2>> Pieces(const std::vector<uint8_t>& mask, int n) {
  std::vector<uint8_t> seen(mask.size(), 0);
  std::vector<std::pair<int, Vec2>> pieces;
  std::vector<int> stack;
  for (int start = 0; start < n * n; ++start) {
    if (!mask[start] || seen[start]) continue;
    int count = 0;
    Vec2 sum;
    stack.push_back(start);
    seen[start] = 1;
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      ++count;
      sum += Vec2{(float)(p % n), (float)(p / n)};
      const int x = p % n, y = p / n;
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (auto [qx, qy] : next) {
        if (qx < 0 || qy < 0 || qx >= n || qy >= n) continue;
        const int q = qy * n + qx;
        if (mask[q] && !seen[q]) seen[q] = 1, stack.push_back(q);
      }
    }
    pieces.push_back({count, sum / (float)count});
  }
  std::sort(pieces.begin(), pieces.end(), [](auto& a, auto& b) { return a.first > b.first; });
  return pieces;
}
}  // namespace

float DistanceToOutline(Vec2 p, const Outline& o) {
  float d = 1e18f;
  for (size_t i = 0; i < o.size(); ++i) d = std::min(d, SegmentDistanceSquared(p, o[i], o[(i + 1) % o.size()]));
  return std::sqrt(d);
}

std::string OutlineProblem(const Outline& o, float line, float margin, float candy_radius) {
  if (o.size() < 3) return "the outline has fewer than three points";
  for (Vec2 p : o)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return "the outline has a point that is not a number";
  if (auto p = FirstCrossing(o)) return "the outline crosses itself near " + At(*p);
  const float area = Area(o);
  if (area < kMinArea) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "the shape is too small to carve (area %.2f, at least %.2f)", area, kMinArea);
    return buf;
  }
  Vec2 far = o[0];
  for (Vec2 p : o)
    if (p.Length() > far.Length()) far = p;
  const float room = candy_radius - kRim - line / 2;
  if (far.Length() > room) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "the line reaches the candy's rim at %s: %.2f from the centre, at most %.2f", At(far).c_str(),
                  far.Length(), room);
    return buf;
  }
  // Room for the line and for the candy inside it: the inner layer must be
  // one piece, and the plain candy outside the line too (two stretches of
  // line closer than its width would shut a pocket of candy in).
  const float ppu = kCheckPixelsPerUnit;
  const int n = (int)std::ceil(candy_radius * 2 * ppu);
  const Vec2 c{n / 2.f, n / 2.f};
  Polygon px;
  for (Vec2 v : o) px.push_back(c + v * ppu);
  const LineField f = MeasureLine(px, n, std::max(margin, line / 2) * ppu + 2);
  std::vector<uint8_t> inner(f.dist.size()), outer(f.dist.size());
  const float disc = (candy_radius - kRim) * ppu;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const size_t k = (size_t)y * n + x;
      inner[k] = f.inside[k] && f.dist[k] > margin * ppu;
      outer[k] = !f.inside[k] && f.dist[k] > line / 2 * ppu && (Vec2{x + 0.5f, y + 0.5f} - c).Length() < disc;
    }
  auto world = [&](Vec2 pixel) { return (pixel + Vec2{0.5f, 0.5f} - c) / ppu; };
  // Crumbs at a tapering tip are cleared when the layer is painted.
  const int crumb = (int)std::ceil(kCrumbArea * ppu * ppu);
  auto pieces = [&](const std::vector<uint8_t>& mask) {
    auto all = Pieces(mask, n);
    std::erase_if(all, [&](auto& p) { return p.first <= crumb; });
    return all;
  };
  auto in_pieces = pieces(inner);
  if (in_pieces.empty()) return "the shape is too narrow for its margin: no candy is left inside the line";
  if (in_pieces.size() > 1)
    return "the shape is too narrow for its margin: the candy inside the line comes apart near " + At(world(in_pieces[1].second));
  auto out_pieces = pieces(outer);
  if (out_pieces.size() > 1)
    return "the line is wider than the space between its parts: it shuts in candy near " + At(world(out_pieces[1].second));
  return "";
}

}  // namespace content
