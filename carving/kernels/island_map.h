#pragma once
// Islands of a layer mask, kept up to date across cuts.
//
// An island is a set of solid pixels connected through their four side
// neighbours (diagonal contact does not connect). Islands are numbered by
// their first pixel in scan order: rows from row 0 (the bottom) upward, each
// row left to right.
//
// The map stores the solid pixels as runs per row, each run carrying the id
// of its island. It is the persistent state of one layer: build it once from
// the mask, then after each batch of cuts call UpdateIslandMap with a
// rectangle covering every pixel whose solidity changed. The result always
// equals a full labeling of the mask (BuildIslandMap): ValidateIslandMap
// compares them, and Debug builds do so after every update.
//
// How an update stays exact while reading only the rectangle:
// - Cuts only remove, so every new run lies inside one old run and keeps its
//   id; counts drop by the pixels removed.
// - If an island came apart, each of its parts touches a removed pixel, so
//   each part holds a "seed": a remaining run beside a removed pixel. The
//   island is whole exactly when all its seeds are still joined.
// - Joins are tested by union-find over the runs inside a window around the
//   rectangle. A join inside a window is a join in the mask; when some seeds
//   are not joined the window widens (x4) up to the whole mask, where the
//   answer is final and a split relabels every run.
// - Bounds and first pixels are rescanned (from the runs) only for islands
//   whose bounds the removed pixels reached; numbering is re-sorted when a
//   first pixel moved or an island vanished.
//
// Limits: masks up to 65535 pixels wide. Memory: 8 bytes per run plus one
// small vector per row and one record per island (IslandMapBytes): a few
// hundredths of a byte per pixel for a candy layer, but up to 4 bytes per
// pixel for noise with a run every other pixel. Scratch space is per thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/math.h"

namespace carving::kernels {

struct Run {
  uint16_t x0 = 0, x1 = 0;  // solid pixels [x0, x1) of one row
  uint32_t id = 0;          // the island it belongs to
};

struct Island {
  engine::IntRect bounds;  // first column and row, one past the last column and row
  int pixels = 0;          // solid pixel count
  int first_x = 0;         // its first pixel in scan order is (first_x, bounds.y0)
  uint32_t id = 0;         // the id its runs carry; valid until the next update
  bool operator==(const Island&) const = default;
};

struct IslandMap {
  int width = 0, height = 0;
  std::vector<std::vector<Run>> rows;  // rows[y]: left to right, never touching
  std::vector<Island> islands;         // in number order
  std::vector<int32_t> number_of_id;   // id -> index in islands, -1 for unused ids
  int solid = 0;                       // solid pixels in the mask (sum of island pixels)
};

// Full search of the mask.
IslandMap BuildIslandMap(const engine::Image& mask);

// What an update found. `separated` and `rebuilt` mean every id was renewed.
struct IslandUpdate {
  int removed = 0;        // solid pixels that went non-solid inside the rectangle
  int windows = 0;        // connectivity windows tried (0: nothing to check)
  bool whole = false;     // the last window tried was the whole mask
  bool separated = false; // some island came apart
  bool rebuilt = false;   // pixels became solid: the map was rebuilt from the mask
};

// Brings the map up to date with `mask` after cuts. `changed` must cover every
// pixel whose solidity changed since the map was last built or updated (a
// layer's modified rectangle does). Pixels that turned solid are handled by a
// full rebuild, so any change inside `changed` is safe.
// Debug builds validate the result and abort with the difference.
IslandUpdate UpdateIslandMap(IslandMap& map, const engine::Image& mask, engine::IntRect changed);

// Checks `map` against a full search of `mask`: the same islands in the same
// order with the same bounds, counts and first pixels, an id table leading
// to them, and the same runs each naming its island. "" when it agrees,
// else the first difference.
std::string ValidateIslandMap(const IslandMap& map, const engine::Image& mask);

// The map of one island moved to a piece: the island's runs shifted so that
// `rect.x0, rect.y0` becomes the piece's pixel (0, 0). `rect` must contain
// the island's bounds.
IslandMap PieceIslandMap(const IslandMap& map, const Island& island, engine::IntRect rect);

// Heap and inline bytes the map holds (capacity, with a small per-allocation
// overhead), for memory budgets.
size_t IslandMapBytes(const IslandMap& map);

}  // namespace carving::kernels
