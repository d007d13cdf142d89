#include "carving/kernels/island_map.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "carving/kernels/run_forest.h"
#include "carving/kernels/solid.h"

namespace carving::kernels {

namespace {

using detail::RunForest;

// First index in [from, to) whose bit is `want`, or `to`.
int FindBit(const uint64_t* words, int from, int to, bool want) {
  while (from < to) {
    const int k = from >> 6;
    uint64_t w = want ? words[k] : ~words[k];
    w &= ~uint64_t{0} << (from & 63);
    if (w) return std::min(to, (k << 6) + std::countr_zero(w));
    from = (k + 1) << 6;
  }
  return to;
}

void SetBits(uint64_t* words, int from, int to) {
  for (int i = from; i < to;) {
    const int k = i >> 6, lo = i & 63, n = std::min(64 - lo, to - i);
    const uint64_t m = (n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1)) << lo;
    words[k] |= m;
    i += n;
  }
}

// Runs of solid pixels of every row of `rect`, relative to its corner; ids
// left at 0.
void ExtractRuns(const engine::Image& mask, engine::IntRect rect, IslandMap& map) {
  const int w = rect.Width(), h = rect.Height();
  map.width = w;
  map.height = h;
  map.rows.assign((size_t)h, {});
  std::vector<uint64_t> bits((size_t)(w + 63) / 64 + 1);
  for (int y = 0; y < h; ++y) {
    SolidBits(mask.Pixel(rect.x0, rect.y0 + y), w, bits.data());
    auto& row = map.rows[(size_t)y];
    for (int x = FindBit(bits.data(), 0, w, true); x < w;) {
      const int e = FindBit(bits.data(), x, w, false);
      row.push_back({(uint16_t)x, (uint16_t)e, 0});
      x = FindBit(bits.data(), e, w, true);
    }
  }
}

// Gives every run the number of its island, from a forest over the whole map.
// Numbers follow scan order because each root is its component's first run.
void RelabelAll(IslandMap& map, RunForest& f) {
  thread_local std::vector<uint32_t> label;
  label.resize((size_t)f.Nodes());
  map.islands.clear();
  map.solid = 0;
  int node = 0;
  for (int y = 0; y < map.height; ++y) {
    for (Run& run : map.rows[(size_t)y]) {
      const int root = f.Find(node);
      if (root == node) {
        label[(size_t)node] = (uint32_t)map.islands.size();
        map.islands.push_back({{run.x0, y, run.x1, y + 1}, 0, run.x0, label[(size_t)node]});
      } else {
        label[(size_t)node] = label[(size_t)root];
      }
      run.id = label[(size_t)node];
      Island& is = map.islands[run.id];
      is.bounds.Include({run.x0, y, run.x1, y + 1});
      is.pixels += run.x1 - run.x0;
      map.solid += run.x1 - run.x0;
      ++node;
    }
  }
  map.number_of_id.resize(map.islands.size());
  for (size_t i = 0; i < map.islands.size(); ++i) map.number_of_id[i] = (int32_t)i;
}

RunForest& Scratch() {
  thread_local RunForest f;
  return f;
}

engine::IntRect Whole(const IslandMap& map) { return {0, 0, map.width, map.height}; }

// Pixels of one island that a cut removed, per id.
struct Loss {
  uint32_t id;
  int pixels;
  engine::IntRect bounds;
};

// A solid run beside removed pixels: every piece an island may have broken
// into contains one, so joining all of an island's seeds proves it whole.
struct Seed {
  uint32_t id;
  int y, run;
};

// Bounds and first pixel of island `is`, from the rows its old bounds cover.
void RecomputeBounds(const IslandMap& map, Island& is) {
  engine::IntRect b;
  int first_x = 0;
  for (int y = is.bounds.y0; y < is.bounds.y1; ++y) {
    for (const Run& run : map.rows[(size_t)y]) {
      if (run.id != is.id) continue;
      if (b.Empty()) first_x = run.x0;
      b.Include({run.x0, y, run.x1, y + 1});
    }
  }
  is.bounds = b;
  is.first_x = first_x;
}

}  // namespace

