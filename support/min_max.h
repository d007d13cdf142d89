#pragma once
// A float range, both ends inclusive; draws use the engine's generator.

class MinMaxClass {
 public:
  float min = 0;
  float max = 0;
  MinMaxClass() = default;
  MinMaxClass(float _min, float _max) : min(_min), max(_max) {}

  bool GetBetweenValue(float _var) const { return min <= _var && _var <= max; }
  float GetRanValue() const;
  // A whole number from min truncated toward zero up to max, each equally
  // likely: 1.5..3.2 gives 1, 2 or 3. Throws when there is none.
  int GetRanIntValue() const;
};
