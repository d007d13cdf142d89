// The helper library's text readers: tables, display length, number, flag
// and time parses, splits. Only their own failures may come out.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "engine/log.h"
#include "support/math_system.h"
#include "support/min_max.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text((const char*)data, size);
  // Never more than two per byte, whatever the bytes.
  if ((size_t)MathSystem::GetStringLength(text) > 2 * size) __builtin_trap();
  try {
    for (const auto& row : MathSystem::CSV_To_Data(text))
      if (row.empty()) __builtin_trap();
  } catch (const std::out_of_range&) {
  }
  engine::TakeLogLines();
  try {
    // A time that reads back shows the clock digits it was given.
    std::string shown = MathSystem::GetTimeToStr(MathSystem::StrToTime(text));
    if (shown != text.substr(11)) __builtin_trap();
  } catch (const std::invalid_argument&) {
  }
  auto parse = [&](auto fn) {
    try {
      fn();
    } catch (const std::invalid_argument&) {
    }
  };
  parse([&] { (void)MathSystem::StrToInt(text); });
  parse([&] { (void)MathSystem::StrToUint(text); });
  parse([&] { (void)MathSystem::StrToFloat(text); });
  parse([&] { (void)MathSystem::StrToBool(text); });
  if (MathSystem::SplitString(text, '\t', '\n').empty()) __builtin_trap();
  if (size >= 8) {
    float a, b;
    std::memcpy(&a, data, 4);
    std::memcpy(&b, data + 4, 4);
    (void)MathSystem::GetTimeFromsecond(a);
    try {
      int v = MinMaxClass(a, b).GetRanIntValue();
      if ((float)v > b + 1) __builtin_trap();
    } catch (const std::out_of_range&) {
    }
    float angle = MathSystem::GetAngle({a, b}, {b, a});
    if (!(angle >= 0 && angle < 360) && !std::isnan(angle)) __builtin_trap();
  }
  return 0;
}
