#include "support/min_max.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/random.h"

float MinMaxClass::GetRanValue() const { return engine::RandomRange(min, max); }

int MinMaxClass::GetRanIntValue() const {
  // The candidates are start, start + 1, ... up to max; counted, not listed,
  // so a wide range costs no memory. Kept inside the int range.
  double start = std::isnan(min) ? 0.0 : std::clamp(std::trunc((double)min), (double)INT_MIN, (double)INT_MAX - 1);
  if (!((float)start <= max))
    throw std::out_of_range("GetRanIntValue: no whole number from " + std::to_string(min) + " to " +
                            std::to_string(max));
  double top = std::min(std::floor((double)max), (double)INT_MAX - 1);
  return engine::RandomRange((int)start, (int)top + 1);
}
