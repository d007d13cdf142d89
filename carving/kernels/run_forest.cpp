/*
 * Joins the runs of a map that meet inside a window, so that a caller can ask which of them
 * connect there. One pass finds each row's runs and numbers them as consecutive nodes in scan
 * order; a second unites overlapping nodes of neighbouring rows. The map is only read, and the
 * forest's vectors are refilled on every call.
 */
#include "carving/kernels/run_forest.h"

#include <algorithm>

namespace carving::kernels::detail {

void BuildRunForest(const IslandMap& map, engine::IntRect w, RunForest& f) {
  w = w.Clamped(map.width, map.height);
  f.window = w;
  const int nrows = std::max(0, w.Height());
  f.row_node.assign((size_t)nrows + 1, 0);
  f.row_run.assign((size_t)nrows, 0);
  // Runs reaching the window: x1 > w.x0 and x0 < w.x1.
  f.row_end.assign((size_t)nrows, 0);
  int total = 0;
  for (int r = 0; r < nrows; ++r) {
    const auto& runs = map.rows[(size_t)(w.y0 + r)];
    // Both binary searches rely on the runs being sorted and disjoint, so that x0 and x1 rise
    // together.
    auto first = std::partition_point(runs.begin(), runs.end(), [&](const Run& u) { return u.x1 <= w.x0; });
    auto last = std::partition_point(first, runs.end(), [&](const Run& u) { return u.x0 < w.x1; });
    f.row_run[(size_t)r] = (int)(first - runs.begin());
    f.row_end[(size_t)r] = (int)(last - runs.begin());
    f.row_node[(size_t)r] = total;
    total += (int)(last - first);
  }
  f.row_node[(size_t)nrows] = total;
  f.parent.resize((size_t)total);
  for (int i = 0; i < total; ++i) f.parent[(size_t)i] = i;

  // Clipping keeps overlap tests the same: two clipped runs overlap exactly
  // when the runs overlap inside the window's columns.
  for (int r = 1; r < nrows; ++r) {
    const auto& below = map.rows[(size_t)(w.y0 + r - 1)];
    const auto& here = map.rows[(size_t)(w.y0 + r)];
    int i = f.row_run[(size_t)r - 1], ie = f.row_end[(size_t)r - 1];
    int j = f.row_run[(size_t)r], je = f.row_end[(size_t)r];
    while (i < ie && j < je) {
      const int a0 = std::max<int>(below[(size_t)i].x0, w.x0), a1 = std::min<int>(below[(size_t)i].x1, w.x1);
      const int b0 = std::max<int>(here[(size_t)j].x0, w.x0), b1 = std::min<int>(here[(size_t)j].x1, w.x1);
      if (std::max(a0, b0) < std::min(a1, b1)) {
        int ra = f.Find(f.row_node[(size_t)r - 1] + i - f.row_run[(size_t)r - 1]);
        int rb = f.Find(f.row_node[(size_t)r] + j - f.row_run[(size_t)r]);
        if (ra != rb) {
          // The smaller root wins, so a component's root stays its first node in scan order.
          if (ra < rb) f.parent[(size_t)rb] = ra;
          else f.parent[(size_t)ra] = rb;
        }
      }
      // Drop the run that ends first, since the other may still meet its successor. Below [2,5)
      // and [7,9) against here [4,8): 4 < 5 joins, i advances, 7 < 8 joins, then j advances.
      if (a1 < b1) ++i;
      else ++j;
    }
  }
}

}  // namespace carving::kernels::detail
