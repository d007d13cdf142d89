#pragma once
// How close carving is to cracking the candy. A crack comes from the cut
// touching the layer that must not split: a graze along its edge can cut a
// crumb loose, and one loose crumb breaks the candy. So the measure is the
// cut's clearance from that layer's solid candy.
#include "carving/destructible_layer.h"
#include "engine/math.h"

struct NearMissReading {
  float level = 0;        // 0: more than `range` clear; 1: the cut touches solid candy
  engine::Vec2 nearest;   // the nearest solid candy (world), when found
  bool found = false;     // any solid candy within the cut's radius plus `range`
};

// `tip`: the cutting point; `cut_radius`: half the needle's cut; `range`:
// the clearance at which the warning begins. World units.
NearMissReading MeasureNearMiss(const DestructibleLayer& marked, engine::Vec2 tip, float cut_radius, float range);