void detail::LabelRuns(IslandMap& map) {
  RunForest& f = Scratch();
  detail::BuildRunForest(map, Whole(map), f);
  RelabelAll(map, f);
}

IslandMap detail::MapOfRect(const engine::Image& mask, engine::IntRect rect) {
  assert(rect.Width() <= 65535);
  IslandMap map;
  if (rect.Empty()) return map;
  ExtractRuns(mask, rect, map);
  LabelRuns(map);
  return map;
}

IslandMap BuildIslandMap(const engine::Image& mask) { return detail::MapOfRect(mask, {0, 0, mask.width, mask.height}); }

namespace {
// What the phases of an update share; kept per thread so an update does not
// allocate once warmed up.
struct UpdateScratch {
  std::vector<uint64_t> bits, covered;  // one row of r: solid now, covered by old runs
  std::vector<Run> fresh;               // a row's runs being rebuilt
  std::vector<Loss> losses;             // one per island that lost pixels
  std::vector<int32_t> loss_of_id;      // id -> index in losses, -1 when none
  std::vector<Run> removed;             // removed spans: x0, x1, id; their rows in `removed_y`
  std::vector<int> removed_y;
  std::vector<Seed> seeds;
};

UpdateScratch& TheUpdateScratch() {
  thread_local UpdateScratch s;
  return s;
}

// Records the removed span [p, q) of row y, which belonged to island `id`.
void NoteRemoved(UpdateScratch& s, uint32_t id, int y, int p, int q) {
  s.removed.push_back({(uint16_t)p, (uint16_t)q, id});
  s.removed_y.push_back(y);
  int32_t& slot = s.loss_of_id[id];
  if (slot < 0) {
    slot = (int32_t)s.losses.size();
    s.losses.push_back({id, 0, {}});
  }
  s.losses[(size_t)slot].pixels += q - p;
  s.losses[(size_t)slot].bounds.Include({p, y, q, y + 1});
}

// Rebuilds the runs of row y from [first, last), the old runs reaching into
// r, and the row's solid bits in s.bits: each old run keeps its id for the
// pieces of it that are still solid.
void RecutRow(std::vector<Run>& row, std::vector<Run>::iterator first, std::vector<Run>::iterator last, int y,
              engine::IntRect r, UpdateScratch& s) {
  s.fresh.assign(row.begin(), first);
  for (auto it = first; it != last; ++it) {
    const int a = it->x0, b = it->x1, lo = std::max(a, r.x0), hi = std::min(b, r.x1);
    int open0 = -1, open1 = -1;  // the run being grown
    auto emit = [&] {
      if (open0 >= 0) s.fresh.push_back({(uint16_t)open0, (uint16_t)open1, it->id});
    };
    auto add = [&](int p, int q) {
      if (open0 >= 0 && open1 == p) {
        open1 = q;
      } else {
        emit();
        open0 = p;
        open1 = q;
      }
    };
    if (a < lo) add(a, lo);
    for (int p = lo; p < hi;) {
      const int q = FindBit(s.bits.data(), p - r.x0, hi - r.x0, true) + r.x0;
      if (q > p) NoteRemoved(s, it->id, y, p, q);
      if (q >= hi) break;
      const int t = FindBit(s.bits.data(), q - r.x0, hi - r.x0, false) + r.x0;
      add(q, t);
      p = t;
    }
    if (hi < b) add(hi, b);
    emit();
  }
  s.fresh.insert(s.fresh.end(), last, row.end());
  row.assign(s.fresh.begin(), s.fresh.end());
}

// Phase 1: re-derives the runs inside r. Cuts only remove, so each new run
// lies in one old run and keeps its id. False when a solid pixel lies
// outside every old run: something was added, and only a rebuild is safe.
bool RecutRuns(IslandMap& map, const engine::Image& mask, engine::IntRect r, UpdateScratch& s) {
  if (s.loss_of_id.size() < map.number_of_id.size()) s.loss_of_id.resize(map.number_of_id.size(), -1);
  const size_t nwords = (size_t)(r.Width() + 63) / 64 + 1;
  s.bits.assign(nwords, 0);
  s.covered.assign(nwords, 0);
  s.losses.clear();
  s.removed.clear();
  s.removed_y.clear();
  bool added = false;
  for (int y = r.y0; y < r.y1 && !added; ++y) {
    auto& row = map.rows[(size_t)y];
    const auto first = std::partition_point(row.begin(), row.end(), [&](const Run& u) { return u.x1 <= r.x0; });
    const auto last = std::partition_point(first, row.end(), [&](const Run& u) { return u.x0 < r.x1; });
    SolidBits(mask.Pixel(r.x0, y), r.Width(), s.bits.data());
    std::fill(s.covered.begin(), s.covered.end(), 0);
    for (auto it = first; it != last; ++it)
      SetBits(s.covered.data(), std::max<int>(it->x0, r.x0) - r.x0, std::min<int>(it->x1, r.x1) - r.x0);
    bool lost = false;
    for (size_t k = 0; k < nwords; ++k) {
      added |= (s.bits[k] & ~s.covered[k]) != 0;
      lost |= (s.covered[k] & ~s.bits[k]) != 0;
    }
    if (lost && !added) RecutRow(row, first, last, y, r, s);
  }
  for (const Loss& l : s.losses) s.loss_of_id[l.id] = -1;
  return !added;
}

// Phase 2: the counts. True when an island vanished (numbering changes).
bool SubtractLosses(IslandMap& map, const std::vector<Loss>& losses, IslandUpdate& out) {
  bool vanished = false;
  for (const Loss& l : losses) {
    Island& is = map.islands[(size_t)map.number_of_id[l.id]];
    is.pixels -= l.pixels;
    map.solid -= l.pixels;
    out.removed += l.pixels;
    if (is.pixels == 0) vanished = true;
  }
  return vanished;
}

// Phase 3: the seeds of the islands still alive, sorted by island. True when
// some island has two or more, so its joins must be checked.
bool CollectSeeds(const IslandMap& map, UpdateScratch& s) {
  auto& seeds = s.seeds;
  seeds.clear();
  auto alive = [&](uint32_t id) { return map.islands[(size_t)map.number_of_id[id]].pixels > 0; };
  for (size_t i = 0; i < s.removed.size(); ++i) {
    const uint32_t id = s.removed[i].id;
    if (!alive(id)) continue;
    const int y = s.removed_y[i], a = s.removed[i].x0, b = s.removed[i].x1;
    const auto& row = map.rows[(size_t)y];
    auto k = std::partition_point(row.begin(), row.end(), [&](const Run& u) { return u.x1 < a; });
    if (k != row.end() && k->x1 == a) seeds.push_back({id, y, (int)(k - row.begin())});
    k = std::partition_point(row.begin(), row.end(), [&](const Run& u) { return u.x0 < b; });
    if (k != row.end() && k->x0 == b) seeds.push_back({id, y, (int)(k - row.begin())});
    for (int ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= map.height) continue;
      const auto& nrow = map.rows[(size_t)ny];
      for (auto j = std::partition_point(nrow.begin(), nrow.end(), [&](const Run& u) { return u.x1 <= a; });
           j != nrow.end() && j->x0 < b; ++j)
        seeds.push_back({id, ny, (int)(j - nrow.begin())});
    }
  }
  std::sort(seeds.begin(), seeds.end(), [](const Seed& p, const Seed& q) {
    return p.id != q.id ? p.id < q.id : p.y != q.y ? p.y < q.y : p.run < q.run;
  });
  seeds.erase(std::unique(seeds.begin(), seeds.end(),
                          [](const Seed& p, const Seed& q) { return p.id == q.id && p.y == q.y && p.run == q.run; }),
              seeds.end());
  for (size_t i = 1; i < seeds.size(); ++i)
    if (seeds[i].id == seeds[i - 1].id) return true;
  return false;
}

