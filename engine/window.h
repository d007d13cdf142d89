#pragma once
// The game in a real window: set-up, the player's input, frame pacing, sound
// and the screenshot at exit.
#include <functional>

#include "engine/renderer.h"

namespace engine {

class SceneTree;
struct AppOptions;

// Runs until the player quits (or --frames); returns the exit status.
int RunWindow(SceneTree& tree, const AppOptions& opt);

// One window frame as measured: real time since the previous frame began,
// the whole process's CPU time over it (the GL driver's threads included),
// and what the renderer drew.
struct WindowFrame {
  double interval_ms = 0;
  double cpu_ms = 0;
  // Of the frame's real time: the game's step, issuing its drawing, and the
  // present (where a software GL finishes drawing).
  double game_ms = 0, draw_ms = 0, present_ms = 0;
  DrawCounts drawn;
};
// Whether the window last opened draws with SDL's software renderer into
// its own surface (else through GL). For measurements.
bool WindowDrawsInSoftware();
// Called after each frame is presented (null: none). For measurements.
void SetWindowFrameObserver(std::function<void(const WindowFrame&)> observer);

}  // namespace engine
