// Settings that would break the game are refused with a message naming them,
// and their defaults kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ad_settings.h"
#include "data/data_save_load.h"
#include "engine/platform.h"
#include "engine/settings.h"

namespace {

// A whole-number setting of the test's own, default 3 and range 0 to 100, known to the loader
// under "test.count" like the game's settings.
engine::Setting<int> kTestCount{"test.count", 3, 0, 100};

// False for an empty list, so a check with it also fails when no problem was reported.
bool Mentions(const std::vector<std::string>& problems, const std::string& word) {
  for (auto& p : problems)
    if (p.find(word) != std::string::npos) return true;
  return false;
}

// Wraps inner in depth objects: Nested(2, "1") gives {"a":{"a":1}}. Loops build it, so a depth of
// 30000 costs no call stack here.
std::string Nested(int depth, const std::string& inner) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "{\"a\":";
  s += inner;
  for (int i = 0; i < depth; ++i) s += "}";
  return s;
}

// Settings are shared by the whole process. Resetting on both sides keeps a test from seeing
// values left by another one and from leaving its own behind.
struct Fixture : ::testing::Test {
  void SetUp() override { engine::ResetAllSettings(); }
  void TearDown() override { engine::ResetAllSettings(); }
};

TEST_F(Fixture, ADeeplyNestedFileIsRefusedWholeWithAMessage) {
  const std::string deep_object = Nested(30000, "1");
  const std::string deep_array = std::string(30000, '[') + std::string(30000, ']');
  for (const std::string& deep : {deep_object, deep_array}) {
    // The good advert_seconds stands before the deep part, so a loader that applied values as it
    // read them would already have set 9 when it met the nesting.
    auto problems = engine::LoadSettingsText("{\"ads\": {\"advert_seconds\": 9}, \"x\": " + deep + "}", "deep.json");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(Mentions(problems, "deeper than")) << problems[0];
    EXPECT_TRUE(Mentions(problems, "deep.json")) << problems[0];
    EXPECT_EQ(*ads::kAdvertSeconds, 5.0) << "nothing of a refused file is applied";
  }
  // At the bound it is an ordinary file (one unknown key).
  auto problems = engine::LoadSettingsText(Nested(engine::kMaxSettingsDepth, "1"), "ok.json");
  // The one problem is the unknown key "a", which shows that the depth itself was accepted; one
  // level more is refused below.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(Mentions(problems, "unknown setting")) << problems[0];
  EXPECT_FALSE(engine::LoadSettingsText(Nested(engine::kMaxSettingsDepth + 1, "1"), "x.json").empty());
  // A value set from the command line is bounded the same way.
  std::string deep_value(100000, '[');
  // An override answers with an empty string when it is applied and with a message otherwise.
  EXPECT_NE(engine::ApplySettingOverride("test.count=" + deep_value), "");
}

struct RangeCase {
  const char* file;
  const char* key;
  double kept;
};