// Phase 4: are each island's seeds still joined? Looks in a window around r
// first and widens it; a join inside any window is a join in the mask, and
// the whole-mask window decides exactly. False when an island came apart:
// then every run has been relabelled.
bool SeedsStillJoined(IslandMap& map, engine::IntRect r, const std::vector<Seed>& seeds, IslandUpdate& out) {
  RunForest& f = Scratch();
  int margin = std::max({16, r.Width(), r.Height()});
  for (;;) {
    const engine::IntRect w =
        engine::IntRect{r.x0 - margin, r.y0 - margin, r.x1 + margin, r.y1 + margin}.Clamped(map.width, map.height);
    out.whole = w == Whole(map);
    detail::BuildRunForest(map, w, f);
    ++out.windows;
    bool joined = true;
    for (size_t i = 1; i < seeds.size() && joined; ++i) {
      if (seeds[i].id != seeds[i - 1].id) continue;
      joined = f.Find(f.Node(seeds[i].y, seeds[i].run)) == f.Find(f.Node(seeds[i - 1].y, seeds[i - 1].run));
    }
    if (joined) return true;
    if (out.whole) {
      RelabelAll(map, f);
      return false;
    }
    margin = margin > INT_MAX / 8 ? INT_MAX / 2 : margin * 4;
  }
}

