// The real game, headless, through every stage: each stage carved by the
// autoplay bot, the clear screen's NEXT, the special candy whenever it comes,
// a crack now and then, and the popups on the way closed. Every frame is
// timed; the figures are the frame times of the whole run. Start-up is timed
// on the executable, in a fresh process, up to its first frame, beside the
// same executable printing its usage (`--help`). The heap is set up as the
// game's own `main` does.
//
//   game_bench [benchmark flags]       e.g. --benchmark_filter=Run/tmpfs
//   DALGONA_BENCH_FRAMES=10 game_bench # also lists the 10 slowest frames
//
// Headless frames run about a hundred times faster than the game's 60 a
// second, so the seconds a player spends on a stage and its clear screen,
// in which the next stage's pictures are painted off the frame, pass in
// milliseconds here. The run therefore lets the painter finish before NEXT
// is tapped (untimed, as a player's clear screen shows for seconds) and
// reports how long it waited in all and at most (ahead_wait_*_ms).
//
// open_frame_ms and open_median_ms: the frames the clear card opens in (its
// save, and what it sets going beside for NEXT).
//
// next_frame_ms and next_median_ms are the worst and the median of the
// frames NEXT is tapped in: one frame holds the press, the next stage's load
// and that stage's first frame (its Start steps and Update). crack_frame_ms
// and crack_median_ms: the frames that stamp a crack, with the split at
// their end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "app/full_scene.h"
#include "app/game_scene.h"
#include "bench/game/frame_stats.h"
#include "carving/destructible_layer.h"
#include "content/layer_cache.h"
#include "content/stages.h"
#include "engine/driver.h"
#include "engine/heap.h"
#include "engine/random.h"
#include "engine/scene_tree.h"
#include "engine/settings.h"
#include "game/game_system.h"
#include "game/screen_api.h"

extern char** environ;

namespace {
using namespace game_bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMaxWaitFrames = 60 * 60;  // a minute of game time for any screen to come
constexpr int kCrackEvery = 10;          // stages 3, 13, 23, ... are cracked once first

bool IsCrackStage(int index) { return index % kCrackEvery == 3; }

// One whole run of the game over a fresh save folder.
class Run {
 public:
  explicit Run(const fs::path& save_dir) {
    fs::remove_all(save_dir);
    engine::ResetAllSettings();
    engine::ApplySettingOverride("save.dir=" + save_dir.string());
    engine::SeedRandom(1);
    GameSystem::PlayCount = 0;
    content::ClearLayerCache();  // each run paints its stages afresh
    tree_.SetFrameTimer([this](double s) { OnFrame(s); });
    BuildFullScene(tree_);
    driver_.emplace(tree_, sink_);
  }
  ~Run() { engine::ResetAllSettings(); }

  // Plays every stage; an empty result, or what went wrong.
  std::string PlayAll() {
    engine::Driver& d = *driver_;
    what_ = "first frame";
    d.RunFrames(1);
    const int stages = (int)content::Stages().stages.size();
    int cleared = 0;
    while (cleared < stages) {
      GameSystem* g = GameSystem::Instance();
      if (!g) return "the game is gone";
      const bool special = g->IsSpecial();
      const std::string stage = special ? "special candy" : "stage " + std::to_string(g->Index + 1);
      if (!special && IsCrackStage(g->Index) && cracked_ != g->Index) {
        cracked_ = g->Index;
        what_ = "crack, " + stage;
        watch_crack_ = true;
        Command("autoplay", {"stray"});
        watch_crack_ = false;
        if (auto err = TapWhenShown("FailPopup/RetryObj", "fail screen, " + stage); !err.empty()) return err;
        if (auto err = ClosePopups(); !err.empty()) return err;
        continue;
      }
      what_ = "autoplay, " + stage;
      Command("autoplay", {});
      if (auto err = TapWhenShown("ClearPopup/NextObj", "clear screen, " + stage, /*next=*/true); !err.empty())
        return err;
      if (!special) ++cleared;
      if (auto err = ClosePopups(); !err.empty()) return err;
    }
    return "";
  }

  const std::vector<Frame>& frames() const { return frames_; }
  // Each NEXT frame: the press, the next stage's load and its first frame.
  const std::vector<double>& NextFrames() const { return nexts_ms_; }
  // Each frame that stamps a crack and splits the candy at its end.
  const std::vector<double>& CrackFrames() const { return cracks_ms_; }
  // Each frame the clear card opens in.
  const std::vector<double>& OpenFrames() const { return opens_ms_; }
  int Cracks() const { return cracks_; }
  double AheadWaitTotal() const { return wait_total_; }
  double AheadWaitWorst() const { return wait_worst_; }

