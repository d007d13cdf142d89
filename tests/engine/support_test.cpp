// Settings, random draws and colliders.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "engine/physics2d.h"
#include "engine/random.h"
#include "engine/scene_tree.h"
#include "engine/settings.h"

using namespace engine;

namespace {
// Checks small engine services that need no window: settings read from a file or an override
// string, seeded random draws, polygon overlap, and the contact pass that a scene tree runs each
// frame. Settings and the random generator are global, so the settings tests reset to the defaults
// before and after themselves, and the random test seeds before it draws. The contact test builds
// its own tree and moves colliders between frames.
Setting<int> kLives{"test.lives", 3};
Setting<std::string> kSecret{"test.secret", "hunter2", true};
}  // namespace

TEST(Settings, FileOverridesAndBadValuesKeepDefaults) {
  ResetAllSettings();
  std::string path = ::testing::TempDir() + "/settings_test.json";
  // Three separate faults give three problems: text for a whole number, a number for a string, and
  // a name nobody registered. Nested objects join with a dot, so "lives" inside "test" is
  // "test.lives".
  std::ofstream(path) << R"({"test": {"lives": "many", "secret": 5}, "nope": 1})";
  auto problems = LoadSettingsFile(path);
  ASSERT_EQ(problems.size(), 3u);
  std::string all;
  for (auto& p : problems) all += p + "\n";
  EXPECT_NE(all.find("\"test.lives\" = \"many\" is not a whole number"), std::string::npos) << all;
  EXPECT_NE(all.find("unknown setting \"nope\""), std::string::npos) << all;
  // The only 5 in the file is the secret's bad value, so this looks for that digit anywhere in the
  // joined messages.
  EXPECT_EQ(all.find("5"), std::string::npos) << "a secret's value is never shown: " << all;
  EXPECT_EQ(*kLives, 3);
  EXPECT_EQ(*kSecret, "hunter2");
  EXPECT_EQ(ApplySettingOverride("test.lives=5"), "");
  EXPECT_EQ(*kLives, 5);
  EXPECT_NE(ApplySettingOverride("test.lives=x"), "");
  std::ofstream(path) << "{ not json";
  EXPECT_EQ(LoadSettingsFile(path).size(), 1u);
  ResetAllSettings();
  EXPECT_EQ(*kLives, 3);
  std::remove(path.c_str());
}

TEST(Random, IntegerDrawIsHalfOpenAndRepeatsForASeed) {
  SeedRandom(42);
  std::vector<int> first;
  bool saw_min = false, saw_max_minus_one = false;
  // With 360 values, 2000 draws miss a given one about 0.4% of the time, and the fixed seed makes
  // the outcome the same on each run.
  for (int i = 0; i < 2000; ++i) {
    int v = RandomRange(0, 360);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 360);
    if (i < 20) first.push_back(v);
    saw_min |= v == 0;
    saw_max_minus_one |= v == 359;
  }
  EXPECT_TRUE(saw_min && saw_max_minus_one);
  // An empty range gives its lower bound.
  EXPECT_EQ(RandomRange(5, 5), 5);
  SeedRandom(42);
  for (int v : first) EXPECT_EQ(RandomRange(0, 360), v);
  for (int i = 0; i < 1000; ++i) {
    float f = RandomRange(2.f, 4.f);
    ASSERT_GE(f, 2.f);
    ASSERT_LE(f, 4.f);
  }
}

TEST(Physics, PolygonsWithHolesTouchOnlyWhereSolid) {
  Ring outer{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  Ring hole{{2, 2}, {8, 2}, {8, 8}, {2, 8}};
  Ring inside{{4, 4}, {6, 4}, {6, 6}, {4, 6}};
  Ring across{{7, 4}, {12, 4}, {12, 6}, {7, 6}};
  EXPECT_FALSE(RingsOverlap({outer, hole}, {inside}));  // sits in the hole
  EXPECT_TRUE(RingsOverlap({outer}, {inside}));
  EXPECT_TRUE(RingsOverlap({outer, hole}, {across}));
  // Concave: an L shape does not reach into its notch.
  Ring ell{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}};
  Ring notch{{2, 2}, {3, 2}, {3, 3}, {2, 3}};
  // The notch square lies within the L's bounding box and its convex hull, so a test by either
  // would wrongly report a touch.
  EXPECT_FALSE(RingsOverlap({ell}, {notch}));
}

TEST(Physics, ContactPassReportsTouchingAndTriggers) {
  SceneTree tree;
  struct Counter : ComponentOf<Counter> {
    int enters = 0, exits = 0;
    void OnTriggerEnter(Collider2D&) override { ++enters; }
    void OnTriggerExit(Collider2D&) override { ++exits; }
  };
  Node& a = tree.CreateNode("a");
  auto& ca = a.Add<Collider2D>();
  ca.rings = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  ca.is_trigger = true;
  auto& counter = a.Add<Counter>();
  Node& b = tree.CreateNode("b");
  auto& cb = b.Add<Collider2D>();
  cb.rings = ca.rings;
  b.local_position = {0.5f, 0.5f, 0};
  // Several frames of unbroken overlap must still count as one enter.
  for (int i = 0; i < 3; ++i) tree.RunFrame(1.0 / 60);
  EXPECT_TRUE(ca.IsTouching(cb));
  EXPECT_EQ(counter.enters, 1);
  b.local_position = {5, 5, 0};
  for (int i = 0; i < 3; ++i) tree.RunFrame(1.0 / 60);
  EXPECT_FALSE(ca.IsTouching(cb));
  EXPECT_EQ(counter.exits, 1);
  cb.enabled = false;
  b.local_position = {0.5f, 0.5f, 0};
  for (int i = 0; i < 3; ++i) tree.RunFrame(1.0 / 60);
  EXPECT_FALSE(ca.IsTouching(cb));
}

TEST(Settings, CommandLineStringsTakeTheBareText) {
  ResetAllSettings();
  // Digits alone would parse as a number, yet a string setting must take them as text.
  EXPECT_EQ(ApplySettingOverride("test.secret=1234567890123456"), "");
  EXPECT_EQ(*kSecret, "1234567890123456");
  EXPECT_EQ(ApplySettingOverride("test.secret=\"quoted\""), "");
  EXPECT_EQ(*kSecret, "quoted");
  ResetAllSettings();
}
