// Bad script lines never crash the driver: each one is answered with one
// JSON error line naming its line number, whether the file is checked
// before it runs or the lines come one by one from standard input.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "common/game_session.h"
#include "engine/app.h"

namespace {

// The name becomes the end of a test's name, where gtest takes only letters, digits and
// underscores and refuses duplicates.
struct BadLine {
  const char* name;
  std::string text;
};
// gtest finds this by the argument's type when it prints a parameter. Giving only the name keeps
// the rows' invalid UTF-8 bytes out of the test output.
void PrintTo(const BadLine& c, std::ostream* os) { *os << c.name; }

// A text is one line without its newline, which RunScript adds; a newline inside would shift the
// line numbers. Several rows sit just past a type: 1e39 is above the largest float, about 3.4e38,
// and 1e-50 below the smallest, though a double holds both, and 3000000000 is above 2147483647. In
// the row with a comment the command itself is good, so only the cut-off UTF-8 sequence after the
// # can get it refused.
const BadLine kBadLines[] = {
    {"DragHuge", "drag 1e39 0"},
    {"DragTooSmallForAFloat", "drag 1e-50 0"},
    {"DragNan", "drag nan 0"},
    {"PressHuge", "press 1e39 5"},
    {"PressInfinite", "press inf 5"},
    {"NeedleToHuge", "needle-to 1e39 0"},
    {"NeedleToNan", "needle-to nan nan"},
    {"SecondsUnderflow", "seconds 1e-400"},
    {"SecondsNegative", "seconds -1"},
    {"StagePastAnInt", "stage 3000000000"},
    {"StageNegative", "stage -1"},
    {"FramesExponentWithPoint", "frames .5e1"},
    {"FramesExponent", "frames 1e3"},
    {"FramesHex", "frames 0x10"},
    {"FramesPlusSign", "frames +5"},
    {"FramesTooMany", "frames 10000001"},
    {"UnknownCommandNotUtf8", "\xff"},
    {"TapPathNotUtf8", "tap \xc3\x28"},
    {"CommentNotUtf8", "frames 1 # \xe2\x82"},
    {"OverlongSlash", "tap \xc0\xaf"},
    {"Surrogate", "tap \xed\xa0\x80"},
};

class BadDriverLine : public ::testing::TestWithParam<BadLine> {
 protected:
  // gtest calls this once before the suite's first case, so the cases share one running game. Its
  // frame counter keeps growing from case to case, which is why RunScript reports a difference and
  // not the counter itself.
  static void SetUpTestSuite() {
    session_ = new GameSession("bad-input", Build::Play);  // the driver and the game's commands suffice
    session_->Start();
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }

  // Runs "frames 1" then the bad line; returns the exit status and what was printed.
  static int RunScript(bool check_first, std::vector<std::string>& printed, long long& frames_run) {
    std::ostringstream out;
    engine::Driver driver(session_->Tree(), out);
    // The session has already run frames for earlier cases, so only the distance from here belongs
    // to this script.
    long long before = session_->Tree().time().frame;
    std::istringstream in("frames 1\n" + GetParam().text + "\nframes 1\n");
    int status = driver.Run(in, check_first);
    frames_run = session_->Tree().time().frame - before;
    std::istringstream lines(out.str());
    // Lines are appended, so the caller has to pass an empty vector for the count of one to hold.
    for (std::string l; std::getline(lines, l);) printed.push_back(l);
    return status;
  }

  // A failed ASSERT leaves only this helper; the calling test still goes on to its frame check.
  static void ExpectOneErrorLine(const std::vector<std::string>& printed) {
    ASSERT_EQ(printed.size(), 1u);
    // A strict parse: the line is valid JSON and valid UTF-8.
    nlohmann::json j = nlohmann::json::parse(printed[0], nullptr, false);
    // With exceptions turned off, a failed parse comes back as a discarded value, so this has to
    // be checked before the fields are read.
    ASSERT_FALSE(j.is_discarded()) << printed[0];
    ASSERT_TRUE(j.contains("error") && j["error"].is_string()) << printed[0];
    EXPECT_FALSE(j["error"].get<std::string>().empty());
    // A missing "line" reads as 0 and fails here too.
    EXPECT_EQ(j.value("line", 0), 2) << printed[0];
  }

