// Stages drawn as paths: what the reader makes of a path, and what the stage
// checks refuse, with the message a designer gets.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "carving/destructible_layer.h"
#include "carving/kernels/island_map.h"
#include "content/art.h"
#include "content/outline_check.h"
#include "content/stages.h"
#include "content/svg_path.h"
#include "engine/scene_tree.h"

using content::Outline;
using engine::Vec2;
using nlohmann::json;

namespace {
// What the reader throws for `d`, or "" when it reads.
std::string PathError(const std::string& d) {
  try {
    content::ReadPath(d);
  } catch (const content::PathError& e) {
    return e.what();
  }
  return "";
}

// What loading a stage file with this one stage says, or "" when it loads.
std::string StageError(const json& stage) {
  json doc = {{"stages", {stage}}, {"special", {{"shape", "circle"}, {"size", 1.3}, {"line", 0.1}, {"margin", 0.3}}}};
  try {
    content::ParseStages(doc.dump());
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

bool Near(Vec2 a, Vec2 b, float tolerance = 1e-4f) { return (a - b).Length() < tolerance; }

// A plain drawn stage round `path`.
json Drawn(const std::string& path, float size = 1.5f, float line = 0.1f, float margin = 0.25f) {
  return {{"name", "blob"}, {"path", path}, {"size", size}, {"line", line}, {"margin", margin}};
}
}  // namespace

TEST(PathReader, ReadsEachCommandAbsoluteAndRelative) {
  struct Case {
    const char* what;
    const char* d;
    std::vector<Vec2> corners;  // points the outline must pass through, in order
  };
  const Case cases[] = {
      {"lines", "M 0.1 0.1 L 0.9 0.1 L 0.9 0.9 L 0.1 0.9 Z", {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}, {0.1f, 0.9f}}},
      {"relative lines, commas", "m.1,.1 l.8,0 l0,.8 l-.8,0 z", {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}, {0.1f, 0.9f}}},
      {"pairs after M are lines", "M 0.1 0.1 0.9 0.1 0.9 0.9 Z", {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}}},
      {"H and V", "M .1 .1 H .9 V .9 h -.8 v -.3 Z", {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}, {0.1f, 0.9f}, {0.1f, 0.6f}}},
      {"numbers run together", "M.1.1L.9.1L.5.9Z", {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.5f, 0.9f}}},
      {"exponents and signs", "M 1e-1 +0.1 L 9E-1 0.1 L 0.5 0.9 Z", {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.5f, 0.9f}}},
      {"a cubic ends where it says", "M .1 .5 C .1 .1 .9 .1 .9 .5 L .5 .9 Z", {{0.1f, 0.5f}, {0.9f, 0.5f}, {0.5f, 0.9f}}},
      {"a quadratic too", "M .1 .5 Q .5 .1 .9 .5 q -.4 .4 -.8 0 Z", {{0.1f, 0.5f}, {0.9f, 0.5f}}},
      {"arc flags run into the numbers", "M .1 .5 A .4 .4 0 01.9 .5 L .5 .9 Z", {{0.1f, 0.5f}, {0.9f, 0.5f}}},
      {"closed without Z, ending on the start", "M .1 .1 L .9 .1 L .5 .9 L .1 .1", {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.5f, 0.9f}}},
      // A radius too small to square blows the arc's scale up to inf: it is drawn as a line.
      {"an arc with a vanishing radius", "M .1 .1 H .9 A .0000000000000000000000000000000000000000000008 .08 0 0 1 .5 .9 Z",
       {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.5f, 0.9f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outline o;
    ASSERT_NO_THROW(o = content::ReadPath(c.d));
    EXPECT_FALSE(Near(o.front(), o.back())) << "the closing point repeats the first";
    size_t at = 0;
    for (Vec2 want : c.corners) {
      while (at < o.size() && !Near(o[at], want)) ++at;
      EXPECT_LT(at, o.size()) << "no point at (" << want.x << ", " << want.y << ") in order";
    }
  }
}

