// How hard each stage is for a human hand: a bot carves every stage headless
// the way a player does, only less steady. It follows the stage's own
// carving path, but each point is pushed off the line by a slow sine wobble
// plus noise, it lifts the needle twice on the way round, and it moves
// 5 screen pixels a frame. Then it presses FINISH (when offered) and reads
// the grade. Every level of wobble is one benchmark; the figures are its
// counters, and a table per stage and per tenth of the game follows.
//
//   difficulty_bench                                 # every stage, wobble 0 10 20 30 40 px
//   DALGONA_BOT_STAGES=0-9 DALGONA_BOT_WOBBLE=10,30 difficulty_bench
//   DALGONA_BOT_STAGE_FILE=mine.json difficulty_bench  # a stages file, as --stages plays it
//
// The same build and settings always give the same figures (fixed seeds).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "content/art.h"
#include "content/sounds.h"
#include "content/stages.h"
#include "engine/driver.h"
#include "engine/random.h"
#include "engine/scene_tree.h"
#include "engine/settings.h"
#include "game/game_system.h"

namespace {
using engine::Vec2;
using nlohmann::json;

// A drag of one screen pixel moves the needle this far (world units).
constexpr float kWorldPerPixel = 0.01f;
constexpr float kPixelsPerFrame = 5;
constexpr float kWobbleWave = 1.6f;  // world units along the line for one sine period
constexpr int kStrokes = 3;          // two lifts of the needle
constexpr int kOverlap = 4;          // points a new stroke goes back over

struct Outcome {
  int stars = 0;  // 0: failed at finish, or no finish offered
  bool cracked = false;
  double line = 100, damage = 0;
};

// Wobble levels and stage range from the environment.
std::vector<int> Wobbles() {
  std::vector<int> out;
  const char* env = std::getenv("DALGONA_BOT_WOBBLE");
  std::stringstream ss(env && *env ? env : "0,10,20,30,40");
  for (std::string part; std::getline(ss, part, ',');) out.push_back(std::atoi(part.c_str()));
  return out;
}
std::pair<int, int> StageRange(int count) {
  int from = 0, to = count - 1;
  if (const char* env = std::getenv("DALGONA_BOT_STAGES"); env && *env) std::sscanf(env, "%d-%d", &from, &to);
  return {std::max(0, from), std::min(count - 1, to)};
}

// The play scene alone: no result screens to close between runs.
class Bot {
 public:
  Bot() {
    engine::ResetAllSettings();
    engine::ApplySettingOverride("save.dir=" + dir_);
    engine::SeedRandom(1);
    RegisterGameDriver();
    BuildGameScene(tree_, content::FlatArt(), content::QuietSounds());
    driver_ = std::make_unique<engine::Driver>(tree_, out_);
  }
  ~Bot() {
    driver_.reset();
    std::string rm = "rm -rf '" + dir_ + "'";
    if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir_.c_str());
  }

  Outcome Carve(int stage, int wobble_px) {
    const content::StagePlan& plan = content::Stages().stages[(size_t)stage];
    std::mt19937 rng((uint32_t)(stage * 7919 + wobble_px * 104729 + 1));
    std::uniform_real_distribution<float> unit(-1, 1);
    const content::Outline line = content::CarvingPath(plan, kPixelsPerFrame * kWorldPerPixel);
    const size_t n = line.size();
    // The hand's error: a slow sine with a random start, and noise that
    // drifts rather than jumps.
    const float amp = wobble_px * kWorldPerPixel / 2, phase = unit(rng) * 3.1416f;
    std::vector<Vec2> path(n);
    float drift = 0, along = 0;
    for (size_t i = 0; i < n; ++i) {
      Vec2 t = line[(i + 1) % n] - line[(i + n - 1) % n];
      const float len = std::max(t.Length(), 1e-6f);
      const Vec2 normal{-t.y / len, t.x / len};
      drift = 0.8f * drift + 0.2f * unit(rng);
      const float off = amp * (std::sin(phase + 6.2832f * along / kWobbleWave) * 0.8f + drift);
      path[i] = line[i] + normal * off;
      along += (line[(i + 1) % n] - line[i]).Length();
    }
    std::string script = "stage " + std::to_string(stage) + "\nframes 2\n";
    char buf[96];
    for (int s = 0; s < kStrokes; ++s) {
      const size_t from = s * n / kStrokes, to = (s + 1) * n / kStrokes + kOverlap;
      const size_t start = from >= (size_t)kOverlap && s > 0 ? from - kOverlap : from;
      script += "press\n";
      std::snprintf(buf, sizeof buf, "needle-to %.4f %.4f\nframes 156\n", path[start].x, path[start].y);
      script += buf;
      for (size_t i = start + 1; i <= to; ++i) {
        std::snprintf(buf, sizeof buf, "needle-to %.4f %.4f\nframes 1\n", path[i % n].x, path[i % n].y);
        script += buf;
      }
      script += "frames 3\nrelease\nframes 2\n";
    }
    script += "frames 2\ndump\ntap GameSystem/ClearObj\nseconds 2\ndump\n";
    std::vector<json> lines = Run(script);
    Outcome o;
    if (lines.empty()) return o;
    const json& carved = lines.front();
    o.line = carved.value("Line", 100.0);
    o.damage = carved.value("Damage", 0.0);
    o.cracked = carved.value("Broken", false) || !carved.value("GameLife", true);
    // A finish ends live play; a hidden FINISH (stage 1 before its shape is
    // free) leaves it going, and the last stage's result is stale.
    const json& after = lines.back();
    const std::string result = after.value("Result", std::string());
    if (!o.cracked && !after.value("GameLife", true) && result.rfind("clear ", 0) == 0)
      o.stars = std::atoi(result.c_str() + 6);
    return o;
  }

