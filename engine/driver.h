#pragma once
// The headless driver: runs the game from a script of one command per line,
// the way a player's inputs reach it, and prints JSON lines.
//
//   frames N | seconds S          advance the game (1/60 s per frame)
//   press [X Y] | drag DX DY | release
//                                 pointer; press defaults to the play point
//   tap PATH                      press and release a control, run one frame
//   controls | dump               print a JSON line
//   screenshot FILE.png           draw the current frame to a PNG
// Games add commands (AddCommand) and dump fields (AddDumpField).
#include <functional>
#include <iosfwd>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {

class SceneTree;
class Node;
class Button;

struct ScriptLine {
  int number = 0;
  std::string command;
  std::vector<std::string> args;
};

class Driver {
 public:
  // Returns an error text for bad arguments, or empty.
  using Check = std::function<std::string(const std::vector<std::string>&)>;
  using Exec = std::function<void(Driver&, const std::vector<std::string>&)>;
  static void AddCommand(const std::string& name, Check check, Exec exec);
  static void AddDumpField(const std::string& name, std::function<nlohmann::json()> value);
  static void ClearExtensions();  // tests
  // Where `press` without a point goes down (the middle of the play area).
  static void SetPlayPoint(Vec2 screen_point);
  static Vec2 PlayPoint();

  Driver(SceneTree& tree, std::ostream& out);
  ~Driver();

  // Runs a script. A file is checked whole before anything runs; standard
  // input stops at its first bad line. Returns the exit status (0, or 2
  // after a bad line).
  int Run(std::istream& in, bool check_first);
  // One line; false with `error` set when it is malformed.
  static bool ParseLine(const std::string& text, int number, ScriptLine& out, std::string& error);

  void RunFrames(int n);
  // At most `frames` more frames run from now on (RunFrames stops early);
  // negative: no bound. For fuzzing, where a script may ask for days.
  void SetFrameBudget(long long frames) { frame_budget_ = frames; }
  // The window runs each frame itself (drawn, paced); false there stops the script.
  void SetFrameStep(std::function<bool(double dt)> step) { step_ = std::move(step); }
  // In a window, frames are drawn and paced: a wait there runs frames, headless it need not.
  bool Windowed() const { return (bool)step_; }
  void Print(const nlohmann::json& j);
  void Press(Vec2 at);
  void Drag(Vec2 delta);
  void Release();
  nlohmann::json Dump();
  std::vector<std::string> Controls();
  // The control at PATH if it is shown and would take a press (`at`: where a
  // finger goes down on it, the middle of what can be seen of it); otherwise
  // null and why.
  Button* FindPressable(const std::string& path, std::string* why, Vec2* at = nullptr);
  bool Screenshot(const std::string& file, std::string* error);
  SceneTree& tree() { return tree_; }
  Vec2 pointer() const { return pointer_; }
  // Runs one parsed line (as if read from the script).
  void Execute(const ScriptLine& line);

 private:
  SceneTree& tree_;
  std::ostream& out_;
  Vec2 pointer_;
  bool pointer_down_ = false;
  long long frame_budget_ = -1;
  struct Shot;
  std::unique_ptr<Shot> shot_;
  std::function<bool(double)> step_;
  bool stopped_ = false;
};

// Nodes marked as screens appear by name in the dump's "Shown" list.
// (Revealed controls appear as "Screen/Field" by their paths.)
std::vector<std::string> ShownScreensAndControls(SceneTree& tree);

}  // namespace engine
