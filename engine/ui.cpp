/*
 * Works out UI boxes from anchors, runs button handlers and places grid children. A box is not
 * stored: ScreenRect asks the nearest ancestor with a rect, which asks its own, until a canvas or
 * the top gives the whole screen. A change to a parent therefore shows at the next call, and each
 * call costs a walk up the tree.
 */
#include "engine/ui.h"

#include "engine/scene_tree.h"
#include "engine/sound_effects.h"

namespace engine {

ScreenInfo& Screen() {
  static ScreenInfo info;
  return info;
}

namespace {
// The box a rect lays itself out in: its nearest UI parent's, or the screen.
Rect ParentBox(const Node& n) {
  for (Node* p = n.Parent(); p; p = p->Parent()) {
    if (p->Get<Canvas>()) return {0, 0, (float)kScreenWidth, (float)kScreenHeight};
    if (auto* r = p->Get<UiRect>()) return r->ScreenRect();
  }
  return {0, 0, (float)kScreenWidth, (float)kScreenHeight};
}
Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
}  // namespace

Rect UiRect::ScreenRect() const {
  if (node().Get<Canvas>()) return {0, 0, (float)kScreenWidth, (float)kScreenHeight};
  Rect p = ParentBox(node());
  Vec2 a0{p.x + anchor_min.x * p.w, p.y + anchor_min.y * p.h};
  Vec2 a1{p.x + anchor_max.x * p.w, p.y + anchor_max.y * p.h};
  Vec2 size = (a1 - a0) + size_delta;
  // Example on one axis: a parent 1000 wide at 0, anchors 0 and 1, pivot 0.5, size_delta -100 and
  // position 0 give a width of 900, a pivot point of 500 and a left edge of 50.
  Vec2 pivot_point = a0 + Mul(a1 - a0, pivot) + anchored_position;
  Vec2 lo = pivot_point - Mul(size, pivot);
  return {lo.x, lo.y, size.x, size.y};
}

Vec2 UiRect::ScreenPivot() const {
  Rect r = ScreenRect();
  return {r.x + r.w * pivot.x, r.y + r.h * pivot.y};
}

Rect UiRect::DrawnRect() const {
  Rect r = ScreenRect();
  Vec2 s = node().LossyScale();
  Vec2 pv = ScreenPivot();
  // Each edge's distance from the pivot is scaled, so the pivot stays put: 100 to 300 about 200 at
  // scale 0.5 is drawn from 150 to 250.
  return {pv.x - (pv.x - r.x) * s.x, pv.y - (pv.y - r.y) * s.y, r.w * s.x, r.h * s.y};
}

Vec2 UiRect::OffsetMin() const { return anchored_position - Mul(size_delta, pivot); }
Vec2 UiRect::OffsetMax() const { return anchored_position + Mul(size_delta, Vec2{1, 1} - pivot); }

void UiRect::SetOffsetMin(Vec2 v) {
  Vec2 offset = v - OffsetMin();
  size_delta -= offset;
  // This shift cancels what the new size takes from OffsetMax, so the upper-right corner stays
  // where it was.
  anchored_position += Mul(offset, Vec2{1, 1} - pivot);
}

void UiRect::Fill() {
  anchor_min = {0, 0};
  anchor_max = {1, 1};
  pivot = {0.5f, 0.5f};
  anchored_position = {0, 0};
  size_delta = {0, 0};
}

void UiRect::Place(Vec2 anchor, Vec2 position, Vec2 size) {
  anchor_min = anchor_max = anchor;
  anchored_position = position;
  size_delta = size;
}

void UiImage::SetNativeSize() {
  if (!sprite.Valid()) return;
  if (auto* r = node().Get<UiRect>()) {
    Rect box = r->ScreenRect();
    // Adds the difference instead of assigning, because with stretched anchors size_delta is only
    // part of the box's size.
    r->size_delta += Vec2{(float)sprite.image->width - box.w, (float)sprite.image->height - box.h};
  }
}

void Button::Press() {
  if (!interactable || !Active()) return;
  PlayEffect("click");
  // Copy: a handler may replace the handlers while they run.
  auto handlers = listeners_;
  for (auto& fn : handlers) SceneTree::Guard("Button", fn);
}

std::string Button::ControlPath() const { return path.empty() ? node().Path() : path; }

void GridLayout::Apply() {
  int i = 0;
  int cols = columns > 0 ? columns : 1;
  for (Node* child : node().Children()) {
    auto* r = child->Get<UiRect>();
    // Skipped children do not advance i, so the others close up without a gap.
    if (!r || !child->ActiveSelf()) continue;
    int col = i % cols, row = i / cols;
    r->anchor_min = r->anchor_max = {0, 1};
    r->pivot = {0, 1};
    r->size_delta = cell_size;
    // With 3 columns, cells of 100 and spacing of 10, i = 4 is column 1, row 1: 110 right and 110
    // down from the padding.
    r->anchored_position = {padding.x + col * (cell_size.x + spacing.x), -padding.y - row * (cell_size.y + spacing.y)};
    ++i;
  }
}


void ShownSoon::Created() { tree().JoinGroup(*this); }
void ShownSoon::OnDestroy() { tree().LeaveGroup(*this); }

// The node itself must be hidden under an active parent, so that activating it alone would show
// it.
bool ShownSoon::Due() const {
  const Node* parent = node().Parent();
  return ready && !node().ActiveSelf() && (!parent || parent->ActiveInHierarchy()) && opener &&
         opener->ActiveInHierarchy();
}

}  // namespace engine
