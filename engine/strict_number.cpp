/*
 * Turns text into numbers through one template that reads the whole text, then refuses values that
 * are not finite or lie out of range; the public parsers only choose its type and bounds. Where
 * the library lacks from_chars for floating point, a check of the form runs before strtod or
 * strtof. The rest words ranges for error lines and checks UTF-8 one character at a time.
 */
#include "engine/strict_number.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace engine {
namespace {
#if !defined(__cpp_lib_to_chars)
// Standard libraries without from_chars for floating point (the browser
// build's): the same forms are checked by hand, then read by strtod/strtof,
// which report a value too large or too small for the type as ERANGE.
bool PlainDecimal(std::string_view t) {
  size_t i = 0, digits = 0;
  if (i < t.size() && t[i] == '-') ++i;
  while (i < t.size() && std::isdigit((unsigned char)t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.')
    for (++i; i < t.size() && std::isdigit((unsigned char)t[i]);) ++i, ++digits;
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    size_t exp_digits = 0;
    while (i < t.size() && std::isdigit((unsigned char)t[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == t.size();
}

template <class T>
bool ReadFloating(std::string_view text, T& v) {
  if (!PlainDecimal(text)) return false;
  // strtod and strtof need a terminating NUL, which a string_view does not promise.
  std::string s(text);
  // The C functions set errno on a range error but do not clear it on success, so an old ERANGE
  // would refuse a good number.
  errno = 0;
  if constexpr (std::is_same_v<T, float>) v = std::strtof(s.c_str(), nullptr);
  else v = std::strtod(s.c_str(), nullptr);
  return errno != ERANGE;
}
#endif

template <class T>
std::optional<T> Parse(std::string_view text, T min, T max) {
  if (text.empty()) return std::nullopt;
  T v{};
#if !defined(__cpp_lib_to_chars)
  if constexpr (std::is_floating_point_v<T>) {
    if (!ReadFloating(text, v)) return std::nullopt;
  } else
#endif
  {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it cannot use and reports success for "12abc";
    // comparing the end refuses such text.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  }
  // from_chars also reads "inf" and "nan", and a NaN would pass the range test below, as both
  // comparisons are false for it.
  if constexpr (std::is_floating_point_v<T>)
    if (!std::isfinite(v)) return std::nullopt;
  if (v < min || v > max) return std::nullopt;
  return v;
}

std::string Shown(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}
}  // namespace

std::optional<int64_t> ParseWhole(std::string_view text, int64_t min, int64_t max) {
  return Parse<int64_t>(text, min, max);
}
std::optional<uint64_t> ParseUnsigned(std::string_view text, uint64_t max) {
  // from_chars takes "-1" for an unsigned type as an error already.
  return Parse<uint64_t>(text, 0, max);
}
std::optional<double> ParseReal(std::string_view text, double min, double max) {
  return Parse<double>(text, min, max);
}
std::optional<float> ParseFloat(std::string_view text, float min, float max) {
  return Parse<float>(text, min, max);
}

std::string WholeRangeText(int64_t min, int64_t max) {
  return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}
std::string RealRangeText(double min, double max) { return "a number from " + Shown(min) + " to " + Shown(max); }

bool IsValidUtf8(std::string_view text) {
  auto cont = [&](size_t i) { return i < text.size() && ((unsigned char)text[i] & 0xC0) == 0x80; };
  for (size_t i = 0; i < text.size();) {
    unsigned char c = (unsigned char)text[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra;
    uint32_t cp;
    // C0 and C1 could only begin overlong two-byte forms, so the leads start at C2.
    if (c >= 0xC2 && c <= 0xDF) extra = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) extra = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) extra = 3, cp = c & 0x07;
    else return false;  // a stray continuation byte, an overlong lead, or past U+10FFFF
    for (int k = 1; k <= extra; ++k) {
      if (!cont(i + k)) return false;
      cp = (cp << 6) | ((unsigned char)text[i + k] & 0x3F);
    }
    // E0 9F BF decodes to 0x7FF, which fits in two bytes, so it is refused as overlong; F4 90 80
    // 80 gives 0x110000, past the last code point.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace engine
