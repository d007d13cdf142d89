#pragma once
// Joining text pieces through one shared builder.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace Quorv_StringControl {

class Func {
 public:
  Func() = delete;
  // The pieces in order with nothing between them (an empty view adds nothing).
  static std::string PlusStrings(std::span<const std::string_view> strs);
  static std::string PlusStrings(std::initializer_list<std::string_view> strs) {
    return PlusStrings(std::span<const std::string_view>(strs.begin(), strs.size()));
  }

 private:
  // Emptied at the start of every call; holds the last joined text.
  static std::string builder;
};

}  // namespace Quorv_StringControl
