#pragma once
// The game's static helper library.
#include <map>
#include <stdexcept>
#include <vector>

#include "engine/random.h"

class MathSystem {
 public:
  MathSystem() = delete;

  // Set-map test: true only when the key is stored with the value true.
  template <class T>
  static bool GetDictionaryValueOverZero(const T& key, const std::map<T, bool>& values) {
    auto it = values.find(key);
    return it != values.end() && it->second;
  }
  // True only when the key is stored with a value above 0.
  template <class T>
  static bool GetDictionaryValueOverZero(const T& key, const std::map<T, int>& values) {
    auto it = values.find(key);
    return it != values.end() && it->second > 0;
  }

  // A uniformly drawn element; the list must not be empty (callers test first).
  template <class T>
  static T GetRandom(const std::vector<T>& data) {
    if (data.empty()) throw std::out_of_range("GetRandom: the list is empty");
    int i = engine::RandomRange(0, (int)data.size());
    if (i >= (int)data.size()) i = 0;
    return data[i];
  }
};
