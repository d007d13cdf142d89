#pragma once
// Scene objects (nodes) and the components they carry.
//
// One SceneTree owns every node. Code never holds a raw Node* across frames:
// it keeps a NodeRef (index + generation) or a Ref<T> to a component, which
// read as null once the object is destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/math.h"

namespace engine {

class Node;
class Component;
class SceneTree;
class Collider2D;
class Sequence;

struct NodeId {
  uint32_t index = 0;  // 0 = none
  uint32_t gen = 0;
  uint32_t tree = 0;   // which scene tree made it (a ref never resolves in another)
  constexpr bool operator==(const NodeId&) const = default;
};

class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(Node* n);  // NOLINT: implicit from a live node
  Node* get() const;
  Node* operator->() const { return get(); }
  Node& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const NodeRef& o) const { return id == o.id; }
  NodeId id;
};

// A reference to a component; null once the component or its node is gone.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* c);  // NOLINT: implicit from a live component
  T* get() const;
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return node == o.node && serial == o.serial; }
  NodeRef node;
  uint64_t serial = 0;
};

// Rewrites references that point inside a copied template to the copy.
class RefRemapper {
 public:
  virtual ~RefRemapper() = default;
  virtual void Map(NodeRef& r) const = 0;
  virtual void MapComponent(NodeRef& node, uint64_t& serial) const = 0;
  void operator()(NodeRef& r) const { Map(r); }
  template <class T>
  void operator()(Ref<T>& r) const { MapComponent(r.node, r.serial); }
  template <class T>
  void operator()(std::vector<T>& list) const {
    for (auto& r : list) (*this)(r);
  }
};

class Component {
 public:
  Component();
  Component(const Component& other);
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  Node& node() const { return *node_; }
  SceneTree& tree() const;
  uint64_t serial() const { return serial_; }
  bool enabled = true;
  // Shown in the hierarchy and enabled: the steps below run only then.
  bool Active() const;

  // Lifecycle. Created: when it enters the loaded scene. Start: once, before
  // its first frame or fixed step. Update: every frame. FixedUpdate: every
  // fixed step. OnDestroy: when its node is destroyed (end of frame).
  virtual void Created() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider2D&) {}
  virtual void OnTriggerExit(Collider2D&) {}

  // Copying templates.
  virtual std::unique_ptr<Component> Clone() const = 0;
  virtual void RemapRefs(const RefRemapper&) {}

  // Timed sequences owned by this component: they end when its node is
  // hidden or destroyed. The first step runs at once.
  uint64_t StartSequence(Sequence seq);
  void StopAllSequences();

 private:
  friend class Node;
  friend class SceneTree;
  Node* node_ = nullptr;
  uint64_t serial_;
  bool started_ = false;
  bool created_ = false;
};

// CRTP base supplying Clone() by copy construction. Base may be another
// abstract component type deriving from Component.
template <class T, class Base = Component>
class ComponentOf : public Base {
 public:
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<T>(static_cast<const T&>(*this));
  }
};

class Node {
 public:
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node();

  std::string name;
  int layer = 0;  // scene-object layer, for cut layer masks (bit index)

  // --- hierarchy
  Node* Parent() const { return parent_; }
  const std::vector<Node*>& Children() const { return children_; }
  int ChildCount() const { return (int)children_.size(); }
  Node* Child(int i) const { return children_.at(i); }
  Node* FindChild(std::string_view child_name) const;  // direct child by name
  // Re-parents; with keep_world the world position, rotation and scale stay.
  void SetParent(Node* parent, bool keep_world = true);
  int SiblingIndex() const;
  void SetAsLastSibling();   // drawn on top of its siblings
  void SetSiblingIndex(int i);
  bool IsTemplate() const;   // part of a template, not of the loaded scene
  bool IsDescendantOf(const Node* ancestor) const;

  // --- shown / hidden
  bool ActiveSelf() const { return active_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  // --- transform (relative to the parent)
  Vec3 local_position;
  float local_rotation = 0;  // degrees about the view axis
  Vec3 local_scale{1, 1, 1};
  Affine2 LocalMatrix() const;
  Affine2 WorldMatrix() const;
  Vec3 WorldPosition() const;
  void SetWorldPosition(Vec3 p);
  float WorldRotation() const;
  Vec2 LossyScale() const;

  // --- components
  template <class T, class... Args>
  T& Add(Args&&... args) {
    return static_cast<T&>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component& AddComponent(std::unique_ptr<Component> c);
  template <class T>
  T* Get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // Components of type T in this node and its descendants, in tree order.
  template <class T>
  std::vector<T*> GetInChildren(bool include_hidden = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(*this, include_hidden, out);
    return out;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  SceneTree& tree() const { return *tree_; }
  NodeId id() const { return id_; }
  // "Parent/Child/Leaf" from the top of the loaded scene.
  std::string Path() const;

 private:
  friend class SceneTree;
  explicit Node(SceneTree& tree) : tree_(&tree) {}
  template <class T>
  static void CollectInChildren(const Node& n, bool include_hidden, std::vector<T*>& out) {
    if (!include_hidden && !n.ActiveSelf()) return;
    for (auto& c : n.components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Node* ch : n.children_) CollectInChildren<T>(*ch, include_hidden, out);
  }
  SceneTree* tree_;
  NodeId id_;
  Node* parent_ = nullptr;
  std::vector<Node*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool active_ = true;
  bool pending_destroy_ = false;
};

// --- inline Ref<T>
Node* ResolveNode(NodeId id);
Component* ResolveComponent(NodeId id, uint64_t serial);

template <class T>
Ref<T>::Ref(T* c) {
  if (c) {
    node = NodeRef(&c->node());
    serial = c->serial();
  }
}
template <class T>
T* Ref<T>::get() const {
  if (serial == 0) return nullptr;
  return static_cast<T*>(ResolveComponent(node.id, serial));
}

}  // namespace engine
