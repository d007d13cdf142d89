#pragma once
// Pictures of the menus, made by code. Each call returns the same picture.
#include "engine/image.h"
#include "engine/math.h"

namespace screens {

// A cell's rounded face, and the gold frame round the skin in use.
engine::Sprite CellSprite();
engine::Sprite InUseFrameSprite();
// The options panel's back.
engine::Sprite PanelSprite();
// Page dots: the current page's, the others'.
engine::Sprite PageDotOn();
engine::Sprite PageDotOff();
// The options switches, on and off (off crossed out).
engine::Sprite SoundIcon(bool on);
engine::Sprite VibrationIcon(bool on);
// The play screen's openers.
engine::Sprite GearIcon();
engine::Sprite ShopIcon();
engine::Sprite StagesIcon();

}  // namespace screens