  static inline GameSession* session_ = nullptr;
};

TEST_P(BadDriverLine, FileCheckRefusesItBeforeAnythingRuns) {
  std::vector<std::string> printed;
  long long frames = -1;
  EXPECT_EQ(RunScript(true, printed, frames), 2);
  ExpectOneErrorLine(printed);
  EXPECT_EQ(frames, 0);
}

TEST_P(BadDriverLine, StandardInputStopsThereAfterTheLinesBefore) {
  std::vector<std::string> printed;
  long long frames = -1;
  EXPECT_EQ(RunScript(false, printed, frames), 2);
  ExpectOneErrorLine(printed);
  EXPECT_EQ(frames, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadDriverLine, ::testing::ValuesIn(kBadLines),
                         [](const auto& p) { return std::string(p.param.name); });

// The strict parsers still take every ordinary form.
TEST(GoodDriverLines, OrdinaryNumbersRun) {
  GameSession s("good-input", Build::Play);
  s.Start();
  // Three of these lines answer: the first dump, the refused stage 99999 and the last dump. That
  // gives the three entries checked below.
  auto lines = s.Run(
      "frames 2\nseconds 0.25\nseconds 1e-1\npress 540 900\ndrag -3.5 1e1\ndrag .5e1 0\n"
      "needle-to 0.25 -0.5\nframes 2\ndump\nrelease\nstage 1\nstage 99999\ndump\n");
  ASSERT_EQ(lines.size(), 3u);
  // At 60 frames a second, 0.25 seconds is 15 frames and 1e-1 is 6. With the two "frames 2" lines
  // that makes 25; the press, drag and needle-to lines add none.
  EXPECT_EQ(lines[0]["frame"].get<long long>(), 2 + 15 + 6 + 2);
  EXPECT_TRUE(lines[0]["Needle"]["x"].is_number()) << lines[0]["Needle"];
  EXPECT_TRUE(lines[0]["Needle"]["y"].is_number()) << lines[0]["Needle"];
  // A stage past the last one is answered when it runs, and nothing changes.
  EXPECT_TRUE(lines[1].contains("error")) << lines[1];
  EXPECT_EQ(lines[1].value("stage", -1), 99999);
  // Stage 1 took hold, and the refused stage after it left the index there.
  EXPECT_EQ(lines[2]["Index"], 1);
}

}  // namespace

// The command line's numbers are as strict as the script's.
TEST(CommandLine, SeedAndFramesTakeOnlyWholeNumbersInRange) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  // The seed's upper end is the largest signed 64-bit number: 9223372036854775807 passes, while
  // 18446744073709551615, which still fits an unsigned one, is refused.
  const Case cases[] = {
      {{"--seed", "5"}, true},
      {{"--seed", "9223372036854775807"}, true},
      {{"--seed", "-1"}, false},
      {{"--seed", "18446744073709551615"}, false},
      {{"--seed", "99999999999999999999"}, false},
      {{"--seed", "1e3"}, false},
      {{"--seed", ""}, false},
      {{"--frames", "30"}, true},
      {{"--frames", "0"}, false},
      {{"--frames", "3x"}, false},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("dalgona")};
    // The pointers lead into the strings of the case, which outlive the call; the cast is there
    // because argv holds plain char pointers.
    for (auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    engine::AppOptions o;
    std::string msg;
    EXPECT_EQ(engine::ParseAppOptions((int)argv.size(), argv.data(), o, msg) == engine::ParsedOptions::Run, c.ok)
        << c.args[0] << " " << c.args[1];
    // A refusal has to name the option at fault, not just fail.
    if (!c.ok) {
      EXPECT_NE(msg.find(c.args[0]), std::string::npos) << msg;
    }
  }
}

