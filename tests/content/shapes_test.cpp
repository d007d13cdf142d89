// The stage table as a player meets it: closed outlines that fit the candy,
// a new object at every stage, none like another within ten, harder as it
// goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "content/paint.h"
#include "content/stages.h"

using content::Outline;
using engine::Vec2;

namespace {
float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  float d1 = Cross(b - a, c - a), d2 = Cross(b - a, d - a), d3 = Cross(d - c, a - c), d4 = Cross(d - c, b - c);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

// Index of a segment crossing a later, non-adjacent one, or -1 for a simple loop.
int FirstSelfCrossing(const Outline& o) {
  const size_t n = o.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours through the closing segment
      if (SegmentsCross(o[i], o[(i + 1) % n], o[j], o[(j + 1) % n])) return (int)i;
    }
  return -1;
}

float Area(const Outline& o) {
  float a = 0;
  for (size_t i = 0; i < o.size(); ++i) a += Cross(o[i], o[(i + 1) % o.size()]);
  return std::abs(a) / 2;
}

float DistanceToLoop(Vec2 p, const Outline& o) {
  float d = 1e9f;
  for (size_t i = 0; i < o.size(); ++i) d = std::min(d, content::SegmentDistance(p, o[i], o[(i + 1) % o.size()]));
  return d;
}

// Symmetric Hausdorff distance between two closed outlines, in world units.
float Hausdorff(const Outline& a, const Outline& b) {
  Outline ra = content::Resample(a, 0.05f), rb = content::Resample(b, 0.05f);
  float h = 0;
  for (Vec2 p : ra) h = std::max(h, DistanceToLoop(p, b));
  for (Vec2 p : rb) h = std::max(h, DistanceToLoop(p, a));
  return h;
}

// How sharply the outline turns within a short stretch (radians): a round
// outline turns little over 0.15 units, a spiky corner nearly pi.
float SharpestTurn(const Outline& o) {
  Outline r = content::Resample(o, 0.015f);
  const size_t n = r.size(), k = 5;
  float sharpest = 0;
  for (size_t i = 0; i < n; ++i) {
    Vec2 in = r[i] - r[(i + n - k) % n], out = r[(i + k) % n] - r[i];
    float c = (in.x * out.x + in.y * out.y) / (in.Length() * out.Length());
    sharpest = std::max(sharpest, std::acos(std::clamp(c, -1.f, 1.f)));
  }
  return sharpest;
}
}  // namespace

TEST(ShapeTable, EveryOutlineIsASimpleClosedLoopInsideTheCandy) {
  const auto& book = content::Stages();
  ASSERT_EQ(book.stages.size(), 100u);
  std::vector<const content::StagePlan*> all;
  for (auto& s : book.stages) all.push_back(&s);
  all.push_back(&book.special);
  for (size_t i = 0; i < all.size(); ++i) {
    const auto& s = *all[i];
    SCOPED_TRACE("stage " + std::to_string(i) + " (" + s.shape + ")");
    ASSERT_GE(s.outline.size(), 3u);
    EXPECT_NE(s.outline.front(), s.outline.back()) << "the loop closes itself; the last point must not repeat the first";
    EXPECT_EQ(FirstSelfCrossing(s.outline), -1);
    EXPECT_GT(Area(s.outline), 1.5f) << "too small to carve";
    float reach = 0;
    for (Vec2 p : s.outline) reach = std::max(reach, p.Length());
    // The whole pressed line, and a rim of plain candy, lie on the disc.
    EXPECT_LT(reach + s.line / 2, book.candy_radius - 0.3f);
    // Items off the line, out of the needle's reach while it carves (the
    // special candy's gems lie on its line on purpose).
    for (Vec2 g : s.gems) {
      EXPECT_LT(g.Length(), book.candy_radius - 0.15f);
      if (!s.special) {
        EXPECT_GE(DistanceToLoop(g, s.outline), 0.4f) << "a gem sits on the line";
      }
    }
    if (s.key) {
      EXPECT_LT(s.key->Length(), book.candy_radius - 0.15f);
      EXPECT_GE(DistanceToLoop(*s.key, s.outline), 0.4f) << "the key sits on the line";
    }
  }
}

TEST(ShapeTable, NoObjectComesBackWithinTenStages) {
  const auto& st = content::Stages().stages;
  std::set<std::string> keys;
  for (size_t i = 0; i < st.size(); ++i) {
    keys.insert(st[i].shape);
    for (size_t j = i + 1; j < std::min(st.size(), i + 10); ++j) {
      EXPECT_NE(st[i].shape, st[j].shape) << "stages " << i << " and " << j;
      // Different names could still draw nearly the same line: somewhere one
      // line must lie wholly off the other.
      EXPECT_GT(Hausdorff(st[i].outline, st[j].outline), std::max(st[i].line, st[j].line)) << "stages " << i << " and " << j;
    }
  }
  EXPECT_EQ(keys.size(), st.size());
}

TEST(ShapeTable, LaterStagesAreHarder) {
  // Over tenths of the game the pressed line widens against the needle's cut,
  // the candy inside comes closer to it and corners grow sharper; single
  // stages may step back for a breather.
  const auto& st = content::Stages().stages;
  const size_t tenth = st.size() / 10;
  auto mean = [&](size_t t, auto measure) {
    float sum = 0;
    for (size_t i = t * tenth; i < (t + 1) * tenth; ++i) sum += measure(st[i]);
    return sum / (float)tenth;
  };
  auto line = [](const content::StagePlan& s) { return s.line; };
  auto margin = [](const content::StagePlan& s) { return s.margin; };
  for (size_t t = 1; t < 10; ++t) {
    SCOPED_TRACE("tenth " + std::to_string(t + 1));
    EXPECT_GT(mean(t, line), mean(t - 1, line));
    EXPECT_LT(mean(t, margin), mean(t - 1, margin));
  }
  EXPECT_GT(mean(9, line), mean(0, line) * 1.5f);
  EXPECT_LT(mean(9, margin), mean(0, margin) * 0.5f);
  auto turn = [](const content::StagePlan& s) { return SharpestTurn(s.outline); };
  EXPECT_GT((mean(7, turn) + mean(8, turn) + mean(9, turn)) / 3, (mean(0, turn) + mean(1, turn) + mean(2, turn)) / 3 + 0.2f);
}

TEST(ShapeTable, KeysNameTheObjectNotItsSize) {
  using nlohmann::json;
  EXPECT_EQ(content::ShapeKey(json{{"shape", "star"}, {"points", 6}, {"size", 1.2}}), "star6");
  EXPECT_EQ(content::ShapeKey(json{{"shape", "star"}, {"points", 6}, {"size", 1.7}, {"inner", 0.3}}), "star6");
  EXPECT_EQ(content::ShapeKey(json{{"shape", "polygon"}, {"sides", 8}}), "polygon8");
  EXPECT_EQ(content::ShapeKey(json{{"shape", "cat"}, {"size", 1.4}}), "cat");
  EXPECT_THROW(content::MakeShape(json{{"shape", "dragon"}}), std::invalid_argument);
  EXPECT_THROW(content::MakeShape(json{{"shape", "cat"}, {"size", "big"}}), std::invalid_argument);
}
