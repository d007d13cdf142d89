#pragma once
// Procedural stand-ins for a candy's layers and the needle's brushes, sized
// like the game's: the candy is about 10 world units across its mask.
#include <vector>

#include "carving/kernels/island_map.h"
#include "engine/image.h"
#include "engine/math.h"

namespace carving_bench {

inline constexpr float kCandyUnits = 10.f;  // world units across a layer's mask
inline constexpr float kNeedleUnits = 0.2f; // needle stamp and groove width
inline constexpr float kStepUnits = 0.015f; // needle travel per fixed step
inline constexpr float kCrackUnits = 7.5f;  // game-over crack stamp

inline float PixelsPerUnit(int size) { return size / kCandyUnits; }

// The three layers: candy body (a disc), the pressed line (a band round a
// circle) and the inside of the shape (a smaller disc). Soft 2-pixel edges.
std::vector<engine::Image> CandyLayers(int size);
inline float LineRadius(int size) { return 0.28f * size; }

// A round brush with a soft rim, as a needle tip.
engine::Image NeedleBrush();
// Jagged cracks from the centre outward on a clear brush.
engine::Image CrackBrush();

// The binary mask OpenCV labels: 255 where solid.
std::vector<uint8_t> SolidBytes(const engine::Image& mask);

}  // namespace carving_bench
