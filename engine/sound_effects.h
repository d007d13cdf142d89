#pragma once
// Sounds played by name rather than from a scene object: a button's click,
// a pick-up's chime, the carving scrape. The game names the clips once and
// says when the player has switched sound off; a muted effect is not played
// at all (and is not listed among the played sounds).
#include <functional>
#include <string>

#include "engine/render2d.h"

namespace engine {

void SetEffect(const std::string& name, SoundClipPtr clip, float volume = 1);
// Asked before each effect plays; none set: never muted.
void SetEffectsMuted(std::function<bool()> muted);

// One shot; a second one overlaps the first. An unknown name plays nothing.
void PlayEffect(const std::string& name);
// A loop that plays while held on, started once and stopped when let go or
// when sound is switched off.
void HoldEffectLoop(const std::string& name, bool on);
bool EffectLoopPlaying(const std::string& name);
// The held loop's level, 0..1 of its set volume (eased, so no zipper noise).
void SetEffectLoopLevel(const std::string& name, float level);

}  // namespace engine
