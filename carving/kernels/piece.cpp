#include "carving/kernels/piece.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace carving::kernels {

namespace {

// The island's own runs, row by row over its bounds.
struct IslandRows {
  int y0 = 0;
  std::vector<Run> runs;
  std::vector<int> begin;  // per row, plus one past the end
  std::span<const Run> Row(int y) const {
    const int r = y - y0;
    if (r < 0 || r + 1 >= (int)begin.size()) return {};
    return {runs.data() + begin[(size_t)r], (size_t)(begin[(size_t)r + 1] - begin[(size_t)r])};
  }
};

IslandRows GatherRows(const IslandMap& map, const Island& island) {
  IslandRows rows;
  rows.y0 = island.bounds.y0;
  rows.begin.push_back(0);
  for (int y = island.bounds.y0; y < island.bounds.y1; ++y) {
    for (const Run& run : map.rows[(size_t)y])
      if (run.id == island.id) rows.runs.push_back(run);
    rows.begin.push_back((int)rows.runs.size());
  }
  return rows;
}

// In place: an Image's move is a copy (a moved picture would be a new one).
void Clear(engine::Image& img, int w, int h) {
  img.width = w;
  img.height = h;
  img.rgba.assign((size_t)w * h * 4, 0);
}

// Horizontal distance from x to the nearest run of a row, walking left to
// right: `at` only moves forward while x grows.
struct RowCursor {
  std::span<const Run> runs;
  size_t at = 0;
  int Distance(int x, int cap) {
    while (at < runs.size() && runs[at].x1 <= x) ++at;
    int d = cap;
    if (at < runs.size()) {
      if (runs[at].x0 <= x) return 0;
      d = std::min(d, runs[at].x0 - x);
    }
    if (at > 0) d = std::min(d, x - runs[at - 1].x1 + 1);
    return d;
  }
};

}  // namespace

engine::IntRect PieceRect(const Island& island, int width, int height, const PieceOptions& o) {
  if (o.feather < 1) return island.bounds;
  if (o.heal_threshold >= 0 && island.pixels >= o.heal_threshold) return {0, 0, width, height};
  const engine::IntRect& b = island.bounds;
  return engine::IntRect{b.x0 - o.feather, b.y0 - o.feather, b.x1 + o.feather, b.y1 + o.feather}.Clamped(width,
                                                                                                         height);
}

Piece MakePiece(const engine::Image& layer, const IslandMap& map, const Island& island, const PieceOptions& o) {
  Piece piece;
  piece.rect = PieceRect(island, layer.width, layer.height, o);
  Clear(piece.mask, piece.rect.Width(), piece.rect.Height());
  piece.solid = island.pixels;
  const IslandRows rows = GatherRows(map, island);
  const engine::IntRect& pr = piece.rect;
  auto out_px = [&](int x, int y) { return piece.mask.Pixel(x - pr.x0, y - pr.y0); };

  for (int y = island.bounds.y0; y < island.bounds.y1; ++y)
    for (const Run& run : rows.Row(y))
      std::memcpy(out_px(run.x0, y), layer.Pixel(run.x0, y), (size_t)(run.x1 - run.x0) * 4);
  if (o.feather < 1) return piece;

  // Softened edge: an exact Euclidean distance field, but only in the band
  // within f of the island, so the cost follows the island's outline.
  const int f = o.feather, cap = f + 1, limit = cap * cap;
  std::vector<uint8_t> ramp((size_t)limit, 0);
  for (int d2 = 1; d2 < limit; ++d2)
    ramp[(size_t)d2] = (uint8_t)std::clamp(std::lround(127.0 * (cap - std::sqrt((double)d2)) / f), 0L, 127L);

  std::vector<std::pair<int, int>> spans;
  std::vector<RowCursor> cursors((size_t)(2 * f + 1));
  const int y_lo = std::max(pr.y0, island.bounds.y0 - f), y_hi = std::min(pr.y1, island.bounds.y1 + f);
  for (int y = y_lo; y < y_hi; ++y) {
    // Pixels within f columns of a run in a row within f rows.
    spans.clear();
    for (int dy = -f; dy <= f; ++dy) {
      cursors[(size_t)(dy + f)] = {rows.Row(y + dy), 0};
      for (const Run& run : rows.Row(y + dy))
        spans.push_back({std::max(pr.x0, run.x0 - f), std::min(pr.x1, run.x1 + f)});
    }
    if (spans.empty()) continue;
    std::sort(spans.begin(), spans.end());
    RowCursor own{rows.Row(y), 0};
    int done = pr.x0;  // spans merge as we go: skip what was handled
    for (auto [s, e] : spans) {
      for (int x = std::max(s, done); x < e; ++x) {
        // Island pixels are already copied: jump over the row's own run.
        while (own.at < own.runs.size() && own.runs[own.at].x1 <= x) ++own.at;
        if (own.at < own.runs.size() && own.runs[own.at].x0 <= x) {
          x = own.runs[own.at].x1 - 1;
          continue;
        }
        // A clear pixel stays clear whatever its distance (most of a
        // crack's band: the cracks themselves and around the disc).
        const uint8_t* src = layer.Pixel(x, y);
        if (src[3] == 0) continue;
        int best = limit;
        for (int dy = -f; dy <= f && dy * dy < best; ++dy) {
          const int h = cursors[(size_t)(dy + f)].Distance(x, cap);
          best = std::min(best, dy * dy + h * h);
        }
        if (best >= limit) continue;
        const uint8_t a = std::min(src[3], ramp[(size_t)best]);
        if (a == 0) continue;
        uint8_t* dst = out_px(x, y);
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = a;
      }
      done = std::max(done, e);
    }
  }
  return piece;
}

std::vector<Piece> SplitIntoPieces(const engine::Image& layer, const IslandMap& map, const PieceOptions& o) {
  std::vector<Piece> pieces;
  pieces.reserve(map.islands.size());
  for (const Island& island : map.islands) pieces.push_back(MakePiece(layer, map, island, o));
  return pieces;
}

}  // namespace carving::kernels