TEST(PathReader, CurvesFollowTheirGeometry) {
  // A half circle of radius .4 round (.5, .5), through the top as an editor
  // shows it (y down): every point on the circle, the middle one at the top.
  Outline half = content::ReadPath("M .1 .5 A .4 .4 0 0 1 .9 .5 Z");
  ASSERT_GT(half.size(), 20u);
  float top = 1;
  for (Vec2 p : half) {
    EXPECT_NEAR((p - Vec2{0.5f, 0.5f}).Length(), 0.4f, 1e-3f);
    top = std::min(top, p.y);
  }
  EXPECT_NEAR(top, 0.1f, 1e-3f);
  // A radius too small to reach is grown until it does: a half circle again.
  Outline grown = content::ReadPath("M .1 .5 A .1 .1 0 0 1 .9 .5 Z");
  for (Vec2 p : grown) EXPECT_NEAR((p - Vec2{0.5f, 0.5f}).Length(), 0.4f, 1e-3f);
  // The quadratic's middle lies halfway between its control point and its chord.
  Outline q = content::ReadPath("M .1 .5 Q .5 .1 .9 .5 Z");
  float peak = 1;
  for (Vec2 p : q) peak = std::min(peak, p.y);
  EXPECT_NEAR(peak, 0.3f, 1e-3f);
  // On the candy: the box's centre on the candy's, y up, `size` its half side.
  Outline placed = content::PlaceUnitBox({{0.5f, 0.5f}, {1, 0}, {0, 1}}, 2);
  EXPECT_TRUE(Near(placed[0], {0, 0}));
  EXPECT_TRUE(Near(placed[1], {2, 2}));
  EXPECT_TRUE(Near(placed[2], {-2, -2}));
}

TEST(PathReader, BadPathsAreNamedWithWhere) {
  struct Case {
    const char* d;
    const char* says;
  };
  const Case cases[] = {
      {"", "the path is empty"},
      {"   \n ", "the path is empty"},
      {"M .1 .1 L .9 .1 L .5 .9", "the path is not closed (end it with Z)"},
      {"L .1 .1 L .9 .1 Z", "the path must start with M, not \"L\" at character 1"},
      {".1 .1 L .9 .1 Z", "the path must start with M, not \".\" at character 1"},
      {"M .1 .1 L .9 .1 L .5 .9 Z M .2 .2 L .3 .2 L .3 .3 Z",
       "the outline goes on after Z at character 27 (one closed outline a stage)"},
      {"M .1 .1 L .9 .1 M .5 .9 Z", "a second outline at character 17 (one closed outline a stage)"},
      {"M .1 .1 L .9 .1 Z", "the outline has fewer than three points"},
      {"M .1 .1 L .9 Z", "a number is missing at character 14"},
      {"M .1 .1 L .9 .1 L .5 Z", "a number is missing at character 22"},
      {"M .1 .1 L 1e .1 L .5 .9 Z", "a bad number at character 11"},
      {"M .1 .1 L - .1 L .5 .9 Z", "a bad number at character 11"},
      {"M .1 .1 L nan .1 L .5 .9 Z", "a number is missing at character 11"},
      {"M .1 .1 X .9 .1 L .5 .9 Z", "unknown command \"X\" at character 9"},
      {"M .1 .1 L 1e9 .1 L .5 .9 Z", "a number out of range at character 11"},
      {"M .1 .5 A .4 .4 0 2 1 .9 .5 Z", "an arc flag must be 0 or 1 at character 19"},
      {"M .1 .1 L .9 .1 L .5 .9 Z 3", "a number after Z at character 27"},
      {"M .1 .5 A 5 5 0 1 1 .9 .5 A 5 5 0 1 1 .1 .5 A 5 5 0 1 1 .9 .5 A 5 5 0 1 1 .1 .5 A 5 5 0 1 1 .9 .5 Z",
       "the outline has more than 4000 points: draw it with fewer"},
  };
  for (const Case& c : cases) EXPECT_EQ(PathError(c.d), c.says) << "path \"" << c.d << "\"";
}

