#pragma once
// The game's sounds, made by code at start-up (mono, 44.1 kHz): layered
// partials under envelopes, and filtered noise.
#include <vector>

#include "engine/render2d.h"

namespace content {

struct Sounds {
  engine::SoundClipPtr music;        // loops; the other sounds are heard over it
  engine::SoundClipPtr break_sound;  // the candy cracks
  engine::SoundClipPtr clear_sound, fail_sound;
  engine::SoundClipPtr pick_sound;   // a key or gem picked up
  engine::SoundClipPtr click_sound;  // any button press
  engine::SoundClipPtr pop_sound;    // a chest box opens
  std::vector<engine::SoundClipPtr> star_sounds;  // [k]: the tones of k + 1 stars, rising
  engine::SoundClipPtr scrape_sound;  // loops while the needle cuts
  engine::SoundClipPtr mark_sound;    // a short knock with each fail mark
  engine::SoundClipPtr tick_sound;         // each second from 0:10
  engine::SoundClipPtr urgent_tick_sound;  // each second from 0:03
  engine::SoundClipPtr creak_sound;        // loops while the candy is close to breaking
};

// The music source's volume: the clips' levels are made for it.
constexpr float kMusicVolume = 0.6f;
// The music's level over the whole loop (RMS, before kMusicVolume). Levels:
// effects peak at 0.2-0.62; the music, at its source's volume, sits about
// 9 dB under their loudest moments (the break a little more), and the
// scrape lifts it by more than 6 dB while the needle carves.
constexpr float kMusicRms = 0.095f;

// Made once; later calls return the same clips.
const Sounds& GameSounds();
// The same clips by the same names, each a moment of silence, made in a
// blink: for tests that never listen (headless play only lists what played).
const Sounds& QuietSounds();

}  // namespace content
