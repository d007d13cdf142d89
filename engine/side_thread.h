#pragma once
// Threads that work beside the frame (painters, side cuts, letting go, the
// save's writer) call this once, first thing. Woken while the frame runs,
// such a thread would otherwise take the frame's core at once on a busy
// machine (the scheduler favours a thread that slept), and the frame waits
// out its slice: 4 to 11 ms for a wake-up of a few microseconds. Marked, it
// waits for a core as any running thread does, with the same share of the
// CPU. Returns whether the mark took (false where there is no such mark).
namespace engine {

bool WorkBesideTheFrame();

}  // namespace engine
