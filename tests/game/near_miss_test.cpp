// The warning before a crack, carved through the driver: none on the line,
// growing as the cut strays towards the shape's inside, at its strongest in
// the frame before the candy breaks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "app/near_miss.h"
#include "content/stages.h"
#include "engine/haptics.h"
#include "engine/platform.h"
#include "tests/game/game_fixture.h"

using nlohmann::json;

namespace {
struct Frame {
  float measure, shown;
  int hairlines;
  bool broken;
};

class NearMiss : public GameFixture {
 protected:
  // Carves stage `index` along its line from the start for `share` of the way
  // round, `inward(t)` world units off the line towards the shape's inside
  // (t: 0..1 along the carve); a dump every frame.
  template <class Offset>
  std::vector<Frame> Carve(int index, float share, Offset inward) {
    const content::StagePlan& plan = content::Stages().stages[(size_t)index];
    const content::Outline path = content::CarvingPath(plan, 0.04f);
    const size_t count = (size_t)(share * (float)path.size());
    std::string script = "stage " + std::to_string(index) + "\nframes 2\npress\n";
    char line[96];
    for (size_t i = 0; i < count; ++i) {
      // The shape's inside is to the left of the path's direction when it
      // runs anticlockwise (all outlines do: checked below).
      const engine::Vec2 a = path[(i + path.size() - 1) % path.size()], b = path[(i + 1) % path.size()];
      engine::Vec2 left{-(b.y - a.y), b.x - a.x};
      left = left / std::max(1e-6f, left.Length());
      const engine::Vec2 p = path[i] + left * inward((float)i / (float)count);
      std::snprintf(line, sizeof line, "needle-to %.4f %.4f\n", p.x, p.y);
      script += line;
      script += i == 0 ? "frames 24\n" : "frames 1\ndump\n";
    }
    std::vector<Frame> frames;
    for (const json& d : Run(script + "release\nframes 1")) {
      if (!d.contains("NearMiss")) continue;
      frames.push_back({d["NearMiss"]["measure"], d["NearMiss"]["shown"], d["NearMiss"]["hairlines"], d["Broken"]});
    }
    return frames;
  }
  static float Highest(const std::vector<Frame>& fs) {
    float m = 0;
    for (const Frame& f : fs) m = std::max(m, f.measure);
    return m;
  }
};
}  // namespace

TEST_F(NearMiss, OutlinesRunAnticlockwise) {
  // The carves above rely on it to find the inside.
  for (size_t i : {0u, 21u, 44u}) {
    const content::Outline path = content::CarvingPath(content::Stages().stages[i], 0.04f);
    double area = 0;
    for (size_t k = 0; k < path.size(); ++k) {
      const auto& p = path[k];
      const auto& q = path[(k + 1) % path.size()];
      area += (double)p.x * q.y - (double)q.x * p.y;
    }
    EXPECT_GT(area, 0) << "stage index " << i;
  }
}

TEST_F(NearMiss, NothingOnTheLineThenGrowingAsTheCutStraysInward) {
  // Stage 1: margin 0.3 from the line to the breakable inside; the cut is 0.08
  // either side of the needle, so it touches that inside 0.22 off the line.
  struct Row {
    float off;
    const char* what;
  };
  const Row rows[] = {{0, "on the line"},          {0.05f, "a hand's wobble"}, {0.13f, "straying"},
                      {0.17f, "straying further"}, {0.2f, "nearly touching"}};
  float before = -1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<Frame> fs = Carve(0, 0.3f, [&](float) { return r.off; });
    ASSERT_GT(fs.size(), 20u);
    const float high = Highest(fs);
    for (const Frame& f : fs) EXPECT_FALSE(f.broken);  // the cut never reaches the inside
    if (r.off < 0.1f) {
      EXPECT_EQ(high, 0) << "carving on the line shows nothing";
      EXPECT_EQ(fs.back().hairlines, 0);
    } else {
      EXPECT_GT(high, before + 0.1f) << "the warning grows with the stray";
      EXPECT_LT(high, 1) << "not yet touching";
    }
    if (r.off >= 0.17f) {
      EXPECT_GT(fs.back().hairlines, 0) << "hairlines show";
    }
    before = high;
  }
}

TEST_F(NearMiss, AtItsStrongestInTheFrameThatBreaksAndClearWellBeforeADrift) {
  // Carved off the line until the candy breaks: a slow drift in and back out
  // round stage 1's circle, deeper than the cut is wide (the way out cuts a
  // sliver loose), and a growing wobble round stage 22's bolt. `Broken` shows
  // after the frame's cut; the game fails the stage on the next frame.
  struct Row {
    const char* what;
    int stage;
    float (*inward)(float);
    size_t warned_frames;  // shown above the hairline level for this long before
  };
  const Row rows[] = {
      {"drift", 0, [](float t) { return 0.5f * std::sin(3.14159265f * t); }, 30},
      {"wobble", 21, [](float t) { return 0.3f * t * (0.5f + 0.5f * std::sin(2 * 3.14159265f * 3 * t)); }, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Start();
    std::vector<Frame> fs = Carve(r.stage, 0.9f, r.inward);
    size_t broke = 0;
    while (broke < fs.size() && !fs[broke].broken) ++broke;
    ASSERT_LT(broke, fs.size()) << "the carve should break the candy";
    ASSERT_GT(broke, r.warned_frames);
    EXPECT_EQ(fs[broke].measure, 1) << "the frame that breaks";
    EXPECT_EQ(fs[broke].shown, 1);
    EXPECT_GE(fs[broke - 1].measure, 0.5f) << "and rising just before";
    for (size_t i = broke - r.warned_frames; i < broke; ++i) EXPECT_GT(fs[i].shown, NearMissView::kSeedLevel) << "frame " << i;
    EXPECT_GT(fs[broke - 1].hairlines, 0);
  }
}

TEST_F(NearMiss, ACarefulCarveOfWholeStagesShowsNothing) {
  for (int index : {0, 21, 44}) {
    SCOPED_TRACE(index);
    json d = Run("stage " + std::to_string(index) + "\nframes 2\nautoplay\nseconds 3\ndump").back();
    ASSERT_TRUE(d["Result"].get<std::string>().starts_with("clear")) << d["Result"];
    EXPECT_EQ(d["NearMiss"]["peak"], 0);
  }
}

TEST_F(NearMiss, APhoneTicksLightlyAsEachHairlineStartsUnlessVibrationIsOff) {
  engine::SetPlatformForTest(engine::Platform::Android);
  for (bool off : {false, true}) {
    SCOPED_TRACE(off ? "vibration off" : "vibration on");
    Game().Data.VibMuteFlag = off;
    // The same carve on the line and straying: the carving's own pulses match.
    engine::DesktopHaptics().pulses = 0;
    Carve(0, 0.3f, [](float) { return 0.f; });
    const int on_line = engine::DesktopHaptics().pulses;
    engine::DesktopHaptics().pulses = 0;
    std::vector<Frame> fs = Carve(0, 0.3f, [](float) { return 0.2f; });
    ASSERT_GT(fs.back().hairlines, 0);
    EXPECT_EQ(engine::DesktopHaptics().pulses - on_line, off ? 0 : fs.back().hairlines);
    if (off) {
      EXPECT_EQ(on_line, 0);
    }
  }
  engine::SetPlatformForTest(engine::Platform::Desktop);
}