 private:
  void OnFrame(double seconds) {
    Frame f{seconds * 1000, tree_.time().frame, what_};
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    const double cpu = t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    f.cpu_ms = cpu - last_cpu_ms_;
    f.waits = u.ru_nvcsw - last_waits_;
    f.preempted = u.ru_nivcsw - last_preempted_;
    last_cpu_ms_ = cpu;
    last_waits_ = u.ru_nvcsw;
    last_preempted_ = u.ru_nivcsw;
    GameSystem* g = GameSystem::Instance();
    const bool alive = g && g->GetGameFlag();
    const ClearPopupApi* card = g ? g->ClearPopup.get() : nullptr;
    const bool card_shown = card && card->node().ActiveSelf();
    if (card_shown && !card_was_shown_) {
      f.what = "clear card opens, " + what_;
      opens_ms_.push_back(f.ms);
    }
    card_was_shown_ = card_shown;
    // The crack is stamped in the frame that ends the candy's life.
    if (watch_crack_ && was_alive_ && !alive && LayerSplitter::GameOverFlag) {
      f.what = "crack stamps, " + what_;
      cracks_ms_.push_back(f.ms);
      ++cracks_;
    }
    if (next_frame_) {
      nexts_ms_.push_back(f.ms);
      next_frame_ = false;
    }
    was_alive_ = alive;
    frames_.push_back(std::move(f));
  }

  void Command(const std::string& name, std::vector<std::string> args) { driver_->Execute({0, name, std::move(args)}); }

  std::string TapWhenShown(const std::string& control, const std::string& what, bool next = false) {
    what_ = what;
    for (int i = 0; i < kMaxWaitFrames; ++i) {
      if (driver_->FindPressable(control, nullptr)) {
        if (next) {
          const auto start = Clock::now();
          content::WaitForLayersAhead();
          const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
          wait_total_ += ms;
          wait_worst_ = std::max(wait_worst_, ms);
        }
        what_ = "tap " + control + ", " + what;
        next_frame_ = next;
        Command("tap", {control});
        return "";
      }
      driver_->RunFrames(1);
    }
    return control + " never came (" + what + ")";
  }

  // What may open after NEXT: a new needle, the gift plate, the chest room.
  std::string ClosePopups() {
    what_ = "popups";
    for (int i = 0; i < kMaxWaitFrames; ++i) {
      engine::Driver& d = *driver_;
      auto shown = [&](const char* c) { return d.FindPressable(c, nullptr) != nullptr; };
      if (shown("NewItemPopup/CloseBtn")) {
        Command("tap", {"NewItemPopup/CloseBtn"});
      } else if (shown("NewPlatePopup/LoseBtn")) {
        Command("tap", {"NewPlatePopup/LoseBtn"});
      } else if (shown("CHESTROOMPopup/NextBtn")) {
        Command("tap", {"CHESTROOMPopup/NextBtn"});
      } else if (shown("CHESTROOMPopup/Boxes/0") && chest_taps_ < 3) {
        Command("tap", {"CHESTROOMPopup/Boxes/" + std::to_string(chest_taps_++)});
      } else if (!AnyPopupShown()) {
        chest_taps_ = 0;
        return "";
      } else {
        d.RunFrames(1);
      }
    }
    return "a popup never closed";
  }

  bool AnyPopupShown() {
    for (const std::string& s : engine::ShownScreensAndControls(tree_))
      for (const char* p : {"NewItemPopup", "NewPlatePopup", "CHESTROOMPopup", "ClearPopup", "FailPopup"})
        if (s == p) return true;
    for (engine::Overlay* o : tree_.Overlays())
      if (o->Visible() || o->CoversSoon()) return true;
    return false;
  }

