#pragma once
// The game in a real window: set-up, the player's input, frame pacing, sound
// and the screenshot at exit.
namespace engine {

class SceneTree;
struct AppOptions;

// Runs until the player quits (or --frames); returns the exit status.
int RunWindow(SceneTree& tree, const AppOptions& opt);

}  // namespace engine
