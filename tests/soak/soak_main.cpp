// A long unattended session in one process: every stage and the special
// candy by autoplay, then rounds of a seeded monkey that taps random shown
// controls and drags at random. It fails when the game is stuck (no play, no
// screen and no advert for several seconds), when a stage the bot plays is
// not cleared, or when the save on disk does not load as the record in
// memory. Built with the sanitizers, any report ends the run; with --memory
// it reports the heap at the start and the end and fails on growth.
//
//   dalgona_soak [--seed N] [--rounds N] [--frames N] [--memory MB] [--save-dir DIR]
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ads/ad_settings.h"
#include "app/full_scene.h"
#include "app/game_scene.h"
#include "data/data_manager.h"
#include "data/data_save_load.h"
#include "data/file_io.h"
#include "engine/driver.h"
#include "engine/random.h"
#include "engine/scene_tree.h"
#include "engine/settings.h"
#include "engine/strict_number.h"
#include "engine/ui.h"
#include "engine/write_flush.h"
#include "game/game_system.h"

namespace {

struct Options {
  uint64_t seed = 1;
  int rounds = 3;
  int frames = 3000;        // monkey frames per round
  long long memory_mb = -1;  // allowed heap growth; negative: not measured
  std::string save_dir;      // empty: a fresh folder, removed at the end
};

// No play, no screen and no advert for this long is a stuck game.
constexpr int kStuckFrames = 6 * 60;
// The bot's clear screen shows its way on within this.
constexpr int kWaitFrames = 12 * 60;

[[noreturn]] void Fail(const std::string& why) {
  std::cerr << "soak: FAIL: " << why << "\n";
  std::exit(1);
}

size_t HeapInUse() { return mallinfo2().uordblks; }
long long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class Soak {
 public:
  Soak(engine::SceneTree& tree, const Options& o) : tree_(tree), driver_(tree, out_), rng_(o.seed) {
    // Every frame passes the watchdog.
    driver_.SetFrameStep([this](double dt) {
      tree_.RunFrame(dt);
      return Watch();
    });
  }

  void Run(const std::string& line) {
    engine::ScriptLine l;
    std::string error;
    if (!engine::Driver::ParseLine(line, 0, l, error)) Fail("bad soak line \"" + line + "\": " + error);
    driver_.Execute(l);
    if (stuck_) Fail("stuck after \"" + line + "\": " + State());
  }
  void Frames(int n) { Run("frames " + std::to_string(n)); }

  GameSystem& Game() {
    GameSystem* g = GameSystem::Instance();
    if (!g) Fail("no game controller");
    return *g;
  }

  // Taps the first pressable of `paths`; false when none is.
  bool TapFirst(const std::vector<std::string>& paths) {
    for (auto& p : paths)
      if (driver_.FindPressable(p, nullptr)) {
        Run("tap " + p);
        return true;
      }
    return false;
  }

  // Goes on through whatever screens a clear opens until play is live again
  // with no advert in the way.
  void MoveOn() {
    static const std::vector<std::string> onward = {"NewItemPopup/CloseBtn", "NewPlatePopup/LoseBtn",
                                                    "CHESTROOMPopup/NextBtn", "ClearPopup/NextObj",
                                                    "FailPopup/RetryObj"};
    std::vector<std::string> boxes;  // three chest-room boxes, one key each
    for (int b = 2; b >= 0; --b) boxes.push_back("CHESTROOMPopup/Boxes/" + std::to_string(b));
    for (int waited = 0; !Game().GetGameFlag() || !Screens().empty() || Advert(); waited += 10) {
      if (waited > kWaitFrames * 3) Fail("the screens after a stage did not lead back to play: " + State());
      if (Advert() || TapFirst(onward)) {
        Frames(10);
        continue;
      }
      if (!boxes.empty() && driver_.FindPressable(boxes.back(), nullptr)) {
        Run("tap " + boxes.back());
        boxes.pop_back();
      }
      Frames(10);
    }
  }

  // Plays `stage` ("special" or an index) by autoplay; it must be cleared.
  void PlayStage(const std::string& stage) {
    Run("stage " + stage);
    MoveOn();
    Run("autoplay");
    for (int waited = 0;; waited += 10) {
      auto shown = Screens();
      if (std::find(shown.begin(), shown.end(), "ClearPopup") != shown.end()) break;
      if (std::find(shown.begin(), shown.end(), "FailPopup") != shown.end() || waited > kWaitFrames)
        Fail("the bot did not clear stage " + stage + ": " + State());
      Frames(10);
    }
    ++cleared_;
    MoveOn();
  }

  // Random taps on shown controls and random drags, `frames` frames long.
  void Monkey(int frames) {
    std::uniform_int_distribution<int> action(0, 9), hold(1, 30);
    std::uniform_real_distribution<float> x(0, engine::kScreenWidth), y(0, engine::kScreenHeight), d(-80, 80);
    const long long end = tree_.time().frame + frames;
    while (tree_.time().frame < end) {
      int a = action(rng_);
      if (a < 4) {
        std::vector<std::string> shown = driver_.Controls();
        if (!shown.empty()) {
          const std::string& path = shown[std::uniform_int_distribution<size_t>(0, shown.size() - 1)(rng_)];
          Run("tap " + path);
          ++taps_;
          tapped_.insert(path);
          continue;
        }
      }
      if (a < 8) {  // a stroke: down somewhere, a few moves, up
        Run("press " + Num(x(rng_)) + " " + Num(y(rng_)));
        for (int i = hold(rng_) / 5; i >= 0; --i) {
          Run("drag " + Num(d(rng_)) + " " + Num(d(rng_)));
          Frames(hold(rng_) / 3 + 1);
        }
        Run("release");
        ++strokes_;
      }
      Frames(hold(rng_));
    }
    Run("release");
  }

  // The file on disk loads and holds what the game holds.
  void CheckSave() {
    engine::FlushWrites();  // saves reach the disk from a background writer
    if (DataManager::SaveFailing()) Fail("the game reports its saves failing");
    PlayerData on_disk;
    const std::string path = DataSaveLoad::GetDataPath("PlayerData");
    try {
      if (!Quorv_FileIO::Func::LoadFiled(path, on_disk)) Fail("no save on disk at " + path);
    } catch (const std::exception& e) {
      Fail(std::string("the save on disk does not load: ") + e.what());
    }
    if (!(on_disk == Game().Data))
      Fail("the save on disk differs from the record in memory:\n  disk:   " +
           Quorv_FileIO::Func::ToJson(on_disk).dump() + "\n  memory: " + Quorv_FileIO::Func::ToJson(Game().Data).dump());
  }

  int cleared() const { return cleared_; }
  // What the monkey did so far.
  std::string MonkeyStats() const {
    return std::to_string(taps_) + " taps on " + std::to_string(tapped_.size()) + " different controls, " +
           std::to_string(strokes_) + " strokes";
  }
  long long frame() const { return tree_.time().frame; }

 private:
  static std::string Num(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
  }

  // Result and reward screens (and menus) on show; the bonus offer is left
  // out, as it only ever leads back to where it was opened.
  std::vector<std::string> Screens() {
    std::vector<std::string> out;
    for (engine::ScreenTag* s : tree_.Root().GetInChildren<engine::ScreenTag>())
      if (s->name != "BonusPopup") out.push_back(s->name);
    return out;
  }

  // A full-screen advert shows or is about to.
  bool Advert() {
    bool advert = tree_.paused;
    for (engine::Overlay* o : tree_.Overlays()) advert = advert || o->Visible() || o->CoversSoon();
    return advert;
  }

  bool Watch() {
    GameSystem* g = GameSystem::Instance();
    bool busy = (g && g->GetGameFlag()) || Advert() || !Screens().empty();
    idle_ = busy ? 0 : idle_ + 1;
    stuck_ = idle_ > kStuckFrames;
    return !stuck_;
  }

  std::string State() {
    nlohmann::json d = driver_.Dump();
    d.erase("Log");
    d.erase("Screens");
    return d.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

  engine::SceneTree& tree_;
  std::ostringstream out_;  // what the driver prints (taps refused, and so on) is not a fault
  engine::Driver driver_;
  std::mt19937_64 rng_;
  int idle_ = 0;
  bool stuck_ = false;
  int cleared_ = 0;
  int taps_ = 0, strokes_ = 0;
  std::set<std::string> tapped_;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--save-dir") {
      o.save_dir = v;
      continue;
    }
    std::optional<int64_t> n = engine::ParseWhole(v, 0, 1'000'000'000);
    if (!n) return false;
    if (a == "--seed") o.seed = (uint64_t)*n;
    else if (a == "--rounds") o.rounds = (int)*n;
    else if (a == "--frames") o.frames = (int)*n;
    else if (a == "--memory") o.memory_mb = *n;
    else return false;
  }
  return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::cerr << "usage: dalgona_soak [--seed N] [--rounds N] [--frames N] [--memory MB] [--save-dir DIR]\n";
    return 2;
  }
  const bool own_dir = o.save_dir.empty();
  const std::string dir =
      own_dir ? std::string(std::filesystem::temp_directory_path() / ("dalgona-soak-" + std::to_string(::getpid())))
              : o.save_dir;
  if (own_dir) std::filesystem::remove_all(dir);
  engine::ApplySettingOverride("save.dir=" + dir);
  engine::ApplySettingOverride("ads.advert_seconds=1");
  engine::SeedRandom(o.seed);
  int status = 0;
  {
    engine::SceneTree tree;
    BuildFullScene(tree);
    Soak soak(tree, o);
    soak.Frames(1);

    const int stages = (int)soak.Game().DalgonaPrefabs.size();
    for (int i = 0; i < stages; ++i) soak.PlayStage(std::to_string(i));
    soak.PlayStage("special");
    std::cout << "soak: autoplay cleared " << soak.cleared() << " stages (" << stages << " and the special candy) in "
              << soak.frame() << " frames\n";
    soak.CheckSave();

    size_t heap_start = 0;
    long long rss_start = 0;
    for (int r = 0; r < o.rounds; ++r) {
      soak.Monkey(o.frames);
      soak.CheckSave();
      if (r == 0) {  // after one round every cache the game keeps is filled
        heap_start = HeapInUse();
        rss_start = ResidentKb();
      }
      std::cout << "soak: round " << r + 1 << " of " << o.rounds << ": " << o.frames
                << " frames, save on disk matches; so far " << soak.MonkeyStats() << "\n";
    }
    if (o.memory_mb >= 0) {
      size_t heap_end = HeapInUse();
      long long rss_end = ResidentKb();
      double growth_mb = ((double)heap_end - (double)heap_start) / (1024.0 * 1024.0);
      std::printf("soak: heap in use %.1f MB after round 1, %.1f MB after round %d (growth %.2f MB, allowed %lld); "
                  "resident %.1f MB, then %.1f MB\n",
                  heap_start / 1048576.0, heap_end / 1048576.0, o.rounds, growth_mb, o.memory_mb, rss_start / 1024.0,
                  rss_end / 1024.0);
      if (growth_mb > (double)o.memory_mb) {
        std::cerr << "soak: FAIL: the heap grew by more than " << o.memory_mb << " MB\n";
        status = 1;
      }
    }
  }
  if (own_dir) std::filesystem::remove_all(dir);
  if (status == 0) std::cout << "soak: passed\n";
  return status;
}
