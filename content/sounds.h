#pragma once
// The game's sounds, made by code at start-up (mono, 44.1 kHz).
#include "engine/render2d.h"

namespace content {

struct Sounds {
  engine::SoundClipPtr music, break_sound, clear_sound, fail_sound, pick_sound, click_sound;
};

// Made once; later calls return the same clips.
const Sounds& GameSounds();

}  // namespace content
