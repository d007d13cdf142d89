#pragma once
// The game's sound effects: named for the engine, silent while the player
// has switched sound off, and the carving scrape kept going while the
// needle cuts.
#include "engine/node.h"

class Needle;
namespace content {
struct Sounds;
}

// Names the effects from `sounds` and puts the scrape's watcher on `owner`
// (any object that lives as long as the scene).
void SetUpGameSounds(engine::Node& owner, Needle& needle, const content::Sounds& sounds);
