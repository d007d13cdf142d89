#pragma once
// Whether an outline can be a stage's pressed line: checked when the stages
// are loaded, so a bad drawing stops the game before it shows a broken candy.
#include <string>

#include "content/shapes.h"

namespace content {

// Plain candy kept between the line's outer edge and the candy's edge
// (world units).
constexpr float kRim = 0.3f;

// Empty when `o` (world units) can be carved on a candy of `candy_radius`
// with a pressed line `line` wide and the inner layer `margin` from the
// line's centre; otherwise the reason, naming where: not a loop, crossing
// itself, too small, reaching into the rim, or too narrow somewhere for the
// line or for the candy inside it.
std::string OutlineProblem(const Outline& o, float line, float margin, float candy_radius);

// Distance from `p` to the closed outline.
float DistanceToOutline(engine::Vec2 p, const Outline& o);

}  // namespace content
