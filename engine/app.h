#pragma once
// Start-up shared by the window and the headless driver.
#include <functional>
#include <string>
#include <vector>

namespace engine {

class SceneTree;

struct AppOptions {
  bool headless = false;
  bool seeded = false;
  unsigned long long seed = 0;
  std::string script;        // empty: standard input (headless)
  std::string config;        // settings file; empty: "settings.json" beside the executable
  std::vector<std::string> overrides;  // key=value
  int quit_after_frames = -1;  // window: stop after N frames (smoke tests)
  std::string screenshot_at_exit;
  bool quit_after_script = false;  // window: close once the script has played
  bool echo_log = false;  // copy the debug log to stderr
};

// Parses the command line. Help and Bad come with the message to print
// (the usage; what is wrong).
enum class ParsedOptions { Run, Help, Bad };
ParsedOptions ParseAppOptions(int argc, char** argv, AppOptions& out, std::string& message);

struct GameHooks {
  // Builds the loaded scene in the tree (called once, after settings).
  std::function<void(SceneTree&)> build_scene;
  // Work the scene will need that reads no save (its pictures, its sounds):
  // the browser does it while its storage is read, instead of after.
  std::function<void()> warm_up;
  // Asked once the settings are read, before anything is built: a reason the
  // game must not start (printed after "dalgona: "), or empty.
  std::function<std::string()> refuse_start;
};

// Runs the game; returns the process exit status.
int RunApp(int argc, char** argv, const GameHooks& hooks);

}  // namespace engine
