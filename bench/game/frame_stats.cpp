/*
 * Boils a run's frames down to a few figures: one pass takes the sum, slow counts and worst frame,
 * then a sorted copy of the times yields the percentiles.
 */
#include "frame_stats.h"

#include <algorithm>
#include <cmath>

namespace game_bench {

double NearestRank(const std::vector<double>& sorted_ms, double fraction) {
  if (sorted_ms.empty()) return 0;
  // With 250 frames, 0.99 gives 247.5, so rank 248.
  size_t rank = (size_t)std::ceil(fraction * (double)sorted_ms.size());
  // Ranks start at 1; unclamped, a fraction of 0 would index before the first element.
  return sorted_ms[std::clamp<size_t>(rank, 1, sorted_ms.size()) - 1];
}

FrameStats Summarise(const std::vector<Frame>& frames) {
  FrameStats s;
  if (frames.empty()) return s;
  std::vector<double> ms;
  ms.reserve(frames.size());
  double sum = 0;
  const Frame* worst = &frames.front();
  for (const Frame& f : frames) {
    ms.push_back(f.ms);
    sum += f.ms;
    // Strict, so the earliest of equally slow frames is reported.
    if (f.ms > worst->ms) worst = &f;
    s.over_8ms += f.ms > 8;
    s.over_16ms += f.ms > 1000.0 / 60;
  }
  std::sort(ms.begin(), ms.end());
  s.mean = sum / (double)frames.size();
  s.p99 = NearestRank(ms, 0.99);
  s.p999 = NearestRank(ms, 0.999);
  s.worst = worst->ms;
  s.worst_at = worst->number;
  s.worst_what = worst->what;
  return s;
}

}  // namespace game_bench
