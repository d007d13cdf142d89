#include "engine/ui_walk.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/scene_tree.h"
#include "engine/ui.h"

namespace engine {
namespace {
Rect Overlap(Rect a, Rect b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// The pixels whose centres lie inside `r`: the drawing clips to exactly these
// and the hit test tests exactly these, so the two agree to the pixel.
Rect WholePixels(Rect r) {
  float x0 = std::floor(r.x + 0.5f), y0 = std::floor(r.y + 0.5f);
  float x1 = std::floor(r.x + r.w + 0.5f), y1 = std::floor(r.y + r.h + 0.5f);
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}
}  // namespace

Rect SeenPart(const UiStep& step, Rect r) { return step.clipped ? Overlap(r, step.clip) : r; }

namespace {
struct Entry {
  Node* node;
  Rect clip;
  bool clipped;
  bool held;
};

// Depth first from `start`, which is visited even when hidden if `start_shown`.
void Walk(Node& start, Rect clip, bool clipped, const Node* held, bool start_shown,
          const std::function<void(const UiStep&)>& visit) {
  std::vector<Entry> stack;
  stack.push_back({&start, clip, clipped, false});
  while (!stack.empty()) {
    Entry e = stack.back();
    stack.pop_back();
    Node& n = *e.node;
    if (!n.ActiveSelf() && !(start_shown && &n == &start)) continue;
    const UiRect* rect = n.Get<UiRect>();
    e.held = e.held || &n == held;
    visit(UiStep{n, rect, e.clip, e.clipped, e.held});
    if (rect && n.Get<RectMask>()) {
      Rect mask = WholePixels(rect->DrawnRect());
      e.clip = e.clipped ? Overlap(mask, e.clip) : mask;
      e.clipped = true;
    }
    for (auto it = n.Children().rbegin(); it != n.Children().rend(); ++it) stack.push_back({*it, e.clip, e.clipped, e.held});
  }
}
}  // namespace

void VisitUi(SceneTree& tree, const std::function<void(const UiStep&)>& visit) {
  auto canvases = tree.Root().GetInChildren<Canvas>();
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sort_order < b->sort_order; });
  const Node* held = tree.PointerCapture();
  if (held && !held->Get<Button>()) held = nullptr;
  for (Canvas* cv : canvases) Walk(cv->node(), {}, false, held, false, visit);
}

void VisitHiddenScreen(Node& screen, const std::function<void(const UiStep&)>& visit) {
  // The masks above it cut it as they would cut it shown.
  Rect clip;
  bool clipped = false;
  for (Node* p = screen.Parent(); p; p = p->Parent())
    if (const UiRect* r = p->Get<UiRect>(); r && p->Get<RectMask>()) {
      Rect mask = WholePixels(r->DrawnRect());
      clip = clipped ? Overlap(mask, clip) : mask;
      clipped = true;
    }
  Walk(screen, clip, clipped, nullptr, true, visit);
}

}  // namespace engine