// Phase 5: no island came apart. Shrinks the bounds the losses reached,
// drops vanished islands and renumbers if a first pixel moved.
void TidyIslands(IslandMap& map, const std::vector<Loss>& losses, bool renumber) {
  for (const Loss& l : losses) {
    Island& is = map.islands[(size_t)map.number_of_id[l.id]];
    if (is.pixels == 0) continue;
    const engine::IntRect& b = is.bounds;
    if (l.bounds.x0 == b.x0 || l.bounds.y0 == b.y0 || l.bounds.x1 == b.x1 || l.bounds.y1 == b.y1) {
      const int y0 = b.y0, fx = is.first_x;
      RecomputeBounds(map, is);
      renumber |= is.bounds.y0 != y0 || is.first_x != fx;
    }
  }
  if (!renumber) return;
  for (const Loss& l : losses)
    if (map.islands[(size_t)map.number_of_id[l.id]].pixels == 0) map.number_of_id[l.id] = -1;
  std::erase_if(map.islands, [](const Island& is) { return is.pixels == 0; });
  std::sort(map.islands.begin(), map.islands.end(), [](const Island& p, const Island& q) {
    return p.bounds.y0 != q.bounds.y0 ? p.bounds.y0 < q.bounds.y0 : p.first_x < q.first_x;
  });
  for (size_t i = 0; i < map.islands.size(); ++i) map.number_of_id[map.islands[i].id] = (int32_t)i;
}

IslandUpdate Update(IslandMap& map, const engine::Image& mask, engine::IntRect changed) {
  IslandUpdate out;
  const engine::IntRect r = changed.Clamped(map.width, map.height);
  if (mask.width == map.width && mask.height == map.height && r.Empty()) return out;
  UpdateScratch& s = TheUpdateScratch();
  if (mask.width != map.width || mask.height != map.height || !RecutRuns(map, mask, r, s)) {
    map = BuildIslandMap(mask);
    out.rebuilt = true;
    return out;
  }
  if (s.losses.empty()) return out;
  const bool vanished = SubtractLosses(map, s.losses, out);
  if (CollectSeeds(map, s) && !SeedsStillJoined(map, r, s.seeds, out)) {
    out.separated = true;
    return out;
  }
  TidyIslands(map, s.losses, vanished);
  return out;
}
}  // namespace

IslandUpdate UpdateIslandMap(IslandMap& map, const engine::Image& mask, engine::IntRect changed) {
  const IslandUpdate out = Update(map, mask, changed);
#ifndef NDEBUG
  if (std::string fault = ValidateIslandMap(map, mask); !fault.empty()) {
    std::fprintf(stderr, "UpdateIslandMap left a wrong map: %s\n", fault.c_str());
    std::abort();
  }
#endif
  return out;
}

