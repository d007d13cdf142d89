#pragma once
// The scene tree: owns every node, and runs the frame.
//
// One frame, in this order (SceneTree::RunFrame):
//   1. pending Start steps
//   2. fixed steps while the accumulator holds a whole step (0.02 s):
//      FixedUpdate of every shown component, the 2D physics contact pass,
//      then sequences waiting for a fixed step
//   3. pointer events queued since the last frame
//   4. Update of every shown component
//   5. sequences waiting for a frame or for seconds
//   6. end of frame: the frame-end hooks (cut layers refresh here), then
//      sequences waiting for the end of the frame, then deferred destroys
// Drawing is the backend's, after RunFrame.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/input.h"
#include "engine/node.h"
#include "engine/sequence.h"
#include "engine/time.h"

namespace engine {

class Physics2D;
class Renderer;

// Something drawn over the whole game and fed input first, even while the
// game is paused (a full-screen advert, for instance).
class Overlay {
 public:
  virtual ~Overlay() = default;
  virtual void Tick(double real_dt) = 0;
  virtual bool HandlePointer(const PointerEvent& e) = 0;  // true: consumed
  virtual void Draw(Renderer& r) = 0;
  virtual bool Visible() const = 0;
  // About to cover the game at the start of the next frame (already shown,
  // as far as a press made now is concerned).
  virtual bool CoversSoon() const { return false; }
};

class SceneTree {
 public:
  SceneTree();
  ~SceneTree();
  SceneTree(const SceneTree&) = delete;
  SceneTree& operator=(const SceneTree&) = delete;

  // The tree the game runs in (the last one made and not yet gone).
  static SceneTree* Current();

  // --- nodes
  Node& Root() { return *root_; }           // top of the loaded scene
  Node& Templates() { return *templates_; } // holder of templates, never run
  Node& CreateNode(std::string name, Node* parent = nullptr);  // parent null: root
  Node& CreateTemplate(std::string name);
  // Deep copy of `original` (a template or a loaded node) with its children
  // and components; references pointing inside it are remapped to the copy.
  // `prepare` sees the copy before any of its components hears Created.
  Node& Instantiate(const Node& original, Node* parent = nullptr,
                    const std::function<void(Node& copy)>& prepare = {});
  // Removes the node and its subtree at the end of the frame.
  void Destroy(Node* node);
  Node* Resolve(NodeId id) const;

  // Loaded, shown (unless include_hidden) objects, in tree order.
  Node* FindByName(std::string_view name, bool include_hidden = false);
  template <class T>
  T* FindComponent(bool include_hidden = false) {
    auto all = root_->GetInChildren<T>(include_hidden);
    return all.empty() ? nullptr : all.front();
  }

  // --- groups: components the frame reaches without walking the scene (the
  // layers a cut touches, the colliders a fixed step tests). A component
  // joins as it enters the loaded scene (its Created) and leaves when its
  // node is destroyed (its OnDestroy), so copies join as they are made and
  // templates never do. Members in joining order, shown or hidden.
  template <class T>
  void JoinGroup(T& member) {
    groups_[typeid(T)].push_back(&member);
  }
  template <class T>
  void LeaveGroup(T& member) {
    if (auto it = groups_.find(typeid(T)); it != groups_.end()) std::erase(it->second, &member);
  }
  template <class T>
  std::vector<T*> Group() const {
    std::vector<T*> out;
    if (auto it = groups_.find(typeid(T)); it != groups_.end())
      for (Component* c : it->second) out.push_back(static_cast<T*>(c));
    return out;
  }

  // --- frame
  void RunFrame(double dt);
  // Told how long each RunFrame took (wall seconds), right after it ends.
  void SetFrameTimer(std::function<void(double seconds)> fn) { frame_timer_ = std::move(fn); }
  const Time& time() const { return time_; }
  bool paused = false;      // true while a full-screen advert covers the game
  double time_scale = 1.0;

  // --- pointer input, delivered at the next frame's pointer phase
  void QueuePointer(const PointerEvent& e) { pointer_queue_.push_back(e); }
  // The component-side hit test: topmost pressable thing under a point.
  // `topmost` receives the topmost UI element under the point, pressable or not.
  Node* HitTest(Vec2 screen_point, Node** topmost = nullptr);
  // The control a finger went down on and has not yet let go (drawn pressed).
  Node* PointerCapture() const { return Resolve(pointer_capture_id_); }

  // --- frame-end hooks (run in registration order)
  int AddFrameEndHook(std::function<void()> fn);
  void RemoveFrameEndHook(int id);

  // --- sequences
  uint64_t StartSequence(Component* owner, Sequence seq);
  bool SequenceRunning(uint64_t id) const;
  void StopSequencesOf(Component* owner);
  size_t RunningSequenceCount() const { return sequences_.size(); }

  // --- overlays (drawn last, fed input first)
  void AddOverlay(Overlay* o) { overlays_.push_back(o); }
  void RemoveOverlay(Overlay* o);
  const std::vector<Overlay*>& Overlays() const { return overlays_; }

  Physics2D& physics() { return *physics_; }
  long long FixedStepCount() const { return fixed_steps_; }

  // Runs a callback, logging anything it throws, so one failing step does
  // not stop the game.
  static void Guard(const char* what, const std::function<void()>& fn);

 private:
  friend class Node;
  friend class Component;
  struct Slot {
    std::unique_ptr<Node> node;
    uint32_t gen = 1;
  };
  struct Running {
    uint64_t id;
    Sequence::Handle handle;
    Component* owner;  // may be null (tree-owned)
    bool cancelled = false;
    bool running = false;
    bool done = false;
  };

  Node& NewNode(std::string name, Node* parent);
  Node& CloneInto(const Node& src, Node* parent, std::vector<std::pair<const Node*, Node*>>& pairs);
  void FreeSubtree(Node* n);
  void OnHidden(Node* n);
  void CollectComponents(std::vector<Component*>& out);
  void RunStarts();
  void FixedPhase();
  void PointerPhase();
  void ResumeWhere(WaitKind kind);
  void Resume(Running& r);
  void FinishSequence(uint64_t id);
  void CancelWhere(const std::function<bool(const Running&)>& pred);
  void DestroyPhase();
  void RunFramePhases(double dt);

  std::vector<Slot> slots_;
  std::vector<uint32_t> free_slots_;
  Node* root_ = nullptr;
  Node* templates_ = nullptr;
  std::vector<Node*> pending_destroy_;
  Time time_;
  double fixed_accumulator_ = 0;
  long long fixed_steps_ = 0;
  std::deque<PointerEvent> pointer_queue_;
  NodeId pointer_capture_id_;
  NodeId pointer_watcher_id_;  // the watcher of the press under way, if any
  struct Hook {
    int id;
    std::function<void()> fn;
  };
  std::vector<Hook> hooks_;
  int next_hook_ = 1;
  std::deque<Running> sequences_;
  uint64_t next_sequence_ = 1;
  std::vector<Overlay*> overlays_;
  std::function<void(double)> frame_timer_;
  std::unordered_map<std::type_index, std::vector<Component*>> groups_;
  std::unique_ptr<Physics2D> physics_;
  SceneTree* previous_current_ = nullptr;
  uint32_t tree_id_;
};

}  // namespace engine
