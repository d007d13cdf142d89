/*
 * Turns SDL mouse events into Down, Move and Up pointer events queued on the scene tree; the
 * caller's Mouse carries the held state and last point between calls.
 */
#include "engine/mouse_input.h"

#include "engine/scene_tree.h"
#include "engine/ui.h"

namespace engine {

void TranslateMouse(const SDL_Event& e, SceneTree& tree, Mouse& mouse) {
  int x = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
  int y = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
  Vec2 p{(float)x, (float)(kScreenHeight - y)};
  bool left = e.type != SDL_MOUSEMOTION && e.button.button == SDL_BUTTON_LEFT;
  if (e.type == SDL_MOUSEBUTTONDOWN && left) {
    mouse.down = true;
    tree.QueuePointer({PointerKind::Down, p, {}});
  } else if (e.type == SDL_MOUSEBUTTONUP && left && mouse.down) {
    mouse.down = false;
    tree.QueuePointer({PointerKind::Up, p, {}});
  } else if (e.type == SDL_MOUSEMOTION && mouse.down) {
    tree.QueuePointer({PointerKind::Move, p, p - mouse.last});
  }
  // Kept with the button up too, so each Move's delta starts at the previous event's point.
  mouse.last = p;
}

}  // namespace engine
