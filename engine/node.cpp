/*
 * Nodes form a tree of raw parent and child pointers, while longer-lived references hold ids that
 * are looked up in the current SceneTree on use. World transforms are not stored: they are worked
 * out on each call by walking up the parents, so a local change shows at once in the whole
 * subtree. Components belong to their node and reach the tree through it.
 */
#include "engine/node.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "engine/scene_tree.h"

namespace engine {
namespace {
std::atomic<uint64_t> g_next_serial{1};
}

// --- refs
NodeRef::NodeRef(Node* n) {
  if (n) id = n->id();
}
Node* NodeRef::get() const { return id.index ? ResolveNode(id) : nullptr; }

Node* ResolveNode(NodeId id) {
  SceneTree* t = SceneTree::Current();
  return t ? t->Resolve(id) : nullptr;
}

// The serial must match as well as the node, so a component no longer on that node gives null.
Component* ResolveComponent(NodeId id, uint64_t serial) {
  Node* n = ResolveNode(id);
  if (!n) return nullptr;
  for (auto& c : n->Components())
    if (c->serial() == serial) return c.get();
  return nullptr;
}

// --- component
Component::Component() : serial_(g_next_serial++) {}
// A copy takes a fresh serial, so a lookup by serial never confuses it with its original.
Component::Component(const Component& other) : enabled(other.enabled), serial_(g_next_serial++) {}

SceneTree& Component::tree() const { return node_->tree(); }
bool Component::Active() const { return enabled && node_ && node_->ActiveInHierarchy(); }

uint64_t Component::StartSequence(Sequence seq) { return tree().StartSequence(this, std::move(seq)); }
void Component::StopAllSequences() { tree().StopSequencesOf(this); }

// --- node
Node::~Node() = default;

Node* Node::FindChild(std::string_view child_name) const {
  for (Node* c : children_)
    if (c->name == child_name) return c;
  return nullptr;
}

bool Node::IsDescendantOf(const Node* ancestor) const {
  for (const Node* p = this; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

bool Node::IsTemplate() const { return IsDescendantOf(&tree_->Templates()); }

// A null parent means the root. A move under itself or a descendant is ignored, as the cycle would
// make every walk up the parents endless. World values are read before relinking because they
// depend on the old parents.
void Node::SetParent(Node* parent, bool keep_world) {
  if (!parent) parent = &tree_->Root();
  if (parent == parent_ || parent->IsDescendantOf(this)) return;
  Affine2 world = WorldMatrix();
  float world_z = WorldPosition().z;
  float world_rot = WorldRotation();
  Vec2 world_scale = LossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = parent;
  parent->children_.push_back(this);
  if (keep_world) {
    // World is parent times local, so the parent's inverse recovers local: under a parent at x 10
    // with scale 2, world x 14 becomes local x 2.
    Affine2 local = parent->WorldMatrix().Inverse() * world;
    local_position = {local.tx, local.ty, world_z - parent->WorldPosition().z};
    local_rotation = world_rot - parent->WorldRotation();
    Vec2 ps = parent->LossyScale();
    local_scale = {ps.x != 0 ? world_scale.x / ps.x : 0, ps.y != 0 ? world_scale.y / ps.y : 0, local_scale.z};
  }
}

int Node::SiblingIndex() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  return (int)(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Node::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

void Node::SetSiblingIndex(int i) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  // Clamped after the removal, so the index counts the other siblings: in A, B, C, moving A to 1
  // gives B, A, C.
  i = std::clamp(i, 0, (int)sib.size());
  sib.insert(sib.begin() + i, this);
}

bool Node::ActiveInHierarchy() const {
  for (const Node* p = this; p; p = p->parent_)
    if (!p->active_) return false;
  return true;
}

void Node::SetActive(bool active) {
  if (active_ == active) return;
  bool was = ActiveInHierarchy();
  active_ = active;
  // Told only when the node was really showing; under an inactive ancestor nothing changes on
  // screen.
  if (was && !active) tree_->OnHidden(this);
}

Affine2 Node::LocalMatrix() const {
  return Affine2::TRS(local_position.xy(), local_rotation, {local_scale.x, local_scale.y});
}

Affine2 Node::WorldMatrix() const {
  Affine2 m = LocalMatrix();
  for (const Node* p = parent_; p; p = p->parent_) m = p->LocalMatrix() * m;
  return m;
}

Vec3 Node::WorldPosition() const {
  Affine2 m = WorldMatrix();
  float z = 0;
  for (const Node* p = this; p; p = p->parent_) z += p->local_position.z;
  return {m.tx, m.ty, z};
}

void Node::SetWorldPosition(Vec3 p) {
  if (!parent_) {
    local_position = p;
    return;
  }
  Vec2 local = parent_->WorldMatrix().Inverse().Apply(p.xy());
  local_position = {local.x, local.y, p.z - parent_->WorldPosition().z};
}

float Node::WorldRotation() const {
  float r = 0;
  for (const Node* p = this; p; p = p->parent_) r += p->local_rotation;
  return r;
}

Vec2 Node::LossyScale() const {
  Vec2 s{1, 1};
  for (const Node* p = this; p; p = p->parent_) {
    s.x *= p->local_scale.x;
    s.y *= p->local_scale.y;
  }
  return s;
}

Component& Node::AddComponent(std::unique_ptr<Component> c) {
  c->node_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  // Components on templates are stored without the Created call. Elsewhere it runs last, once the
  // component has its node and is in the list.
  if (!IsTemplate()) {
    ref.created_ = true;
    SceneTree::Guard("Created", [&] { ref.Created(); });
  }
  return ref;
}

std::string Node::Path() const {
  std::string out;
  // Stops below the topmost node, whose name is left out; that node's own path is empty.
  for (const Node* p = this; p && p->parent_; p = p->parent_) {
    out = out.empty() ? p->name : p->name + "/" + out;
  }
  return out;
}

}  // namespace engine