TEST_F(Fixture, NumbersOutsideTheirRangeAreNamedAndKeepTheDefault) {
  // The two large counts do not fit a 32-bit int: 5000000000 is past 4294967295, and
  // 18446744073709551615 fills 64 bits and would become -1 if cut down. They have to be refused by
  // their real value, not by what is left after a conversion.
  const RangeCase cases[] = {
      {R"({"ads": {"advert_seconds": 1e308}})", "ads.advert_seconds", 5.0},
      {R"({"ads": {"advert_seconds": -1}})", "ads.advert_seconds", 5.0},
      {R"({"ads": {"load_seconds": 3600}})", "ads.load_seconds", 0.1},
      {R"({"test": {"count": 5000000000}})", "test.count", 3},
      {R"({"test": {"count": 18446744073709551615}})", "test.count", 3},
      {R"({"test": {"count": -1}})", "test.count", 3},
  };
  for (const RangeCase& c : cases) {
    // Starts the row from the defaults, so the three values checked at its end depend on this file
    // alone.
    engine::ResetAllSettings();
    auto problems = engine::LoadSettingsText(c.file, "settings.json");
    ASSERT_EQ(problems.size(), 1u) << c.file;
    EXPECT_TRUE(Mentions(problems, c.key)) << problems[0];
    EXPECT_TRUE(Mentions(problems, " to ")) << "the range is said: " << problems[0];
    EXPECT_EQ(*ads::kAdvertSeconds, 5.0);
    EXPECT_EQ(*ads::kLoadSeconds, 0.1);
    EXPECT_EQ(*kTestCount, 3);
  }
  // Inside the range, from a file and from the command line.
  EXPECT_TRUE(engine::LoadSettingsText(R"({"ads": {"advert_seconds": 0.5}, "test": {"count": 100}})", "s").empty());
  EXPECT_EQ(*ads::kAdvertSeconds, 0.5);
  // 100 is the top of the range, so the bounds themselves are allowed; 600 below is the same for
  // advert_seconds.
  EXPECT_EQ(*kTestCount, 100);
  EXPECT_EQ(engine::ApplySettingOverride("ads.advert_seconds=600"), "");
  EXPECT_EQ(*ads::kAdvertSeconds, 600.0);
  std::string err = engine::ApplySettingOverride("ads.advert_seconds=1e308");
  EXPECT_NE(err.find("ads.advert_seconds"), std::string::npos) << err;
  // A refused override leaves the value in force, 600 here, and does not go back to the default of
  // 5.
  EXPECT_EQ(*ads::kAdvertSeconds, 600.0);
}

struct TooLargeCase {
  const char* name;
  std::string file;
  // The number of entries is also the number of messages expected, so an extra message fails the
  // case.
  std::vector<std::string> said;  // each in one of the messages
};

// A number no double holds is refused for its own key; the rest of the file
// is applied, and nulls around it keep their own messages.
TEST_F(Fixture, ANumberTooLargeForAnyTypeRefusesOnlyItsValue) {
  // A double ends near 1.8e308. A number of 400 digits is past that, so the message can only
  // repeat it from the file's own text.
  const std::string digits(400, '9');
  // The rows all set load_seconds to 1, some before and some after the bad number, to show that
  // reading goes on past it and keeps what came earlier.
  const TooLargeCase cases[] = {
      {"exponent", R"({"ads": {"advert_seconds": 1e400, "load_seconds": 1}})",
       {R"("ads.advert_seconds" = 1e400 is not a number from 0 to 600)"}},
      {"negative", R"({"ads": {"load_seconds": 1, "advert_seconds": -1E+400}})",
       {R"("ads.advert_seconds" = -1E+400 is not)"}},
      {"whole number of 400 digits", R"({"test": {"count": )" + digits + R"(}, "ads": {"load_seconds": 1}})",
       {"\"test.count\" = " + digits + " is not a whole number from 0 to 100"}},
      {"between nulls",
       R"({"save": {"dir": null}, "ads": {"advert_seconds": 2e999, "load_seconds": 1}, "platform": null})",
       {R"("save.dir" = null is not text)", R"("ads.advert_seconds" = 2e999 is not)",
        R"("platform" = null is not one of)"}},
      {"for text", R"({"ads": {"mode": 1e400, "load_seconds": 1}})", {R"("ads.mode" = 1e400 is not one of)"}},
  };
  for (const TooLargeCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::ResetAllSettings();
    auto problems = engine::LoadSettingsText(c.file, "settings.json");
    ASSERT_EQ(problems.size(), c.said.size()) << testing::PrintToString(problems);
    for (const std::string& said : c.said) EXPECT_TRUE(Mentions(problems, said)) << said;
    EXPECT_EQ(*ads::kLoadSeconds, 1.0) << "the rest of the file is applied";
    EXPECT_EQ(*ads::kAdvertSeconds, 5.0);
    EXPECT_EQ(*kTestCount, 3);
  }
  // The same text inside a string is only text.
  EXPECT_TRUE(engine::LoadSettingsText(R"({"save": {"dir": "/tmp/1e400 \" 1e400"}})", "s").empty());
  // The escaped quote stands between the two 1e400, so a search for numbers that took it for the
  // end of the string would wrongly pick up the second one.
  EXPECT_EQ(*kSaveDir, "/tmp/1e400 \" 1e400");
  // And from the command line.
  const std::string err = engine::ApplySettingOverride("ads.advert_seconds=1e400");
  EXPECT_NE(err.find("ads.advert_seconds"), std::string::npos) << err;
  EXPECT_NE(err.find("1e400"), std::string::npos) << err;
}

