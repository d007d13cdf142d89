#pragma once
// The one walk of the UI. Drawing, the hit test and the driver's list of
// controls all take it, so what can be pressed is what is drawn.
//
// Draw order: canvases by sort_order (ties in tree order); in each, the shown
// nodes depth first, a parent before its children, earlier siblings before
// later ones. What comes later is drawn over what came before and takes a
// press before it. A RectMask cuts its descendants off outside its rect.
#include <functional>

#include "engine/math.h"

namespace engine {

class Node;
class SceneTree;
class UiRect;

struct UiStep {
  Node& node;
  const UiRect* rect;    // null: nothing drawn or pressed here; its children still come
  Rect clip;             // where it can be seen, in whole screen pixels, when clipped
  bool clipped = false;  // under a RectMask
  bool held = false;     // the button a finger holds down, or inside it
  // Whether a screen point lies where this node can be seen at all.
  bool Shows(Vec2 p) const { return !clipped || clip.Contains(p); }
};

void VisitUi(SceneTree& tree, const std::function<void(const UiStep&)>& visit);

// The same walk of one hidden screen, as it would be drawn if shown now:
// `screen` counts as shown, what is hidden under it does not; nothing held.
void VisitHiddenScreen(Node& screen, const std::function<void(const UiStep&)>& visit);

// The part of `r` seen through `step`'s masks (r itself when unclipped).
Rect SeenPart(const UiStep& step, Rect r);

}  // namespace engine
