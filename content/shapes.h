#pragma once
// The pressed shapes, as closed outlines in world units around the candy's
// centre. Curves are sampled finely; corners are kept exact.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/math.h"

namespace content {

using Outline = std::vector<engine::Vec2>;

// Builds the outline a stage describes: {"shape": "star", "size": 1.5, ...}.
// Throws std::invalid_argument for an unknown shape or a bad parameter.
Outline MakeShape(const nlohmann::json& plan);

// Names the outline a stage shows, so that two stages showing the same
// object have the same key: "star5", "polygon6", "heart".
std::string ShapeKey(const nlohmann::json& plan);

// Total length of a closed outline.
float Perimeter(const Outline& o);
// Points every `step` world units along the closed outline, starting at its
// first point (corners included).
Outline Resample(const Outline& o, float step);

}  // namespace content
