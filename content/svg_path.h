#pragma once
// A stage's outline drawn in any vector editor: one closed SVG path (the "d"
// attribute: M L H V C Q A Z, absolute or relative), in a unit box whose
// y axis points down as the editor shows it (viewBox="0 0 1 1").
#include <stdexcept>
#include <string_view>

#include "content/shapes.h"

namespace content {

// A path that cannot be read; what() says why and where ("a bad number at
// character 14").
struct PathError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// The path's outline in the box's own coordinates, curves flattened finely,
// the closing point not repeated. Throws PathError for an empty or malformed
// path, a second outline, or one that is not closed.
Outline ReadPath(std::string_view d);

// The box placed on the candy: its centre on the candy's centre, its side
// 2 * `half_size` world units, y up.
Outline PlaceUnitBox(const Outline& box, float half_size);

}  // namespace content
