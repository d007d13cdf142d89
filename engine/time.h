#pragma once
// Frame clock. All times are seconds of game time.

namespace engine {

struct Time {
  static constexpr double kFixedStep = 0.02;  // seconds per fixed step
  double delta = 0;        // this frame's duration
  double fixed_delta = kFixedStep;
  double time = 0;         // game time at the start of this frame's work
  double fixed_time = 0;   // game time of the last fixed step
  long long frame = 0;     // frames run so far
};

// A frame's game time from the real time it took: a stall (a debugger, a
// hidden browser tab) does not fast-forward the game.
constexpr double FrameTimeFromReal(double real_seconds) {
  constexpr double kLongestFrame = 0.1;
  return real_seconds < kLongestFrame ? real_seconds : kLongestFrame;
}

// The clock of the running scene tree.
const Time& GameTime();

}  // namespace engine
