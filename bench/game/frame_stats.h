#pragma once
// Frame times of one run and the figures read from them (milliseconds).
#include <string>
#include <vector>

namespace game_bench {

struct Frame {
  double ms = 0;
  long long number = 0;  // the game's frame count after it
  std::string what;      // what the run was doing
  // The game thread's own CPU time and its context switches since the last
  // frame ended: a slow frame with little CPU waited (voluntary: on a lock
  // or a result; involuntary: another thread had its core).
  double cpu_ms = 0;
  long waits = 0, preempted = 0;
};

struct FrameStats {
  double mean = 0, p99 = 0, p999 = 0, worst = 0;
  long long worst_at = 0;
  std::string worst_what;
  int over_8ms = 0, over_16ms = 0;
};

// Percentiles by nearest rank: p99 is the frame that 99% of frames do not exceed.
FrameStats Summarise(const std::vector<Frame>& frames);
double NearestRank(const std::vector<double>& sorted_ms, double fraction);

}  // namespace game_bench
