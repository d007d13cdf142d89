#pragma once
// The game's pictures, made by code at start-up (sounds: content/sounds.h).
#include <vector>

#include "engine/image.h"
#include "engine/render2d.h"

namespace content {

struct Art {
  std::vector<engine::Sprite> needles;  // needle skins (world sprites)
  std::vector<engine::Sprite> plates;   // plate skins: 0..8 for gems, 9.. by advert
  std::vector<engine::Sprite> timers;   // countdown backgrounds
  std::vector<engine::Sprite> digits;   // 0..9, white, tinted by the countdown
  engine::Sprite colon;
  engine::Sprite key_on, key_off;       // UI key row
  engine::Sprite key_item, gem_item;    // world items in a candy
  engine::Sprite star_on, star_off;
  engine::Sprite gem_icon;
  engine::Sprite box_closed, box_open;  // chest room
  engine::Sprite red_dot;
  engine::Sprite lock;
  engine::Sprite needle_target;         // the ring under a raised needle
  engine::ImagePtr needle_brush;        // the needle's stamp and line brush
  engine::ImagePtr crack;               // the game-over crack brush
};

// Made once; later calls return the same pictures.
const Art& GameArt();

// The same sprites, counts and names as GameArt, each a flat 4 x 4 picture,
// made in a blink: for tests that never look at the pictures. The brushes
// are the game's own: they decide what a cut removes.
Art FlatArt();

}  // namespace content
