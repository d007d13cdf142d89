#pragma once
// The game's pictures, made by code at start-up (sounds: content/sounds.h).
#include <vector>

#include "engine/image.h"
#include "engine/render2d.h"

namespace content {

// Side of the shop's plate pictures: a cell shows a plate 128 logical pixels
// across, so this stays sharp in a window up to twice the logical size (a
// phone's screen is about 1.2 times it).
inline constexpr int kPlateIconPixels = 256;

struct Art {
  std::vector<engine::Sprite> needles;  // needle skins (world sprites)
  std::vector<engine::Sprite> plates;   // plate skins: 0..8 for gems, 9.. by advert
  // The same plates painted small, for the shop's cells: twelve shown at
  // once, 640 pixels each would be 20 MB.
  std::vector<engine::Sprite> plate_icons;
  std::vector<engine::Sprite> timers;   // countdown backgrounds
  std::vector<engine::Sprite> digits;   // 0..9, white, tinted by the countdown
  engine::Sprite colon;
  engine::Sprite key_on, key_off;       // UI key row
  engine::Sprite key_item, gem_item;    // world items in a candy
  engine::Sprite star_on, star_off;
  engine::Sprite gem_icon;
  engine::Sprite box_closed, box_open;  // chest room
  engine::Sprite box_lid;               // the closed box's lid alone, where it sits
  engine::Sprite red_dot;
  engine::Sprite lock;
  engine::Sprite needle_target;         // the ring under a raised needle
  engine::Sprite crumb;                 // a carving crumb, white: tinted by the needle's particles
  engine::ImagePtr needle_brush;        // the needle's stamp and line brush
  engine::ImagePtr crack;               // the game-over crack brush
};

// Made once; later calls return the same pictures.
const Art& GameArt();

// ---- the honeycomb candy. Pictures are `size` x `size` pixels around the
// candy's centre, y up; the same inputs always give the same pixels.

// Distance from each pixel to the pressed line's centre (pixels), worked out
// only within `reach` of it (farther pixels hold a large value), and whether
// the pixel lies inside the shape. The painters below read it no farther
// than margin + 2, half_width + 6 and 1.9 half_width + 2: a measure that
// reaches farther paints the same pictures.
struct LineField {
  int size = 0;
  std::vector<float> dist;
  std::vector<uint8_t> inside;
  float At(int x, int y) const { return dist[(size_t)y * size + x]; }
};
LineField MeasureLine(const std::vector<engine::Vec2>& outline_px, int size, float reach);

// The whole disc: caramel with air bubbles, a glossy highlight and an uneven
// darker rim, `radius` pixels across the middle.
engine::ImagePtr PaintCandyDisc(int size, float radius);
// The shape's inside, farther than `margin` from the line: the disc's own
// pixels, so its edge does not show.
engine::ImagePtr PaintInnerPiece(const LineField& f, const engine::Image& disc, float margin);
// The pressed groove, `half_width` either side of the line: darker, lit on
// its lower wall, with a faint stamped lip outside (below half alpha, so not
// solid candy).
engine::ImagePtr PaintPressedLine(const LineField& f, const engine::Image& disc, float half_width);
// Broken candy across the whole disc, for cracks away from the line:
// painted aside, the picture holding its pixels once it is first drawn.
engine::ImagePtr PaintCrackedInside(int size, float radius);
// What a cut along the line lays bare: dark, crumbly broken candy a little
// wider than the needle's cut.
engine::ImagePtr PaintBrokenInterior(const LineField& f, float half_width);

// The same sprites, counts and names as GameArt, each a flat 4 x 4 picture,
// made in a blink: for tests that never look at the pictures. The brushes
// are the game's own: they decide what a cut removes.
Art FlatArt();

}  // namespace content
