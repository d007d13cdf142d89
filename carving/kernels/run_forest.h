#pragma once
// Union-find over the runs of an IslandMap seen through a window: each run
// clipped to the window is a node; nodes in neighbouring rows that overlap in
// x are joined. Internal to the island search.
#include <vector>

#include "carving/kernels/island_map.h"

namespace carving::kernels::detail {

struct RunForest {
  engine::IntRect window;
  std::vector<int> row_node;  // first node of each window row, plus one past the end
  std::vector<int> row_run;   // index in map.rows[y] of the first run reaching the window
  std::vector<int> row_end;   // and one past its last
  std::vector<int> parent;    // roots are each component's first node in scan order

  int Find(int i) {
    while (parent[i] != i) {
      parent[i] = parent[parent[i]];
      i = parent[i];
    }
    return i;
  }
  // Node of run `run` of row `y`; the run must reach into the window.
  int Node(int y, int run) const { return row_node[y - window.y0] + run - row_run[y - window.y0]; }
  int Nodes() const { return row_node.back(); }
};

// Rebuilds `forest` for `window` (clamped to the map).
void BuildRunForest(const IslandMap& map, engine::IntRect window, RunForest& forest);

// Labels a map whose rows are filled in: ids, islands, numbering, count.
void LabelRuns(IslandMap& map);

// The solid runs of `rect` of the mask as a labelled map of rect's size
// (rect's corner becomes pixel (0, 0)). `rect` must lie inside the mask.
IslandMap MapOfRect(const engine::Image& mask, engine::IntRect rect);

}  // namespace carving::kernels::detail