TEST(StageChecks, EachBadStageIsRefusedWithItsNameAndTheReason) {
  const std::string square = "M .2 .2 H .8 V .8 H .2 Z";
  struct Case {
    const char* what;
    json stage;
    std::string says;  // the start of the message
  };
  const Case cases[] = {
      {"a good drawn stage", Drawn(square), ""},
      {"an open path", Drawn("M .2 .2 H .8 V .8"), "stage 1 (blob): path: the path is not closed"},
      {"a malformed number", Drawn("M .2 .2 H .8 V 8e Z"), "stage 1 (blob): path: a bad number at character 16"},
      {"an empty path", Drawn(""), "stage 1 (blob): path: the path is empty"},
      {"crossing itself", Drawn("M .2 .2 L .8 .8 L .8 .2 L .2 .8 Z"), "stage 1 (blob): the outline crosses itself near"},
      {"outside the candy", Drawn(square, 2.8f), "stage 1 (blob): the line reaches the candy's rim at"},
      {"too small to carve", Drawn(square, 0.5f), "stage 1 (blob): the shape is too small to carve (area 0.36"},
      // Two rooms joined by a corridor narrower than twice the margin.
      {"an inside that comes apart",
       Drawn("M .1 .2 H .45 V .47 H .55 V .2 H .9 V .8 H .55 V .53 H .45 V .8 H .1 Z"),
       "stage 1 (blob): the shape is too narrow for its margin: the candy inside the line comes apart near"},
      // A bay of plain candy reached through a mouth narrower than the line:
      // the two stretches of line meet across the mouth and shut it in.
      {"a line wider than the gap",
       Drawn("M .1 .1 H .9 V .9 H .52 V .75 H .65 V .4 H .35 V .75 H .48 V .9 H .1 Z", 1.5f, 0.16f, 0.2f),
       "stage 1 (blob): the line is wider than the space between its parts: it shuts in candy near"},
      {"a margin inside the line", Drawn(square, 1.5f, 0.2f, 0.08f), "stage 1 (blob): the margin must exceed half the line"},
      {"no name", {{"path", square}, {"line", 0.1}, {"margin", 0.25}}, "stage 1: a drawn stage needs a \"name\""},
      {"a path and a preset", {{"name", "x"}, {"path", square}, {"shape", "circle"}}, "stage 1: give a \"path\" or a \"shape\""},
      {"a path that is not text", {{"name", "x"}, {"path", 3}}, "stage 1: \"path\" must be a string"},
      {"a key with no room", {{"name", "x"}, {"path", "M .02 .5 A .48 .48 0 1 1 .98 .5 A .48 .48 0 1 1 .02 .5 Z"},
                               {"size", 2.05}, {"line", 0.1}, {"margin", 0.25}, {"key", 90}},
       "stage 1 (x): no room for the key at 90 degrees between the line and the rim"},
      // Counts a stage file from outside could push past reason (or past an int).
      {"nine gems", {{"name", "x"}, {"path", square}, {"gems", {0, 40, 80, 120, 160, 200, 240, 280, 320}}},
       "stage 1: at most 8 gems a stage"},
      {"gems on the line past bounds", {{"name", "x"}, {"path", square}, {"gems_on_line", 1e30}},
       "stage 1: \"gems_on_line\" must be a whole number from 0 to 64"},
      {"part of a gem on the line", {{"name", "x"}, {"path", square}, {"gems_on_line", 2.5}},
       "stage 1: \"gems_on_line\" must be a whole number from 0 to 64"},
      {"a star of 1e30 points", {{"shape", "star"}, {"points", 1e30}},
       "stage 1: shape parameter \"points\" must be a whole number from 3 to 48"},
      {"a polygon of two sides", {{"shape", "polygon"}, {"sides", 2}},
       "stage 1: shape parameter \"sides\" must be a whole number from 3 to 48"},
      // Numbers past a float's range, or angles whose sine a float cannot
      // hold, would put an item or the line at NaN, which no distance check refuses.
      {"a key past a float", {{"name", "x"}, {"path", square}, {"key", 1e39}}, "stage 1 (x): \"key\" is too large a number"},
      {"a key past a turn", {{"name", "x"}, {"path", square}, {"key", -361}},
       "stage 1 (x): \"key\" must be an angle from -360 to 360 degrees"},
      {"a gem whose sine overflows", {{"name", "x"}, {"path", square}, {"gems", {10, 3e38}}},
       "stage 1 (x): each of \"gems\" must be an angle from -360 to 360 degrees"},
      {"a key a full turn round", {{"name", "x"}, {"path", square}, {"key", 360}}, ""},
      {"a line past a float", {{"name", "x"}, {"path", square}, {"line", 1e39}}, "stage 1: \"line\" is too large a number"},
      {"a preset size past a float", {{"shape", "circle"}, {"size", 1e39}},
       "stage 1: shape parameter \"size\" is too large a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = StageError(c.stage);
    if (c.says.empty()) {
      EXPECT_EQ(got, "");
    } else {
      EXPECT_EQ(got.substr(0, c.says.size()), c.says) << got;
    }
  }
}

TEST(StageChecks, EveryShippedStagePassesThemAndNoneRepeats) {
  // Every check, as the build runs them; a stage that failed one would throw here.
  const content::StageBook book = content::ParseStages(content::BuiltInStageText(), content::StageChecks::Full);
  ASSERT_EQ(book.stages.size(), 100u);
  std::set<std::string> names;
  for (size_t i = 0; i < book.stages.size(); ++i) {
    const content::StagePlan& s = book.stages[i];
    EXPECT_TRUE(names.insert(s.shape).second) << "stage " << i + 1 << " shows " << s.shape << " again";
    EXPECT_EQ(content::OutlineProblem(s.outline, s.line, s.margin, book.candy_radius), "") << "stage " << i + 1;
  }
  // The game loads them trusted, skipping the checks: the same candies.
  const content::StageBook& played = content::Stages();
  ASSERT_EQ(played.stages.size(), book.stages.size());
  for (size_t i = 0; i <= book.stages.size(); ++i) {
    const content::StagePlan& a = i < book.stages.size() ? book.stages[i] : book.special;
    const content::StagePlan& b = i < book.stages.size() ? played.stages[i] : played.special;
    SCOPED_TRACE(a.shape);
    EXPECT_EQ(a.shape, b.shape);
    EXPECT_EQ(a.outline, b.outline);
    EXPECT_EQ(a.line, b.line);
    EXPECT_EQ(a.margin, b.margin);
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.gems, b.gems);
    EXPECT_EQ(a.special, b.special);
  }
}

// A tapering tip can leave a pixel or two of the inner layer apart from the
// rest, and any cut that finds the layer in pieces cracks the candy. A
// crescent's horns do that at this margin; the layer must still start whole.
TEST(StageChecks, TheInnerLayerStartsAsOnePiece) {
  json doc = {{"stages", {{{"shape", "crescent"}, {"size", 1.5}, {"line", 0.151}, {"margin", 0.151}}}},
              {"special", {{"shape", "circle"}, {"size", 1.3}, {"line", 0.1}, {"margin", 0.3}}}};
  const content::StageBook book = content::ParseStages(doc.dump());
  engine::SceneTree tree;
  engine::Node& tmpl = content::BuildCandyTemplate(tree, book, book.stages[0], 0, content::FlatArt());
  engine::Node& copy = tree.Instantiate(tmpl);
  auto* in = copy.FindChild("In")->Get<DestructibleLayer>();
  ASSERT_TRUE(in && in->Mask());
  EXPECT_EQ(carving::kernels::BuildIslandMap(*in->Mask()).islands.size(), 1u);
}
