/*
 * Appends each piece to a freshly emptied shared builder, then returns a copy of it.
 */
#include "support/string_control.h"

namespace Quorv_StringControl {

std::string Func::builder;

std::string Func::PlusStrings(std::span<const std::string_view> strs) {
  builder = std::string();
  for (std::string_view s : strs) builder.append(s);
  return builder;
}

}  // namespace Quorv_StringControl
