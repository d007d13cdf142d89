#pragma once
// Pictures the screens need beyond the game's shared art, made by code. Each call with the same arguments returns the same picture.
#include "engine/image.h"
#include "engine/math.h"
#include "engine/render2d.h"

namespace screens {

// A rounded card of `size` reference units; with a radius, a round window
// at `window_centre` (from the card's centre) is left transparent.
engine::Sprite CardSprite(engine::Vec2 size, engine::Vec2 window_centre, float window_radius);
// A white rounded bar, for progress bars and their troughs.
engine::Sprite BarSprite(engine::Vec2 size);
engine::Sprite DotSprite();
// The fail screen's mark: a red cross stamped on a dark disc.
engine::Sprite MarkSprite();
// A small wrapped present, the gift bar's goal.
engine::Sprite GiftSprite();

}  // namespace screens
