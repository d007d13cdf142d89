// Text helpers: tables, splits, display length, parses, joins.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "engine/log.h"
#include "support/math_system.h"
#include "support/string_control.h"

namespace {

using Row = std::map<std::string, std::string>;

// One table with its expected rows, each a map from header to cell, and the number of log lines
// the parse may write.
struct CsvCase {
  const char* name;
  std::string text;
  std::vector<Row> rows;
  int warnings;  // "Empty Data : " lines
};

TEST(Text, CsvToData) {
  // The text is cut at line feeds, so a carriage return stays in a row's last cell though not in
  // the header. A row with an empty first cell is skipped with one warning. The empty piece after
  // a trailing break counts as such a row, which is why EmptyFirstCellSkipped expects 2.
  const CsvCase cases[] = {
      {"CrLfKeepsCrInLastCell", "a\tb\r\n1\t2\r\n", {{{"a", "1"}, {"b", "2\r"}}}, 1},
      {"NoTrailingBreak", "a\tb\n1\t2", {{{"a", "1"}, {"b", "2"}}}, 0},
      {"EmptyFirstCellSkipped", "a\tb\n\t2\n3\t\n", {{{"a", "3"}, {"b", ""}}}, 2},
      {"ExtraCellsIgnored", "a\tb\n1\t2\t3", {{{"a", "1"}, {"b", "2"}}}, 0},
      {"RepeatedHeaderKeepsLater", "k\tk\n1\t2", {{{"k", "2"}}}, 0},
      {"HeaderOnly", "a\tb", {}, 0},
      {"Empty", "", {}, 0},
  };
  for (const CsvCase& c : cases) {
    // Takes out lines left by earlier code, so the count below belongs to this one parse.
    engine::TakeLogLines();
    EXPECT_EQ(MathSystem::CSV_To_Data(c.text), c.rows) << c.name;
    auto log = engine::TakeLogLines();
    EXPECT_EQ((int)log.size(), c.warnings) << c.name;
    for (auto& line : log) EXPECT_EQ(line.rfind("Empty Data : ", 0), 0u) << c.name << ": " << line;
  }
  // A plain throw check cannot look at the message, which has to name the function and quote the
  // offending row.
  try {
    MathSystem::CSV_To_Data("a\tb\tc\n1\t2\n");
    ADD_FAILURE() << "a short row is a caller error";
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("CSV_To_Data"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("1\t2"), std::string::npos) << e.what();
  }
}

TEST(Text, SplitReplaceAndJoin) {
  // Both separators cut, and empty pieces are kept: ",a;;" has three cuts and so four pieces.
  // Empty text still gives one empty piece.
  struct {
    std::string text;
    std::vector<std::string> pieces;
  } splits[] = {
      {"a,b;c", {"a", "b", "c"}},
      {",a;;", {"", "a", "", ""}},
      {"", {""}},
      {"abc", {"abc"}},
  };
  for (auto& s : splits) EXPECT_EQ(MathSystem::SplitString(s.text, ',', ';'), s.pieces) << s.text;

  // The mark is the two characters backslash and n, as typed in a table, and it becomes a real
  // line break.
  EXPECT_EQ(MathSystem::ReplaceNewLine("one\\ntwo\\n", "\\n"), "one\ntwo\n");
  // Matches are taken from the left without overlap: the first two letters become the break and
  // the third stays.
  EXPECT_EQ(MathSystem::ReplaceNewLine("aaa", "aa"), "\na");
  EXPECT_EQ(MathSystem::ReplaceNewLine("none", "|"), "none");
  // An empty mark would match at every position, so it is refused.
  EXPECT_THROW(MathSystem::ReplaceNewLine("x", ""), std::invalid_argument);

  using Quorv_StringControl::Func;
  EXPECT_EQ(Func::PlusStrings({"2", "/", "05"}), "2/05");
  EXPECT_EQ(Func::PlusStrings({}), "");
  std::string_view none;  // a null entry adds nothing
  EXPECT_EQ(Func::PlusStrings({"a", none, "b"}), "ab");
  EXPECT_EQ(Func::PlusStrings({"c"}), "c") << "each call starts empty";
}

TEST(Text, DisplayLengthCountsUtf8AndNeverReadsPastTheEnd) {
  // An ASCII character counts 1 and another decoded character 2, or 4 when it needs a pair of
  // 16-bit halves. Of broken input, a valid start that is cut short counts 2 once, so "a" and two
  // bytes of a syllable give 3. Bytes that can form no character count 2 apiece: the three of
  // EncodedHalf give 6.
  struct {
    const char* name;
    std::string bytes;
    int length;
  } cases[] = {
      {"Latin", "ab", 2},
      {"Korean", "\xea\xb0\x80\xeb\x82\x98", 4},  // two syllables
      {"Mixed", "a\xea\xb0\x80 1", 5},
      {"TwoByte", "\xc3\xa9", 2},
      {"BeyondSixteenBits", "\xf0\x9f\x98\x80", 4},  // a pair of halves
      {"Empty", "", 0},
      {"StrayByte", "\xff", 2},
      {"CutShortAtEnd", "a\xea\xb0", 3},
      {"CutShortMidText", "\xea\xb0z", 3},
      {"LoneContinuation", "\x80\x80", 4},
      {"Overlong", "\xc0\xaf", 4},
      {"EncodedHalf", "\xed\xa0\x80", 6},
      {"PastTheLastCodePoint", "\xf4\x90\x80\x80", 8},
  };
  for (auto& c : cases) {
    // An exact-size copy, so a read past the end shows under ASan.
    auto buf = std::make_unique<char[]>(c.bytes.size() + 1);
    std::copy(c.bytes.begin(), c.bytes.end(), buf.get());
    std::string_view view(buf.get(), c.bytes.size());
    EXPECT_EQ(MathSystem::GetStringLength(view), c.length) << c.name;
  }
  // A lead byte whose sequence would run past the view stops at the view.
  std::string three = "\xea\xb0\x80";
  EXPECT_EQ(MathSystem::GetStringLength(std::string_view(three.data(), 2)), 2);
}

enum class Fruit { Apple, Pear };
constexpr EnumName<Fruit> kFruitNames[] = {{"Apple", Fruit::Apple}, {"Pear", Fruit::Pear}};
// StrToEnum comes from a header above this function, so it can find it just by the argument's
// type. The parameter does nothing but select the overload, and the span stays valid because the
// table has static storage.
std::span<const EnumName<Fruit>> EnumNames(Fruit) { return kFruitNames; }

// Expected and parsed floats go through the same formatting, so they can be compared as text.
std::string Shown(float v) { return std::to_string(v); }

TEST(Text, ParsesAcceptWholeTextsAndNameTheBadOne) {
  using Parse = std::function<std::string(std::string_view)>;
  // The wrappers turn each parser's result into text, which lets one table hold parsers with
  // different return types.
  Parse to_int = [](std::string_view s) { return std::to_string(MathSystem::StrToInt(s)); };
  Parse to_uint = [](std::string_view s) { return std::to_string(MathSystem::StrToUint(s)); };
  Parse to_float = [](std::string_view s) { return Shown(MathSystem::StrToFloat(s)); };
  Parse to_bool = [](std::string_view s) { return std::string(MathSystem::StrToBool(s) ? "true" : "false"); };
  Parse to_enum = [](std::string_view s) { return std::to_string((int)MathSystem::StrToEnum<Fruit>(s)); };
  // The whole text must parse, so spaces, trailing letters and empty input fail. Values one past
  // the limits fail instead of wrapping. Case is ignored for booleans but matters for enum names.
  // A float too large for its type, such as 1e39, and "nan" are refused.
  struct {
    const char* member;
    Parse parse;
    std::string text;
    std::optional<std::string> want;  // none: a failure
  } cases[] = {
      {"StrToInt", to_int, "42", "42"},
      {"StrToInt", to_int, "-2147483648", "-2147483648"},
      {"StrToInt", to_int, "2147483648", std::nullopt},
      {"StrToInt", to_int, "4x", std::nullopt},
      {"StrToInt", to_int, " 4", std::nullopt},
      {"StrToInt", to_int, "", std::nullopt},
      {"StrToInt", to_int, "1.0", std::nullopt},
      {"StrToUint", to_uint, "4294967295", "4294967295"},
      {"StrToUint", to_uint, "-1", std::nullopt},
      {"StrToUint", to_uint, "4294967296", std::nullopt},
      {"StrToFloat", to_float, "1.5", Shown(1.5f)},
      {"StrToFloat", to_float, "-2e3", Shown(-2000.f)},
      {"StrToFloat", to_float, "1,5", std::nullopt},
      {"StrToFloat", to_float, "1e39", std::nullopt},
      {"StrToFloat", to_float, "nan", std::nullopt},
      {"StrToBool", to_bool, "True", "true"},
      {"StrToBool", to_bool, "fALSE", "false"},
      {"StrToBool", to_bool, "yes", std::nullopt},
      {"StrToBool", to_bool, "truee", std::nullopt},
      {"StrToEnum", to_enum, "Pear", "1"},
      {"StrToEnum", to_enum, "pear", std::nullopt},
      {"StrToEnum", to_enum, "Plum", std::nullopt},
  };
  for (auto& c : cases) {
    if (c.want) {
      EXPECT_EQ(c.parse(c.text), *c.want) << c.member << " \"" << c.text << "\"";
      continue;
    }
    // The message must carry the parser's name and the quoted text, so that a bad table cell can
    // be traced.
    try {
      std::string got = c.parse(c.text);
      ADD_FAILURE() << c.member << " \"" << c.text << "\" gave " << got;
    } catch (const std::invalid_argument& e) {
      std::string msg = e.what();
      EXPECT_NE(msg.find(c.member), std::string::npos) << msg;
      EXPECT_NE(msg.find("\"" + c.text + "\""), std::string::npos) << msg;
    }
  }
  // The two-argument forms report failure by returning false and reset the output: u goes from 7
  // to 12 and then to 0, and f falls back to Apple, the enumerator with value 0. The starting
  // values differ from the reset so that it shows.
  unsigned u = 7;
  EXPECT_TRUE(MathSystem::StrToUint("12", u));
  EXPECT_EQ(u, 12u);
  EXPECT_FALSE(MathSystem::StrToUint("12a", u));
  EXPECT_EQ(u, 0u);
  Fruit f = Fruit::Pear;
  EXPECT_FALSE(MathSystem::StrToEnum("Plum", f));
  EXPECT_EQ(f, Fruit::Apple);
  EXPECT_TRUE(MathSystem::StrToEnum("Pear", f));
  EXPECT_EQ(f, Fruit::Pear);
}

}  // namespace
