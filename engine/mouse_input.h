#pragma once
// The left mouse button (and touches, which SDL also reports as the mouse)
// as the game's pointer, shared by the window and the browser page.
#include <SDL.h>

#include "engine/math.h"

namespace engine {

class SceneTree;

struct Mouse {
  Vec2 last;  // screen pixels, y up
  bool down = false;
};

// Queues the pointer event an SDL mouse event stands for. The renderer's
// logical size maps the mouse into screen pixels (y down there; the game's
// y is up).
void TranslateMouse(const SDL_Event& e, SceneTree& tree, Mouse& mouse);

}  // namespace engine
