#pragma once
// Pictures drawn one over another at the same place, flattened into one, so
// the screen blends one picture where it blended many.
#include <vector>

#include "engine/image.h"
#include "engine/math.h"

namespace engine {

// Writes into `out`, inside `r`, the straight-alpha picture that blended over
// any background gives what `layers` (bottom first, all out's size) blended
// over it one by one give, to within rounding (a level for each layer; none
// over an opaque pixel, blended as a software screen rounds). A pixel under
// an opaque pixel of a higher layer is not read.
void FlattenLayers(const std::vector<const Image*>& layers, Image& out, IntRect r);

}  // namespace engine
