#pragma once
// Numbers from outside text (driver scripts, the command line, settings):
// the whole text must be one plain decimal number, finite and inside the
// given bounds. No leading sign '+', no spaces, no hex, no "nan" or "inf";
// a value too small or too large for the type is refused, not rounded.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Digits only, with an optional '-': "12", "-3". Not "1e3", ".5e1", "0x10".
std::optional<int64_t> ParseWhole(std::string_view text, int64_t min, int64_t max);
std::optional<uint64_t> ParseUnsigned(std::string_view text, uint64_t max);
// Decimal or exponent form: "0.5", "-3", "1e3", ".5e1".
std::optional<double> ParseReal(std::string_view text, double min, double max);
// As ParseReal, and representable as a float (1e39 and 1e-50 are not).
std::optional<float> ParseFloat(std::string_view text, float min, float max);

// "`what` needs a whole number from MIN to MAX" and the like, for error lines.
std::string WholeRangeText(int64_t min, int64_t max);
std::string RealRangeText(double min, double max);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace engine
