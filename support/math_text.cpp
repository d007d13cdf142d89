// MathSystem: text helpers.
#include <climits>
#include <cfloat>

#include "engine/log.h"
#include "engine/strict_number.h"
#include "support/math_system.h"

namespace {

// Cuts at each character is_sep accepts and drops it, so n separators give n + 1 pieces: "a\t\tb"
// cut at tabs gives "a", "" and "b". There is at least one piece even for an empty text, which
// lets CSV_To_Data read element 0 without a check.
template <class Pred>
std::vector<std::string> SplitKeepEmpty(std::string_view s, Pred is_sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (is_sep(s[i])) {
      out.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
  out.emplace_back(s.substr(start));
  return out;
}

[[noreturn]] void BadText(const char* member, const char* want, std::string_view text) {
  throw std::invalid_argument(std::string(member) + ": " + want + ", got \"" + std::string(text) + "\"");
}

}  // namespace

// The first line names the columns and each later line becomes one map from column name to cell.
// If a name appears twice, the later column's cell stays.
std::vector<std::map<std::string, std::string>> MathSystem::CSV_To_Data(std::string_view _str) {
  std::vector<std::string> lines = SplitKeepEmpty(_str, [](char c) { return c == '\n'; });
  std::vector<std::string> header = SplitKeepEmpty(lines[0], [](char c) { return c == '\t'; });
  for (std::string& h : header) std::erase(h, '\r');
  std::vector<std::map<std::string, std::string>> rows;
  for (size_t li = 1; li < lines.size(); ++li) {
    std::vector<std::string> cells = SplitKeepEmpty(lines[li], [](char c) { return c == '\t'; });
    // Also catches the empty piece after a final newline, so a text ending in one logs a line here
    // and adds no row.
    if (cells[0].empty()) {
      engine::Log("Empty Data : " + lines[li]);
      continue;
    }
    if (cells.size() < header.size())
      throw std::out_of_range("CSV_To_Data: line " + std::to_string(li + 1) + " has " + std::to_string(cells.size()) +
                              " cells, the header " + std::to_string(header.size()) + ": \"" + lines[li] + "\"");
    auto& row = rows.emplace_back();
    for (size_t j = 0; j < header.size(); ++j) row[header[j]] = cells[j];
  }
  return rows;
}

// _Change is the text searched for, not the replacement. Matches do not overlap: "aa" in "aaa"
// gives a newline and "a".
std::string MathSystem::ReplaceNewLine(std::string_view _str, std::string_view _Change) {
  // An empty search text would match without moving at forward, and the loop would not end.
  if (_Change.empty()) throw std::invalid_argument("ReplaceNewLine: the text to replace is empty");
  std::string out;
  size_t at = 0;
  for (size_t hit; (hit = _str.find(_Change, at)) != std::string_view::npos; at = hit + _Change.size()) {
    out.append(_str.substr(at, hit - at));
    out.push_back('\n');
  }
  out.append(_str.substr(at));
  return out;
}

// The two characters are equal separators, not a checked pair: "[b]" with '[' and ']' gives "",
// "b" and "".
std::vector<std::string> MathSystem::SplitString(std::string_view _str, char _Start, char _End) {
  return SplitKeepEmpty(_str, [&](char c) { return c == _Start || c == _End; });
}

int MathSystem::GetStringLength(std::string_view _str) {
  // Counted per 16-bit unit as a one-character UTF-8 text, capped at 2 bytes:
  // ASCII 1, the rest of the 16-bit range 2, a pair of halves 2 + 2. A
  // malformed run (the longest start of a valid sequence, or one stray byte)
  // reads as one replacement character, 2.
  int n = 0;
  size_t i = 0;
  const size_t size = _str.size();
  while (i < size) {
    unsigned char c = (unsigned char)_str[i];
    if (c < 0x80) {
      ++n;
      ++i;
      continue;
    }
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed second byte
    // Bytes that match no branch, such as 0x80 to 0xC1, keep need at 0 and count as one stray
    // byte. The narrowed lo and hi refuse overlong forms after 0xE0 and 0xF0, and values above
    // U+10FFFF after 0xF4.
    if (c >= 0xC2 && c <= 0xDF) need = 1;
    else if (c == 0xE0) need = 2, lo = 0xA0;
    else if (c == 0xED) need = 2, hi = 0x9F;  // no encoded halves
    else if (c >= 0xE1 && c <= 0xEF) need = 2;
    else if (c == 0xF0) need = 3, lo = 0x90;
    else if (c == 0xF4) need = 3, hi = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3) need = 3;
    size_t j = i + 1;
    int got = 0;
    // j stays on the byte that did not fit, so that byte starts the next round: E2 82 41 counts 2
    // for the broken run and 1 for the 'A', 3 in all.
    while (got < need && j < size) {
      unsigned char b = (unsigned char)_str[j];
      bool ok = got == 0 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
      if (!ok) break;
      ++j;
      ++got;
    }
    n += (need == 3 && got == 3) ? 4 : 2;
    i = j;
  }
  return n;
}

bool MathSystem::StrToBool(std::string_view _str) {
  auto is = [&](std::string_view word) {
    // The size is compared first because std::equal walks word by the length of _str. Setting bit
    // 0x20 lowers ASCII capitals, so "TRUE" matches "true".
    return _str.size() == word.size() &&
           std::equal(_str.begin(), _str.end(), word.begin(), [](char a, char b) { return (a | 0x20) == b; });
  };
  if (is("true")) return true;
  if (is("false")) return false;
  BadText("StrToBool", "needs True or False", _str);
}

int MathSystem::StrToInt(std::string_view _str) {
  auto v = engine::ParseWhole(_str, INT_MIN, INT_MAX);
  if (!v) BadText("StrToInt", "needs a whole number that fits an int", _str);
  return (int)*v;
}

unsigned MathSystem::StrToUint(std::string_view _str) {
  unsigned v;
  if (!StrToUint(_str, v)) BadText("StrToUint", "needs a whole number from 0 to 4294967295", _str);
  return v;
}

// data is written on failure too, as 0, so the throwing overload may pass an uninitialised v.
bool MathSystem::StrToUint(std::string_view _str, unsigned& data) {
  auto v = engine::ParseUnsigned(_str, UINT_MAX);
  data = v ? (unsigned)*v : 0;
  return v.has_value();
}

float MathSystem::StrToFloat(std::string_view _str) {
  auto v = engine::ParseFloat(_str, -FLT_MAX, FLT_MAX);
  if (!v) BadText("StrToFloat", "needs a decimal number", _str);
  return *v;
}