namespace {
// The arguments are taken by value so that data() gives writable text. The pointers are good only
// until this returns, and the array has no closing null, so argc alone marks its end.
engine::ParsedOptions Parse(std::vector<std::string> args, engine::AppOptions& o, std::string& msg) {
  std::vector<char*> argv{const_cast<char*>("dalgona")};
  for (auto& a : args) argv.push_back(a.data());
  return engine::ParseAppOptions((int)argv.size(), argv.data(), o, msg);
}
}  // namespace

TEST(CommandLine, EachOptionLandsInItsField) {
  engine::AppOptions o;
  std::string msg;
  ASSERT_EQ(Parse({"--headless", "--script", "s.txt", "--seed", "42", "--save-dir", "/tmp/d", "--config", "c.json",
                   "--set", "ads.mode=skip", "--frames", "30", "--screenshot", "x.png", "--log"},
                  o, msg),
            engine::ParsedOptions::Run)
      << msg;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.script, "s.txt");
  EXPECT_TRUE(o.seeded);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.config, "c.json");
  // --save-dir is turned into an override of save.dir and shares one list with --set, in the order
  // given on the command line.
  EXPECT_EQ(o.overrides, (std::vector<std::string>{"save.dir=/tmp/d", "ads.mode=skip"}));
  EXPECT_EQ(o.quit_after_frames, 30);
  EXPECT_EQ(o.screenshot_at_exit, "x.png");
  EXPECT_TRUE(o.echo_log);
}

TEST(CommandLine, HelpUnknownAndMissingValuesAreToldApart) {
  const char* options[] = {"--headless", "--script", "--seed", "--save-dir", "--config",
                           "--set",      "--frames", "--screenshot", "--log"};
  struct Case {
    std::vector<std::string> args;
    engine::ParsedOptions result;
    std::string names;  // in the message
    bool usage;         // the message is followed by the usage, every option in it
  } cases[] = {
      {{"--help"}, engine::ParsedOptions::Help, "usage", true},
      {{"-h"}, engine::ParsedOptions::Help, "usage", true},
      {{"--log", "--help", "--bogus"}, engine::ParsedOptions::Help, "usage", true},  // help wins before what follows
      {{"--bogus"}, engine::ParsedOptions::Bad, "unknown option --bogus", true},
      {{"--headless", "seed"}, engine::ParsedOptions::Bad, "unknown option seed", true},
      {{"--script"}, engine::ParsedOptions::Bad, "--script needs a value", true},
      {{"--seed", "7", "--set"}, engine::ParsedOptions::Bad, "--set needs a value", true},
      {{"--frames", "-2"}, engine::ParsedOptions::Bad, "--frames needs", false},
  };
  for (const Case& c : cases) {
    engine::AppOptions o;
    std::string msg;
    EXPECT_EQ(Parse(c.args, o, msg), c.result) << c.args[0];
    EXPECT_NE(msg.find(c.names), std::string::npos) << msg;
    // Help and mistakes in the options themselves bring the full usage, checked option by option.
    // A bad value, as in --frames -2, brings only its own message.
    if (c.usage)
      for (const char* name : options) EXPECT_NE(msg.find(name), std::string::npos) << c.args[0] << ": " << name;
    else
      EXPECT_EQ(msg.find("usage"), std::string::npos) << msg;
  }
}

TEST(CommandLine, HelpGoesToStandardOutputAndAMistakeToStandardError) {
  struct Case {
    const char* arg;
    int status;
    bool on_stdout;
  } cases[] = {{"--help", 0, true}, {"--bogus", 2, false}};
  for (const Case& c : cases) {
    char* argv[] = {const_cast<char*>("dalgona"), const_cast<char*>(c.arg)};
    // Both captures have to start before RunApp and are ended by the two reads after it, so the
    // next case can start its own.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = engine::RunApp(2, argv, {});
    const std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << c.arg;
    // Comparing the two truths checks both directions: for --help the usage must be on standard
    // output and also absent from standard error.
    EXPECT_EQ(out.find("usage") != std::string::npos, c.on_stdout) << c.arg;
    EXPECT_EQ(err.find("usage") != std::string::npos, !c.on_stdout) << c.arg;
  }
}