  engine::SceneTree tree_;
  std::ostringstream sink_;
  std::optional<engine::Driver> driver_;
  std::vector<Frame> frames_;
  std::string what_;
  bool was_alive_ = false, watch_crack_ = false, next_frame_ = false, card_was_shown_ = false;
  std::vector<double> nexts_ms_, cracks_ms_, opens_ms_;
  double last_cpu_ms_ = 0;
  long last_waits_ = 0, last_preempted_ = 0;
  double wait_total_ = 0, wait_worst_ = 0;
  int cracks_ = 0, cracked_ = -1, chest_taps_ = 0;
};

void ListSlowest(const std::vector<Frame>& frames) {
  const char* env = std::getenv("DALGONA_BENCH_FRAMES");
  int n = env ? std::atoi(env) : 0;
  if (n <= 0) return;
  std::vector<const Frame*> order;
  for (const Frame& f : frames) order.push_back(&f);
  n = std::min<int>(n, (int)order.size());
  std::partial_sort(order.begin(), order.begin() + n, order.end(),
                    [](const Frame* a, const Frame* b) { return a->ms > b->ms; });
  for (int i = 0; i < n; ++i)
    std::cerr << "  " << order[i]->ms << " ms (cpu " << order[i]->cpu_ms << ", waits " << order[i]->waits
              << ", preempted " << order[i]->preempted << ") at frame " << order[i]->number << ": "
              << order[i]->what << "\n";
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

void PlayEveryStage(benchmark::State& state, const fs::path& save_root) {
  if (save_root.empty() || !fs::is_directory(save_root)) {
    state.SkipWithError("no such folder for the save");
    return;
  }
  const fs::path save_dir = save_root / ("dalgona-game-bench-" + std::to_string(::getpid()));
  FrameStats s;
  std::vector<double> nexts, crack_frames, opens;
  double wait_total = 0, wait_worst = 0;
  size_t frames = 0;
  int cracks = 0;
  for (auto _ : state) {
    Run run(save_dir);
    if (std::string err = run.PlayAll(); !err.empty()) {
      state.SkipWithError(err.c_str());
      break;
    }
    s = Summarise(run.frames());
    nexts = run.NextFrames();
    crack_frames = run.CrackFrames();
    opens = run.OpenFrames();
    cracks = run.Cracks();
    wait_total = run.AheadWaitTotal();
    wait_worst = run.AheadWaitWorst();
    frames = run.frames().size();
    ListSlowest(run.frames());
  }
  fs::remove_all(save_dir);
  state.counters["mean_frame_ms"] = s.mean;
  state.counters["p99_frame_ms"] = s.p99;
  state.counters["p999_frame_ms"] = s.p999;
  state.counters["worst_frame_ms"] = s.worst;
  state.counters["worst_frame_at"] = (double)s.worst_at;
  state.counters["next_frame_ms"] = Worst(nexts);
  state.counters["next_median_ms"] = Median(nexts);
  state.counters["nexts"] = (double)nexts.size();
  state.counters["crack_frame_ms"] = Worst(crack_frames);
  state.counters["crack_median_ms"] = Median(crack_frames);
  state.counters["cracks"] = cracks;
  state.counters["open_frame_ms"] = Worst(opens);
  state.counters["open_median_ms"] = Median(opens);
  state.counters["opens"] = (double)opens.size();
  state.counters["ahead_wait_total_ms"] = wait_total;
  state.counters["ahead_wait_worst_ms"] = wait_worst;
  state.counters["frames"] = (double)frames;
  state.counters["over_8ms"] = s.over_8ms;
  state.counters["over_16ms"] = s.over_16ms;
  state.SetLabel("worst: " + s.worst_what);
}

// Runs the executable with `args` and times it from the start to its first
// output (a game prints after its first frame) or to its end. Milliseconds,
// or a negative value when it failed.
double Timed(std::vector<std::string> args, bool to_first_output) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  args.insert(args.begin(), DALGONA_EXE);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const auto t0 = Clock::now();
  int rc = posix_spawn(&pid, DALGONA_EXE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  double ms = -1;
  if (rc == 0) {
    auto since = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); };
    char c;
    if (read(out[0], &c, 1) == 1 && to_first_output) ms = since();
    char buf[4096];
    while (read(out[0], buf, sizeof buf) > 0) {
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!to_first_output) ms = since();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ms = -1;
  }
  close(out[0]);
  return ms;
}

// A fresh game headless, up to its first frame.
double StartToFirstFrame(const fs::path& save_dir) {
  fs::remove_all(save_dir);
  std::string script = (save_dir.parent_path() / (save_dir.filename().string() + ".txt")).string();
  {
    std::ofstream(script) << "frames 1\ncontrols\n";
  }
  const double ms = Timed({"--headless", "--seed", "1", "--save-dir", save_dir.string(), "--script", script}, true);
  fs::remove(script);
  fs::remove_all(save_dir);
  return ms;
}


// The start against the same executable printing its usage, taken in turns
// so that both see the same load.
void BM_Start(benchmark::State& state) {
  const fs::path save_dir = fs::temp_directory_path() / ("dalgona-start-bench-" + std::to_string(::getpid()));
  std::vector<double> starts, helps;
  for (auto _ : state) {
    const double help = Timed({"--help"}, false), start = StartToFirstFrame(save_dir);
    if (start < 0 || help < 0) {
      state.SkipWithError("the game did not start");
      return;
    }
    starts.push_back(start);
    helps.push_back(help);
  }
  state.counters["start_ms"] = Median(starts);
  state.counters["start_worst_ms"] = *std::max_element(starts.begin(), starts.end());
  state.counters["help_ms"] = Median(helps);
  state.counters["start_per_help"] = Median(starts) / Median(helps);
}

}  // namespace

// The save on this machine's disk, and on a memory file system, to tell the
// disk's share of the frame times apart.
BENCHMARK_CAPTURE(PlayEveryStage, disk, fs::path(BENCH_DISK_DIR))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlayEveryStage, tmpfs, fs::path("/dev/shm"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Start)->Iterations(15)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The game's own heap (one arena, big pictures mapped on their own): a
  // frame that frees or makes a picture costs here what it costs the game.
  engine::SetUpHeap();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

