// The real game in a real window, played by a driver script for about a
// minute: the shop, carving, a crack and its fail card, clears and their
// cards, a new needle, the chest room. Each configuration runs in a fresh
// process pinned to its cores (the GL driver's threads with it), so a
// software renderer sees only those cores. Needs a display: run it under
// Xvfb, e.g.
//
//   xvfb-run -a build/release/bench/window/window_bench
//
// Per frame: the process's CPU time (every thread), the real time from one
// frame to the next (paced at 60 a second), and the draw calls and covered
// logical pixels counted at the renderer. DALGONA_WINDOW_FRAMES=FILE writes
// them for each frame (real ms, CPU ms, calls, screens covered, thousands of
// texels uploaded, then the real ms of the game's step, of issuing the
// drawing and of the present, and 1 for a frame not drawn because it was the
// one on screen), one a line,
// to find what the slow frames are.
//
// The window draws the way the game picks on this machine (the setting
// `window.drawing`, "auto": in software where the GL is a software one, as
// under Xvfb); DALGONA_WINDOW_DRAWING=gl or =software makes the child
// draw that way. `software` is 1 for a run that drew in software.
#include <benchmark/benchmark.h>
#include <SDL.h>
#include <SDL_ttf.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <string>
#include <vector>

#include "app/full_scene.h"
#include "app/game_scene.h"
#include "engine/app.h"
#include "engine/driver.h"
#include "engine/heap.h"
#include "engine/math.h"
#include "engine/random.h"
#include "engine/scene_tree.h"
#include "engine/settings.h"
#include "engine/window.h"
#include "engine/write_flush.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

// About a minute at 60 frames a second.
const char* kScript = R"(frames 30
mark shop
tap Hud/ShopBtn
seconds 1.5
mark plates
tap ChooseSkin_Needle/PlateTab
seconds 1
mark next-plates
tap ChooseSkin_Needle/Btns/0/Next
seconds 1
mark timers
tap ChooseSkin_Needle/TimerTab
seconds 1
mark shop-closed
tap ChooseSkin_Needle/CloseBtn
seconds 0.5
mark stage-2
stage 2
mark carve-across
autoplay stray
mark after-crack
seconds 4
mark retry
tap FailPopup/RetryObj
seconds 1
mark stage-1
stage 1
mark carve
autoplay
mark cleared
seconds 5
mark next
tap ClearPopup/NextObj
seconds 2
mark stage-4
stage 4
mark carve
autoplay
mark cleared
seconds 5
mark next
tap ClearPopup/NextObj
seconds 7
mark new-needle-closed
tap NewItemPopup/CloseBtn
seconds 1
mark stage-7
stage 7
mark carve
autoplay
mark cleared
seconds 5
mark next
tap ClearPopup/NextObj
seconds 7
mark box-0
tap CHESTROOMPopup/Boxes/0
seconds 0.5
mark box-4
tap CHESTROOMPopup/Boxes/4
seconds 0.5
mark box-8
tap CHESTROOMPopup/Boxes/8
seconds 2.5
mark chest-room-next
tap CHESTROOMPopup/NextBtn
seconds 2
)";

constexpr double kScreenPx = (double)engine::kScreenWidth * engine::kScreenHeight;
constexpr double kSlowMs = 25;

struct Result {
  double frames = 0, cpu_ms_mean = 0, cpu_ms_p50 = 0, cpu_ms_p99 = 0, slowest_ms = 0, slow_frames = 0;
  double fps = 0, calls_mean = 0, calls_max = 0, screens_mean = 0, screens_max = 0, rss_mb = 0, rss_end_mb = 0;
  double upload_kpx = 0, upload_kpx_max = 0;  // texels sent to the GPU a frame
  double kept_frames = 0;  // frames not drawn: the same as the one on screen
  double software = 0;     // drawn with SDL's software renderer into the window's surface
};
// Each figure's counter name: the child writes them in this order, the
// parent reads them back and shows them so.
struct Figure {
  const char* counter;
  double Result::*field;
};
constexpr Figure kFigures[] = {
    {"frames", &Result::frames},          {"cpu_ms_frame", &Result::cpu_ms_mean}, {"cpu_ms_p50", &Result::cpu_ms_p50},
    {"cpu_ms_p99", &Result::cpu_ms_p99},  {"slowest_ms", &Result::slowest_ms},   {"over_25ms", &Result::slow_frames},
    {"fps", &Result::fps},                {"calls_frame", &Result::calls_mean},   {"calls_max", &Result::calls_max},
    {"screens_frame", &Result::screens_mean}, {"screens_max", &Result::screens_max}, {"rss_mb", &Result::rss_mb},
    {"rss_end_mb", &Result::rss_end_mb},
    {"upload_kpx_frame", &Result::upload_kpx}, {"upload_kpx_max", &Result::upload_kpx_max},
    {"kept_frames", &Result::kept_frames}, {"software", &Result::software},
};

// What the process holds in memory now (VmRSS), MB; 0 when unknown.
double ResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
  return 0;
}

double Rank(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, (size_t)(q * (double)v.size()))];
}

