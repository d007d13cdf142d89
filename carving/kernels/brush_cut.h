#pragma once
// Cutting a layer mask with a brush: the stamp-cut and the slice-cut.
//
// Coordinates are the layer's pixels: x right, y up, pixel (x, y) covers
// [x, x+1) x [y, y+1) and is sampled at its centre. The caller maps world
// units to layer pixels (or composes that mapping into a placement).
//
// A brush is an engine::Image; only its alpha is used. Its unit square
// (u, v) in [0, 1)^2, (0, 0) at the brush image's bottom-left corner, is laid
// onto the layer by a "placement": an engine::Affine2 from brush uv to layer
// pixels. The brush is sampled bilinearly, edges clamped. The samples of the
// last few brushes are kept, for every thread, while their uid and version
// stay the same: call MarkChanged after editing a brush's pixels, as for the
// renderer.
//
// Cuts only ever remove alpha:
//   new alpha = round(old alpha * (1 - brush alpha * strength)),  never above old,
// with brush alpha and strength in 0..1 (strength is the cut colour's alpha).
// RGB is left alone. Cuts do not touch the image's renderer bookkeeping
// (version, dirty): the layer uploads once per frame from its own rectangle.
#include "engine/image.h"
#include "engine/math.h"

namespace carving::kernels {

struct CutResult {
  engine::IntRect changed;  // tight bounds of the pixels whose alpha dropped; empty when none
  engine::IntRect cleared;  // tight bounds of the pixels that stopped being solid
  int solid_lost = 0;       // how many pixels stopped being solid
  // Adds another cut's result (bounds unite, losses add up).
  void Include(const CutResult& o) {
    changed.Include(o.changed);
    cleared.Include(o.cleared);
    solid_lost += o.solid_lost;
  }
};

// Brush centred on `centre`, `size` wide and high, turned `degrees`
// counter-clockwise about the view axis. Any consistent unit (pixels, world).
engine::Affine2 StampPlacement(engine::Vec2 centre, engine::Vec2 size, float degrees);

// Brush stretched over the band from `start` to `end`, `thickness` wide:
// u runs from start to end, v across the band. Zero length: an empty band.
engine::Affine2 SlicePlacement(engine::Vec2 start, engine::Vec2 end, float thickness);

// Cuts `layer` wherever a pixel centre falls inside the placed brush.
// `brush_to_layer` maps brush uv to layer pixels; a degenerate placement
// (zero area) or an empty brush cuts nothing. strength is clamped to 0..1.
// `times` > 1 makes the same cut that many times over in one pass: the same
// pixels and result as that many calls, for a fraction of the walk.
CutResult CutWithBrush(engine::Image& layer, const engine::Image& brush, const engine::Affine2& brush_to_layer,
                       float strength, int times = 1);

// Samples `brush` now, on any thread, for the cuts made with it later (on
// any thread), while its pixels stay as they are: a big brush kept for a
// rare cut (the crack) is otherwise sampled in that cut's frame.
void PrepareBrush(const engine::Image& brush);

// The two cuts in layer pixels; `colour.a` is the strength.
CutResult StampCut(engine::Image& layer, const engine::Image& brush, engine::Vec2 centre, engine::Vec2 size,
                   float degrees, engine::Color colour);
CutResult SliceCut(engine::Image& layer, const engine::Image& brush, engine::Vec2 start, engine::Vec2 end,
                   float thickness, engine::Color colour);

}  // namespace carving::kernels
