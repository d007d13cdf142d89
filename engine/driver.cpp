/*
 * Plays a text script against a scene tree: each line is split into words and checked, then
 * becomes queued pointer events, stepped frames or JSON on the output stream. Press, drag and
 * release only queue events; no frame runs until a later command asks for one, while tap runs its
 * own. Added commands, dump fields and the play point are shared by the whole process, so they
 * must be registered before a script that uses them is parsed. Finding a control and listing the
 * controls share one hit test, so both agree on what a finger could reach.
 */
#include "engine/driver.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/haptics.h"
#include "engine/log.h"
#include "engine/render2d.h"
#include "engine/renderer.h"
#include "engine/scene_tree.h"
#include "engine/strict_number.h"
#include "engine/ui.h"
#include "engine/ui_walk.h"
#include "engine/write_flush.h"

namespace engine {
namespace {
// `check` may be empty, and the arguments then go unchecked; `exec` is called without a test, so
// it must be set.
struct Extension {
  Driver::Check check;
  Driver::Exec exec;
};
// Built on first call, so commands can be added during static initialisation in whatever order
// that runs.
std::map<std::string, Extension>& Commands() {
  static std::map<std::string, Extension> m;
  return m;
}
std::vector<std::pair<std::string, std::function<nlohmann::json()>>>& DumpFields() {
  static std::vector<std::pair<std::string, std::function<nlohmann::json()>>> v;
  return v;
}
// A new Driver starts its pointer here. Moving the point later affects a bare `press`, but not the
// pointer of a Driver already made.
Vec2 g_play_point{kScreenWidth / 2.f, kScreenHeight / 2.f};

constexpr double kFrame = 1.0 / 60.0;

// Limits on what one line may ask for: a run stays bounded in time, and a
// pointer far off the screen means a typing slip, not a gesture.
constexpr int64_t kMaxFrames = 10'000'000;
// At 60 frames a second this is 5,184,000 frames, which stays under kMaxFrames and fits the int
// that RunFrames takes.
constexpr double kMaxSeconds = 86400;
constexpr float kMaxPixels = 100000;

double Round4(double v) { return std::round(v * 10000.0) / 10000.0; }

struct Builtin {
  int min_args, max_args;
  const char* usage;
};
const std::map<std::string, Builtin>& Builtins() {
  static const std::map<std::string, Builtin> b = {
      {"frames", {1, 1, "frames N"}},       {"seconds", {1, 1, "seconds S"}},
      {"press", {0, 2, "press [X Y]"}},     {"drag", {2, 2, "drag DX DY"}},
      {"release", {0, 0, "release"}},       {"tap", {1, 1, "tap PATH"}},
      {"controls", {0, 0, "controls"}},     {"dump", {0, 0, "dump"}},
      {"screenshot", {1, 1, "screenshot FILE.png"}},
  };
  return b;
}

// Returns an empty text both for good arguments and for a command that is not built in. The count
// is tested first because the range checks below index a[0]. `press` takes 0 to 2 arguments by the
// table, so a lone X has to be refused separately.
std::string CheckBuiltinArgs(const std::string& c, const std::vector<std::string>& a) {
  auto b = Builtins().find(c);
  if (b == Builtins().end()) return {};
  int n = (int)a.size();
  if (n < b->second.min_args || n > b->second.max_args || (c == "press" && n == 1))
    return std::string("usage: ") + b->second.usage;
  if (c == "frames" && !ParseWhole(a[0], 0, kMaxFrames))
    return "frames needs " + WholeRangeText(0, kMaxFrames) + ", got \"" + a[0] + "\"";
  if (c == "seconds" && !ParseReal(a[0], 0, kMaxSeconds))
    return "seconds needs " + RealRangeText(0, kMaxSeconds) + ", got \"" + a[0] + "\"";
  if (c == "drag" || c == "press")
    for (auto& v : a)
      if (!ParseFloat(v, -kMaxPixels, kMaxPixels))
        return c + " needs " + RealRangeText(-kMaxPixels, kMaxPixels) + " (screen pixels), got \"" + v + "\"";
  return {};
}
}  // namespace

// What screenshots draw with, freed from the user down to what it uses: the Renderer was built on
// the SDL renderer, which in turn draws into the surface.
struct Driver::Shot {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<Renderer> renderer;
  ~Shot() {
    renderer.reset();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
  }
};

// Adding a name again replaces the earlier command. For the name of a built-in, the built-in runs
// and this `exec` is not reached.
void Driver::AddCommand(const std::string& name, Check check, Exec exec) {
  Commands()[name] = {std::move(check), std::move(exec)};
}
// Replacing a field keeps its place, so Dump goes on calling the fields in the order they were
// first added.
void Driver::AddDumpField(const std::string& name, std::function<nlohmann::json()> value) {
  auto& f = DumpFields();
  for (auto& [n, fn] : f)
    if (n == name) {
      fn = std::move(value);
      return;
    }
  f.emplace_back(name, std::move(value));
}
void Driver::ClearExtensions() {
  Commands().clear();
  DumpFields().clear();
}
void Driver::SetPlayPoint(Vec2 p) { g_play_point = p; }
Vec2 Driver::PlayPoint() { return g_play_point; }

Driver::Driver(SceneTree& tree, std::ostream& out) : tree_(tree), out_(out), pointer_(g_play_point) {}
Driver::~Driver() = default;

// A blank or comment line succeeds with an empty command, which callers must skip. `error` should
// come in empty: an added command without a check leaves it untouched, and the result is read from
// it.
bool Driver::ParseLine(const std::string& raw, int number, ScriptLine& out, std::string& error) {
  out = {};
  out.number = number;
  if (!IsValidUtf8(raw)) {
    error = "the line is not valid UTF-8 text";
    return false;
  }
  std::string text = raw;
  // The cut is made at the first # wherever it stands, so "tap A/B # go" keeps "tap A/B ". No
  // argument can therefore hold a #, nor a space, since words are split on whitespace.
  if (auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
  std::istringstream words(text);
  std::string w;
  std::vector<std::string> parts;
  while (words >> w) parts.push_back(w);
  if (parts.empty()) return true;  // blank or comment
  out.command = parts[0];
  out.args.assign(parts.begin() + 1, parts.end());
  if (Builtins().count(out.command)) {
    error = CheckBuiltinArgs(out.command, out.args);
    return error.empty();
  }
  auto e = Commands().find(out.command);
  if (e == Commands().end()) {
    error = "unknown command \"" + out.command + "\"";
    return false;
  }
  if (e->second.check) error = e->second.check(out.args);
  return error.empty();
}

// With `check_first` the lines are parsed in one pass and run in a second. Otherwise each runs
// before the next is read, so a program can choose its next line from the last answer. Blank lines
// count in the reported line numbers.
int Driver::Run(std::istream& in, bool check_first) {
  std::vector<ScriptLine> lines;
  std::string text, error;
  int number = 0;
  auto fail = [&](int line) {
    Print({{"error", error}, {"line", line}});
    return 2;
  };
  if (check_first) {
    while (std::getline(in, text)) {
      ScriptLine l;
      if (!ParseLine(text, ++number, l, error)) return fail(number);
      if (!l.command.empty()) lines.push_back(std::move(l));
    }
    // Tested before each line because a frame step run by the previous one may have set stopped_.
    for (auto& l : lines)
      if (!stopped_) Execute(l);
    FlushWrites();  // the end of a script is the end of the game: what it saved is on disk
    return 0;
  }
  while (std::getline(in, text)) {
    ScriptLine l;
    if (!ParseLine(text, ++number, l, error)) return fail(number);
    if (!l.command.empty() && !stopped_) Execute(l);
  }
  FlushWrites();
  return 0;
}

// A line that fails here prints its error and is skipped; the lines after it still run.
void Driver::Execute(const ScriptLine& l) {
  const auto& a = l.args;
  const std::string& c = l.command;
  // Lines from a script were checked already; a line made in code is
  // checked the same way, so no command meets a bad number.
  std::string error = CheckBuiltinArgs(c, a);
  auto ext = Commands().find(c);
  if (error.empty() && ext != Commands().end() && ext->second.check) error = ext->second.check(a);
  if (!error.empty()) {
    Print({{"error", error}, {"line", l.number}});
    return;
  }
  // The fallback of 0 is not reached: the same text passed the same limits in CheckBuiltinArgs.
  auto pixels = [&](size_t i) { return ParseFloat(a[i], -kMaxPixels, kMaxPixels).value_or(0); };
  if (c == "frames") {
    RunFrames((int)ParseWhole(a[0], 0, kMaxFrames).value_or(0));
  } else if (c == "seconds") {
    // Rounds to the nearest frame: 1.5 seconds is 90 frames, and 0.008 (0.48 of a frame) is none.
    RunFrames((int)std::lround(ParseReal(a[0], 0, kMaxSeconds).value_or(0) * 60.0));
  } else if (c == "press") {
    Press(a.empty() ? g_play_point : Vec2{pixels(0), pixels(1)});
  } else if (c == "drag") {
    Drag({pixels(0), pixels(1)});
  } else if (c == "release") {
    Release();
  } else if (c == "tap") {
    std::string why;
    Vec2 centre;
    if (!FindPressable(a[0], &why, &centre)) {
      Print({{"tap", a[0]}, {"pressed", false}, {"why", why}});
      return;
    }
    // Down and Up are queued together ahead of a single frame. They bypass Press and Release, so
    // pointer_ and pointer_down_ keep what an earlier `press` left there.
    tree_.QueuePointer({PointerKind::Down, centre, {}});
    tree_.QueuePointer({PointerKind::Up, centre, {}});
    RunFrames(1);
  } else if (c == "controls") {
    Print({{"controls", Controls()}});
  } else if (c == "dump") {
    Print(Dump());
  } else if (c == "screenshot") {
    if (!Screenshot(a[0], &error)) Print({{"screenshot", a[0]}, {"error", error}});
  } else if (ext != Commands().end()) {
    ext->second.exec(*this, a);
  }
}

// The budget carries over between calls: with 5 left, a request for 10 runs 5 and later requests
// run none. A negative budget is never decremented, so it never reaches the 0 that stops the loop.
void Driver::RunFrames(int n) {
  for (int i = 0; i < n && !stopped_ && frame_budget_ != 0; ++i) {
    if (frame_budget_ > 0) --frame_budget_;
    if (!step_) {
      OutcomesAtFlushOnlyScope repeatable;
      tree_.RunFrame(kFrame);
    } else {
      stopped_ = !step_(kFrame);
    }
  }
}

// Bytes that are not UTF-8 (an echoed path, a log line) come out as U+FFFD.
void Driver::Print(const nlohmann::json& j) {
  // An indent of -1 keeps each object on one line, and the flush lets a waiting reader have it at
  // once.
  out_ << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n" << std::flush;
}

// A press while the pointer is down first queues an Up at the old position, so each Down is closed
// before the next.
void Driver::Press(Vec2 at) {
  if (pointer_down_) Release();
  pointer_ = at;
  pointer_down_ = true;
  tree_.QueuePointer({PointerKind::Down, at, {}});
}

// The position moves even with the pointer up, but only a held pointer queues a Move. After a
// press at 100 200, `drag 10 -5` queues a Move at 110 195 with that delta.
void Driver::Drag(Vec2 delta) {
  pointer_ += delta;
  if (pointer_down_) tree_.QueuePointer({PointerKind::Move, pointer_, delta});
}

void Driver::Release() {
  if (!pointer_down_) return;
  pointer_down_ = false;
  tree_.QueuePointer({PointerKind::Up, pointer_, {}});
}

namespace {
// Each shown button on a canvas with the part of it that can be seen, in draw order.
struct SeenButton {
  Button* button;
  Rect seen;
};
// Buttons whose seen part is empty stay in the list, so that Pressable can tell "masked off" from
// "not on screen".
std::vector<SeenButton> SeenButtons(SceneTree& tree) {
  std::vector<SeenButton> out;
  VisitUi(tree, [&](const UiStep& s) {
    if (auto* b = s.node.Get<Button>(); b && s.rect) out.push_back({b, SeenPart(s, s.rect->DrawnRect())});
  });
  return out;
}

// Whether a press in the middle of what can be seen of `b` reaches it.
Button* Pressable(SceneTree& tree, Button& b, const std::vector<SeenButton>& seen, std::string* why, Vec2* at) {
  auto say = [&](std::string s) {
    if (why) *why = std::move(s);
    return nullptr;
  };
  auto it = std::find_if(seen.begin(), seen.end(), [&](const SeenButton& s) { return s.button == &b; });
  if (it == seen.end()) return say("not on screen");
  if (it->seen.w <= 0 || it->seen.h <= 0) return say("masked off");
  // An overlay that is only about to cover the screen already counts, as does a paused tree.
  for (Overlay* o : tree.Overlays())
    if (o->Visible() || o->CoversSoon()) return say("covered by an advert");
  if (tree.paused) return say("covered by an advert");
  Vec2 centre{it->seen.x + it->seen.w / 2, it->seen.y + it->seen.h / 2};
  Node* top = nullptr;
  Node* hit = tree.HitTest(centre, &top);
  // The hit must be the button's own node. Otherwise the reason names the button that was hit, or
  // failing that the top node's path.
  if (hit != &b.node()) {
    std::string by = top ? top->Path() : "nothing";
    if (hit)
      if (auto* hb = hit->Get<Button>()) by = hb->ControlPath();
    return say("covered by " + by);
  }
  if (at) *at = centre;
  return &b;
}
}  // namespace

// Several buttons may share a path: the first active one wins, and without one the last match is
// reported as hidden. The cheap tests come before the walk that works out what can be seen.
Button* Driver::FindPressable(const std::string& path, std::string* why, Vec2* at) {
  Button* found = nullptr;
  for (Button* b : tree_.Root().GetInChildren<Button>(true))
    if (b->ControlPath() == path) {
      found = b;
      if (b->Active()) break;
    }
  auto say = [&](std::string s) {
    if (why) *why = std::move(s);
    return nullptr;
  };
  if (!found) return say("no such control");
  if (!found->Active()) return say("hidden");
  if (!found->interactable) return say("not interactable");
  return Pressable(tree_, *found, SeenButtons(tree_), why, at);
}

// The seen parts are worked out once and reused for each button, as nothing moves between the
// tests.
std::vector<std::string> Driver::Controls() {
  std::vector<std::string> out;
  const auto seen = SeenButtons(tree_);
  for (const SeenButton& s : seen)
    if (s.button->Active() && s.button->interactable && Pressable(tree_, *s.button, seen, nullptr, nullptr))
      out.push_back(s.button->ControlPath());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// No hit test is made here, so a covered button is still listed, unlike in Controls.
std::vector<std::string> ShownScreensAndControls(SceneTree& tree) {
  std::vector<std::string> out;
  for (ScreenTag* s : tree.Root().GetInChildren<ScreenTag>()) out.push_back(s->name);
  for (Button* b : tree.Root().GetInChildren<Button>()) out.push_back(b->ControlPath());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

nlohmann::json Driver::Dump() {
  FlushWrites();  // shows what the writes reported, as it would be without a writer thread
  nlohmann::json j;
  j["frame"] = tree_.time().frame;
  j["time"] = Round4(tree_.time().time);
  j["Shown"] = ShownScreensAndControls(tree_);
  for (auto& [name, fn] : DumpFields()) {
    // A field that throws a std::exception gives its message as its value, so the rest of the dump
    // still comes out.
    try {
      j[name] = fn();
    } catch (const std::exception& e) {
      j[name] = std::string("error: ") + e.what();
    }
  }
  j["Log"] = TakeLogLines();
  nlohmann::json sounds = nlohmann::json::array();
  for (auto& s : TakePlayedSounds()) sounds.push_back(s.muted ? s.name + " (muted)" : s.name);
  j["Sounds"] = sounds;
  // A running total from the counting service; it does not rise while another haptics service is
  // set.
  j["Haptics"] = DesktopHaptics().pulses;
  return j;
}

bool Driver::Screenshot(const std::string& file, std::string* error) {
  FlushWrites();
  // Made at the first screenshot and kept for later ones. If making it fails it is dropped, so the
  // next call tries again.
  if (!shot_) {
    shot_ = std::make_unique<Shot>();
    shot_->surface = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ABGR8888);
    if (shot_->surface) shot_->sdl = SDL_CreateSoftwareRenderer(shot_->surface);
    if (!shot_->sdl) {
      if (error) *error = std::string("no software renderer: ") + SDL_GetError();
      shot_.reset();
      return false;
    }
    shot_->renderer = std::make_unique<Renderer>(shot_->sdl);
  }
  shot_->renderer->DrawScene(tree_);
  SDL_RenderPresent(shot_->sdl);
  Image img(kScreenWidth, kScreenHeight);
  SDL_Surface* s = shot_->surface;
  SDL_LockSurface(s);
  for (int y = 0; y < kScreenHeight; ++y) {
    // SDL's rows run top-down and Image's bottom-up, so row 0 is read from the surface's last row.
    // Steps go by pitch, which may be wider than the pixels.
    const uint8_t* src = (const uint8_t*)s->pixels + (size_t)(kScreenHeight - 1 - y) * s->pitch;
    std::copy(src, src + kScreenWidth * 4, img.Pixel(0, y));
  }
  SDL_UnlockSurface(s);
  // Alpha is each fourth byte, from index 3; setting it to 255 keeps the PNG opaque whatever
  // blending left there.
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return SavePng(img, file, error);
}

}  // namespace engine