// The child: pinned to its first `cores` cores (0: all), plays the script
// in a window and writes its figures to `out`.
int Play(int cores, const std::string& out) {
  if (cores > 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < cores; ++i) CPU_SET(i, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) return 3;
  }
  if (SDL_Init(0) != 0 || TTF_Init() != 0) return 4;
  const fs::path save = fs::temp_directory_path() / ("dalgona-window-bench-" + std::to_string(::getpid()));
  fs::remove_all(save);
  const fs::path script = save.string() + ".txt";
  std::ofstream(script) << kScript;
  engine::ApplySettingOverride("save.dir=" + save.string());
  if (const char* way = std::getenv("DALGONA_WINDOW_DRAWING"))
    if (!engine::ApplySettingOverride(std::string("window.drawing=") + way).empty()) return 7;
  engine::SeedRandom(1);
  std::vector<engine::WindowFrame> frames;
  frames.reserve(6000);
  // The script's marks: the frame each begins at, and its name.
  std::vector<std::pair<size_t, std::string>> marks;
  engine::Driver::AddCommand(
      "mark", [](const std::vector<std::string>& a) { return a.size() == 1 ? "" : "usage: mark NAME"; },
      [&](engine::Driver&, const std::vector<std::string>& a) { marks.push_back({frames.size() + 1, a[0]}); });
  engine::SetWindowFrameObserver([&frames](const engine::WindowFrame& f) { frames.push_back(f); });
  engine::AppOptions opt;
  opt.script = script.string();
  opt.quit_after_script = true;
  int status = 0;
  double wall = 0, rss_end = 0;
  {
    engine::SceneTree tree;
    BuildFullScene(tree);
    status = engine::RunWindow(tree, opt);
    engine::FlushWrites();
    rss_end = ResidentMb();  // the minute's end, its scene still up
  }
  engine::SetWindowFrameObserver(nullptr);
  TTF_Quit();
  SDL_Quit();
  fs::remove_all(save);
  fs::remove(script);
  if (status != 0 || frames.empty()) return 5;
  if (const char* each = std::getenv("DALGONA_WINDOW_FRAMES")) {
    std::ofstream f(each);
    size_t next_mark = 0;
    std::string mark = "start";
    for (size_t i = 0; i < frames.size(); ++i) {
      const engine::WindowFrame& fr = frames[i];
      while (next_mark < marks.size() && marks[next_mark].first <= i) mark = marks[next_mark++].second;
      f << i << ' ' << mark << ' ' << fr.interval_ms << ' ' << fr.cpu_ms << ' ' << fr.drawn.calls << ' ' << fr.drawn.covered_px / kScreenPx << ' '
        << fr.drawn.uploaded_px / 1000 << ' ' << fr.game_ms << ' ' << fr.draw_ms << ' ' << fr.present_ms << ' '
        << fr.drawn.kept << '\n';
    }
  }
  Result r;
  std::vector<double> cpu;
  for (auto& f : frames) {
    cpu.push_back(f.cpu_ms);
    wall += f.interval_ms;
    r.slowest_ms = std::max(r.slowest_ms, f.interval_ms);
    r.slow_frames += f.interval_ms > kSlowMs;
    r.calls_mean += f.drawn.calls;
    r.calls_max = std::max(r.calls_max, (double)f.drawn.calls);
    r.screens_mean += f.drawn.covered_px / kScreenPx;
    r.screens_max = std::max(r.screens_max, f.drawn.covered_px / kScreenPx);
    r.cpu_ms_mean += f.cpu_ms;
    r.upload_kpx += f.drawn.uploaded_px / 1000;
    r.upload_kpx_max = std::max(r.upload_kpx_max, f.drawn.uploaded_px / 1000);
    r.kept_frames += f.drawn.kept;
  }
  r.frames = (double)frames.size();
  r.cpu_ms_mean /= r.frames;
  r.calls_mean /= r.frames;
  r.screens_mean /= r.frames;
  r.upload_kpx /= r.frames;
  r.cpu_ms_p50 = Rank(cpu, 0.5);
  r.cpu_ms_p99 = Rank(cpu, 0.99);
  r.fps = r.frames / (wall / 1000);
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  r.rss_mb = (double)ru.ru_maxrss / 1024;
  r.rss_end_mb = rss_end;
  r.software = engine::WindowDrawsInSoftware();
  std::ofstream o(out);
  for (const Figure& f : kFigures) o << r.*f.field << ' ';
  o << '\n';
  return o ? 0 : 6;
}

std::string g_self;

// Runs the child; false with the reason.
bool RunChild(int cores, Result& r, std::string& why) {
  const std::string out = (fs::temp_directory_path() / ("dalgona-window-bench-" + std::to_string(::getpid()) +
                                                         "-" + std::to_string(cores) + ".out"))
                              .string();
  std::vector<std::string> args = {g_self, "--play", std::to_string(cores), out};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, g_self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    why = "cannot start the game window";
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(out);
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  for (const Figure& f : kFigures) ok = ok && (in >> r.*f.field);
  fs::remove(out);
  if (!ok) why = "the window run failed (status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                 "; is there a display?)";
  return ok;
}

void BM_Window(benchmark::State& state) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    state.SkipWithError("no display: run it under xvfb-run -a");
    return;
  }
  const int cores = (int)state.range(0);
  if (cores > 0 && (int)std::thread::hardware_concurrency() < cores) {
    state.SkipWithError("not that many cores here");
    return;
  }
  Result r;
  for (auto _ : state) {
    std::string why;
    if (!RunChild(cores, r, why)) {
      state.SkipWithError(why.c_str());
      return;
    }
  }
  for (const Figure& f : kFigures) state.counters[f.counter] = r.*f.field;
  state.SetLabel(cores > 0 ? std::to_string(cores) + " cores" : "all cores");
}
}  // namespace

// 0: every core; then pinned to two and to one.
BENCHMARK(BM_Window)->Arg(0)->Arg(2)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  g_self = fs::canonical("/proc/self/exe").string();
  if (argc == 4 && std::strcmp(argv[1], "--play") == 0) {
    engine::SetUpHeap();  // as the game's own main does: its memory is what is measured
    return Play(std::atoi(argv[2]), argv[3]);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