std::string ValidateIslandMap(const IslandMap& map, const engine::Image& mask) {
  std::ostringstream why;
  if (map.width != mask.width || map.height != mask.height || (int)map.rows.size() != map.height) {
    why << "map is " << map.width << " x " << map.height << " with " << map.rows.size() << " rows, mask "
        << mask.width << " x " << mask.height;
    return why.str();
  }
  const IslandMap truth = BuildIslandMap(mask);
  if (map.islands.size() != truth.islands.size()) {
    why << map.islands.size() << " islands, a full search finds " << truth.islands.size();
    return why.str();
  }
  for (size_t i = 0; i < truth.islands.size(); ++i) {
    const Island& a = map.islands[i];
    const Island& b = truth.islands[i];
    if (a.bounds != b.bounds || a.pixels != b.pixels || a.first_x != b.first_x) {
      why << "island " << i << ": bounds " << a.bounds.x0 << "," << a.bounds.y0 << "," << a.bounds.x1 << ","
          << a.bounds.y1 << " pixels " << a.pixels << " first_x " << a.first_x << "; a full search: " << b.bounds.x0
          << "," << b.bounds.y0 << "," << b.bounds.x1 << "," << b.bounds.y1 << " pixels " << b.pixels << " first_x "
          << b.first_x;
      return why.str();
    }
    if (a.id >= map.number_of_id.size() || map.number_of_id[a.id] != (int32_t)i) {
      why << "the id table does not lead to island " << i;
      return why.str();
    }
  }
  if (map.solid != truth.solid) {
    why << "solid " << map.solid << ", a full search counts " << truth.solid;
    return why.str();
  }
  // Same runs, each naming the island the full search puts it in.
  for (int y = 0; y < map.height; ++y) {
    const auto& mine = map.rows[(size_t)y];
    const auto& real = truth.rows[(size_t)y];
    bool same = mine.size() == real.size();
    for (size_t k = 0; same && k < mine.size(); ++k) {
      const Run& u = mine[k];
      same = u.x0 == real[k].x0 && u.x1 == real[k].x1 && u.id < map.number_of_id.size() &&
             map.number_of_id[u.id] == (int32_t)real[k].id;
    }
    if (!same) {
      why << "row " << y << ": runs or their islands differ from a full search";
      return why.str();
    }
  }
  return "";
}

IslandMap PieceIslandMap(const IslandMap& map, const Island& island, engine::IntRect rect) {
  IslandMap piece;
  piece.width = rect.Width();
  piece.height = rect.Height();
  piece.rows.assign((size_t)std::max(0, piece.height), {});
  if (island.pixels <= 0) return piece;
  for (int y = island.bounds.y0; y < island.bounds.y1; ++y) {
    auto& out = piece.rows[(size_t)(y - rect.y0)];
    for (const Run& run : map.rows[(size_t)y])
      if (run.id == island.id) out.push_back({(uint16_t)(run.x0 - rect.x0), (uint16_t)(run.x1 - rect.x0), 0});
  }
  Island is = island;
  is.bounds = {island.bounds.x0 - rect.x0, island.bounds.y0 - rect.y0, island.bounds.x1 - rect.x0,
               island.bounds.y1 - rect.y0};
  is.first_x = island.first_x - rect.x0;
  is.id = 0;
  piece.islands = {is};
  piece.number_of_id = {0};
  piece.solid = island.pixels;
  return piece;
}

size_t IslandMapBytes(const IslandMap& map) {
  constexpr size_t kBlock = 16;  // allocator bookkeeping per heap block, roughly
  auto block = [](size_t bytes) { return bytes ? bytes + kBlock : 0; };
  size_t total = sizeof(IslandMap);
  total += block(map.rows.capacity() * sizeof(std::vector<Run>));
  for (const auto& row : map.rows) total += block(row.capacity() * sizeof(Run));
  total += block(map.islands.capacity() * sizeof(Island));
  total += block(map.number_of_id.capacity() * sizeof(int32_t));
  return total;
}

}  // namespace carving::kernels
