// Settings that would break the game are refused with a message naming them,
// and their defaults kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ad_settings.h"
#include "engine/settings.h"

namespace {

engine::Setting<int> kTestCount{"test.count", 3, 0, 100};

bool Mentions(const std::vector<std::string>& problems, const std::string& word) {
  for (auto& p : problems)
    if (p.find(word) != std::string::npos) return true;
  return false;
}

std::string Nested(int depth, const std::string& inner) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "{\"a\":";
  s += inner;
  for (int i = 0; i < depth; ++i) s += "}";
  return s;
}

struct Fixture : ::testing::Test {
  void SetUp() override { engine::ResetAllSettings(); }
  void TearDown() override { engine::ResetAllSettings(); }
};

TEST_F(Fixture, ADeeplyNestedFileIsRefusedWholeWithAMessage) {
  const std::string deep_object = Nested(30000, "1");
  const std::string deep_array = std::string(30000, '[') + std::string(30000, ']');
  for (const std::string& deep : {deep_object, deep_array}) {
    auto problems = engine::LoadSettingsText("{\"ads\": {\"advert_seconds\": 9}, \"x\": " + deep + "}", "deep.json");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(Mentions(problems, "deeper than")) << problems[0];
    EXPECT_TRUE(Mentions(problems, "deep.json")) << problems[0];
    EXPECT_EQ(*ads::kAdvertSeconds, 5.0) << "nothing of a refused file is applied";
  }
  // At the bound it is an ordinary file (one unknown key).
  auto problems = engine::LoadSettingsText(Nested(engine::kMaxSettingsDepth, "1"), "ok.json");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(Mentions(problems, "unknown setting")) << problems[0];
  EXPECT_FALSE(engine::LoadSettingsText(Nested(engine::kMaxSettingsDepth + 1, "1"), "x.json").empty());
  // A value set from the command line is bounded the same way.
  std::string deep_value(100000, '[');
  EXPECT_NE(engine::ApplySettingOverride("test.count=" + deep_value), "");
}

struct RangeCase {
  const char* file;
  const char* key;
  double kept;
};

TEST_F(Fixture, NumbersOutsideTheirRangeAreNamedAndKeepTheDefault) {
  const RangeCase cases[] = {
      {R"({"ads": {"advert_seconds": 1e308}})", "ads.advert_seconds", 5.0},
      {R"({"ads": {"advert_seconds": -1}})", "ads.advert_seconds", 5.0},
      {R"({"ads": {"load_seconds": 3600}})", "ads.load_seconds", 0.1},
      {R"({"test": {"count": 5000000000}})", "test.count", 3},
      {R"({"test": {"count": 18446744073709551615}})", "test.count", 3},
      {R"({"test": {"count": -1}})", "test.count", 3},
  };
  for (const RangeCase& c : cases) {
    engine::ResetAllSettings();
    auto problems = engine::LoadSettingsText(c.file, "settings.json");
    ASSERT_EQ(problems.size(), 1u) << c.file;
    EXPECT_TRUE(Mentions(problems, c.key)) << problems[0];
    EXPECT_TRUE(Mentions(problems, " to ")) << "the range is said: " << problems[0];
    EXPECT_EQ(*ads::kAdvertSeconds, 5.0);
    EXPECT_EQ(*ads::kLoadSeconds, 0.1);
    EXPECT_EQ(*kTestCount, 3);
  }
  // Past what a double holds, the JSON reader refuses the whole file.
  EXPECT_EQ(engine::LoadSettingsText(R"({"ads": {"advert_seconds": 1e400}})", "s").size(), 1u);
  EXPECT_EQ(*ads::kAdvertSeconds, 5.0);
  // Inside the range, from a file and from the command line.
  EXPECT_TRUE(engine::LoadSettingsText(R"({"ads": {"advert_seconds": 0.5}, "test": {"count": 100}})", "s").empty());
  EXPECT_EQ(*ads::kAdvertSeconds, 0.5);
  EXPECT_EQ(*kTestCount, 100);
  EXPECT_EQ(engine::ApplySettingOverride("ads.advert_seconds=600"), "");
  EXPECT_EQ(*ads::kAdvertSeconds, 600.0);
  std::string err = engine::ApplySettingOverride("ads.advert_seconds=1e308");
  EXPECT_NE(err.find("ads.advert_seconds"), std::string::npos) << err;
  EXPECT_EQ(*ads::kAdvertSeconds, 600.0);
}

}  // namespace