 private:
  std::vector<json> Run(const std::string& script) {
    out_.str("");
    std::istringstream in(script);
    driver_->Run(in, true);
    std::vector<json> lines;
    std::istringstream printed(out_.str());
    for (std::string l; std::getline(printed, l);) {
      json j = json::parse(l, nullptr, false);
      if (j.is_object() && j.contains("frame")) lines.push_back(j);
    }
    return lines;
  }

  std::string dir_ = "/tmp/dalgona-difficulty-" + std::to_string(::getpid());
  engine::SceneTree tree_;
  std::ostringstream out_;
  std::unique_ptr<engine::Driver> driver_;
};

Bot& TheBot() {
  static Bot bot;
  return bot;
}

std::map<int, std::vector<Outcome>> results;  // wobble -> per stage of the range

void CarveEveryStage(benchmark::State& state, int wobble) {
  const auto [from, to] = StageRange((int)content::Stages().stages.size());
  std::vector<Outcome> all;
  for (auto _ : state) {
    all.clear();
    for (int i = from; i <= to; ++i) all.push_back(TheBot().Carve(i, wobble));
  }
  int by_stars[4] = {0, 0, 0, 0}, cracked = 0;
  for (auto& o : all) o.cracked ? ++cracked : ++by_stars[o.stars];
  state.counters["three_star"] = by_stars[3];
  state.counters["two_star"] = by_stars[2];
  state.counters["one_star"] = by_stars[1];
  state.counters["failed"] = by_stars[0];
  state.counters["cracked"] = cracked;
  state.counters["stages"] = (double)all.size();
  results[wobble] = all;
}

void PrintTables(int from) {
  if (results.empty()) return;
  std::printf("\nper stage: stars (C = cracked, - = failed), line left %%, damage %%\n%5s", "stage");
  for (auto& [w, _] : results) std::printf(" | %2d px              ", w);
  std::printf("\n");
  const size_t count = results.begin()->second.size();
  for (size_t i = 0; i < count; ++i) {
    std::printf("%5zu", from + i + 1);
    for (auto& [w, all] : results) {
      const Outcome& o = all[i];
      std::printf(" | %s %5.1f %5.1f      ", o.cracked ? "C" : o.stars ? std::to_string(o.stars).c_str() : "-", o.line,
                  o.damage);
    }
    std::printf("\n");
  }
  std::printf("\nper tenth of the stages: 3-star 2-star 1-star, failed (no FINISH or 0 stars), cracked; the mean line left %% / damage %% of the uncracked\n%7s",
              "stages");
  for (auto& [w, _] : results) std::printf(" | %2d px                          ", w);
  std::printf("\n");
  for (size_t t = 0; t < 10; ++t) {
    const size_t a = t * count / 10, b = (t + 1) * count / 10;
    if (a == b) continue;
    std::printf("%3zu-%-3zu", from + a + 1, from + b);
    for (auto& [w, all] : results) {
      int by_stars[4] = {0, 0, 0, 0}, cracked = 0;
      double line = 0, damage = 0;
      for (size_t i = a; i < b; ++i) {
        if (all[i].cracked) {
          ++cracked;
          continue;
        }
        ++by_stars[all[i].stars];
        line += all[i].line, damage += all[i].damage;
      }
      const int whole = (int)(b - a) - cracked;
      std::printf(" | %2d %2d %2d %2d %2d  %5.1f / %4.1f ", by_stars[3], by_stars[2], by_stars[1], by_stars[0], cracked,
                  whole ? line / whole : 0, whole ? damage / whole : 0);
    }
    std::printf("\n");
  }
}
}  // namespace

int main(int argc, char** argv) {
  // Loaded now, before the bot's settings are reset: a bad file is named and nothing is carved.
  if (const char* file = std::getenv("DALGONA_BOT_STAGE_FILE"); file && *file) content::kStagesFile.Set(file);
  try {
    content::Stages();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "difficulty_bench: the stages cannot be played: %s\n", e.what());
    return 1;
  }
  for (int w : Wobbles())
    benchmark::RegisterBenchmark(("Difficulty/wobble_px:" + std::to_string(w)).c_str(),
                                 [w](benchmark::State& s) { CarveEveryStage(s, w); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTables(StageRange((int)content::Stages().stages.size()).first);
  return 0;
}
