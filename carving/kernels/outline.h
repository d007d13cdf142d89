#pragma once
// Outlines of a mask's solid pixels, for polygon colliders.
//
// Outlines follow pixel edges (vertices on pixel corners, layer pixel
// coordinates, y up), one per 4-connected island: its outer ring runs
// counter-clockwise, each hole ring clockwise and lies inside the outer ring
// of the same island. Where two solid pixels touch only at a corner the
// rings stay apart, as the islands do.
//
// With tolerance 0 the rings are the exact pixel edges: their signed areas
// add up to the pixel count. With a tolerance they are Douglas-Peucker
// simplifications of a smoothed ring that cuts staircase corners through the
// midpoints of their pixel edges (as the marching-squares contour at alpha
// 128 does, within half a pixel of the edges) and keeps square corners, so
// simplifying neither inflates curves nor shaves long edges.
#include <vector>

#include "engine/image.h"
#include "engine/math.h"
#include "engine/physics2d.h"

namespace carving::kernels {

struct Outline {
  engine::Ring outer;               // counter-clockwise
  std::vector<engine::Ring> holes;  // clockwise
};

// Outlines of the solid pixels inside `rect` (pixels outside it count as
// empty), in the islands' scan order within `rect`. `tolerance` is the
// largest distance, in pixels, a simplified ring may stray from the traced one.
std::vector<Outline> TraceOutlines(const engine::Image& mask, engine::IntRect rect, float tolerance);
std::vector<Outline> TraceOutlines(const engine::Image& mask, float tolerance);

// Douglas-Peucker on a closed ring. Rings that would fall below three points
// are returned unchanged.
engine::Ring SimplifyRing(const engine::Ring& ring, float tolerance);

// Shoelace area: positive for counter-clockwise rings.
double SignedArea(const engine::Ring& ring);

}  // namespace carving::kernels
