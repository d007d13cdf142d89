#pragma once
// 2D polygon colliders and the contact pass that runs after each fixed step.
// Colliders only report overlap (there is no rigid-body motion in the game).
#include <set>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"

namespace engine {

// One closed outline; counter-clockwise outer rings, clockwise holes are not
// required: rings are classified by nesting.
using Ring = std::vector<Vec2>;

class Collider2D : public ComponentOf<Collider2D> {
 public:
  bool is_trigger = false;
  // Outlines in the node's local space. Rings that lie inside another ring
  // are holes of it.
  std::vector<Ring> rings;
  // World-space bounds of the rings (recomputed by the contact pass).
  Rect WorldBounds() const;
  bool IsTouching(const Collider2D& other) const;
  void Created() override;
  void OnDestroy() override;
};

class Physics2D {
 public:
  // Recomputes which of `colliders` (the tree's group of them) overlap,
  // counting the enabled, shown ones; sends trigger enter/exit to the
  // components of both nodes when either is a trigger.
  void Step(std::vector<Collider2D*> colliders);
  bool Touching(const Collider2D& a, const Collider2D& b) const;
  void Forget(const Collider2D& c);

 private:
  std::set<std::pair<uint64_t, uint64_t>> contacts_;  // collider serials, low first
};

// Geometry used by the contact pass, exposed for tests.
bool RingsOverlap(const std::vector<Ring>& a, const std::vector<Ring>& b);

}  // namespace engine