struct ChoiceCase {
  const char* key;
  std::string value;  // as JSON
  // The words as the message lists them, in that order and with their quotes.
  std::string choices;
};

// Every setting with a fixed set of words refuses anything else, from the
// file and from the command line, naming the value and the choices.
TEST_F(Fixture, WordsOutsideTheirChoicesAreNamedWithTheChoices) {
  const std::string platforms = R"("desktop", "android", "ios")";
  const std::string modes = R"("ready", "skip", "none", "primary-none")";
  // The match is exact: "Android" is wrong only in its capital, "ready " only in its trailing
  // space, and 3 is not text at all.
  const ChoiceCase cases[] = {
      {"platform", R"("windows")", platforms}, {"platform", R"("Android")", platforms},
      {"platform", R"("")", platforms},        {"platform", "3", platforms},
      {"ads.mode", R"("sometimes")", modes},   {"ads.mode", R"("ready ")", modes},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    engine::ResetAllSettings();
    const std::string key(c.key);
    // A dotted key is a path in the file: ads.mode is "mode" inside "ads", while platform stands
    // at the top.
    const std::string file = key == "platform" ? "{\"platform\": " + c.value + "}"
                                               : "{\"ads\": {\"mode\": " + c.value + "}}";
    auto problems = engine::LoadSettingsText(file, "settings.json");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("\"" + key + "\" = " + c.value + " is not one of " + c.choices), std::string::npos)
        << problems[0];
    // The command line takes the word without JSON quotes: "windows" loses them, the empty text
    // becomes nothing, and 3 stays as it is.
    const std::string bare = c.value.front() == '"' ? c.value.substr(1, c.value.size() - 2) : c.value;
    const std::string err = engine::ApplySettingOverride(key + "=" + bare);
    EXPECT_NE(err.find(key), std::string::npos) << err;
    // The override's message puts quotes around whatever was typed, so 3 shows as "3" here but
    // bare in the message for the file.
    EXPECT_NE(err.find("\"" + bare + "\""), std::string::npos) << err;
    EXPECT_NE(err.find(c.choices), std::string::npos) << err;
    // Checked after both refusals, so neither the file nor the override may have changed the
    // value.
    EXPECT_EQ(engine::CurrentPlatform(), engine::Platform::Desktop);
    EXPECT_EQ(*ads::kMode, "ready");
  }
  EXPECT_TRUE(engine::LoadSettingsText(R"({"platform": "ios", "ads": {"mode": "primary-none"}})", "s").empty());
  EXPECT_EQ(engine::CurrentPlatform(), engine::Platform::IOS);
  EXPECT_EQ(*ads::kMode, "primary-none");
  // An override replaces the value that the file has just set.
  EXPECT_EQ(engine::ApplySettingOverride("platform=android"), "");
  EXPECT_EQ(engine::CurrentPlatform(), engine::Platform::Android);
}

// A NUL would cut the folder short where it is handed to the system.
TEST_F(Fixture, TextWithANulIsRefused) {
  auto problems = engine::LoadSettingsText(R"({"save": {"dir": "/tmp/a\u0000b", "key": "0123456\u000089abcdef"}})", "s");
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("\"save.dir\" = \"/tmp/a\\u0000b\" holds a NUL character"), std::string::npos)
      << problems[0];
  // The message for save.key shows (hidden) in place of the value, so the key does not end up in
  // printed problems.
  EXPECT_NE(problems[1].find("\"save.key\" = (hidden) holds a NUL character"), std::string::npos) << problems[1];
  EXPECT_EQ(*kSaveDir, "");
  EXPECT_EQ(*Quorv_FileIO::kSaveKey, "Tp4wKz9mQx2rLd7v");
  // The value is given as quoted JSON text here, so that its escape is read as a NUL.
  const std::string err = engine::ApplySettingOverride(R"(save.dir="/tmp/a\u0000b")");
  EXPECT_NE(err.find("holds a NUL character"), std::string::npos) << err;
  EXPECT_EQ(*kSaveDir, "");
}

}  // namespace
