/*
 * Owns the nodes, components and coroutine sequences of one scene and advances them a frame at a
 * time. A frame starts new components, runs the fixed steps, hands queued pointer events to
 * overlays and UI, updates components, resumes sequences that are due, and only then frees the
 * nodes queued for destruction. Callbacks run through Guard, which logs an exception and lets the
 * frame go on. Nodes live in numbered slots, and an id carries the slot's generation, so an id
 * kept past its node's end resolves to null. The newest tree is the current one, which sequences
 * and GameTime read their clock from.
 */
#include "engine/scene_tree.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "engine/log.h"
#include "engine/physics2d.h"
#include "engine/ui.h"
#include "engine/ui_walk.h"

namespace engine {
namespace {
SceneTree* g_current = nullptr;
uint32_t g_trees_made = 0;
constexpr double kTimeEpsilon = 1e-6;  // 60 headless frames make exactly one second
}  // namespace

const Time& GameTime() {
  static Time none;
  return g_current ? g_current->time() : none;
}

SceneTree* SceneTree::Current() { return g_current; }

SceneTree::SceneTree() : physics_(std::make_unique<Physics2D>()), tree_id_(++g_trees_made) {
  previous_current_ = g_current;
  g_current = this;
  // With the placeholder in slot 0, a default id resolves to null, and the root lands in slot 1.
  slots_.emplace_back();  // index 0 means "no node"
  root_ = &NewNode("Root", nullptr);
  // Templates hang from a second parentless node, so walks that begin at the root never reach
  // them: they are not collected, started, updated or found by name.
  templates_ = &NewNode("Templates", nullptr);
  templates_->active_ = false;
}

SceneTree::~SceneTree() {
  // Sequences first: their frames may point at components.
  for (auto& r : sequences_)
    if (!r.done && r.handle) r.handle.destroy();
  sequences_.clear();
  // Components go from all nodes before any node is freed, so a component's destructor can still
  // reach nodes other than its own.
  for (auto& s : slots_)
    if (s.node) s.node->components_.clear();
  slots_.clear();
  if (g_current == this) g_current = previous_current_;
}

// Nothing thrown by `fn` gets past here. A Start that throws is logged as "Start failed: ..." and,
// its flag having been set beforehand, is not tried again.
void SceneTree::Guard(const char* what, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log(std::string(what) + " failed: " + e.what());
  } catch (...) {
    Log(std::string(what) + " failed with an unknown error");
  }
}

// ---------------------------------------------------------------- nodes

Node& SceneTree::NewNode(std::string name, Node* parent) {
  uint32_t index;
  if (!free_slots_.empty()) {
    // A reused slot keeps the generation FreeSubtree raised, which tells the new node's id from
    // the old one's.
    index = free_slots_.back();
    free_slots_.pop_back();
  } else {
    index = (uint32_t)slots_.size();
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  s.node.reset(new Node(*this));
  Node& n = *s.node;
  n.id_ = {index, s.gen, tree_id_};
  n.name = std::move(name);
  if (parent) {
    n.parent_ = parent;
    parent->children_.push_back(&n);
  }
  return n;
}

Node& SceneTree::CreateNode(std::string name, Node* parent) { return NewNode(std::move(name), parent ? parent : root_); }
Node& SceneTree::CreateTemplate(std::string name) { return NewNode(std::move(name), templates_); }

// An id of generation 3 stops resolving once its node is freed and the slot moves to 4, even when
// another node has since taken the slot. Ids from another tree give null too.
Node* SceneTree::Resolve(NodeId id) const {
  if (id.index == 0 || id.index >= slots_.size() || id.tree != tree_id_) return nullptr;
  const Slot& s = slots_[id.index];
  return (s.node && s.gen == id.gen) ? s.node.get() : nullptr;
}

Node& SceneTree::CloneInto(const Node& src, Node* parent, std::vector<std::pair<const Node*, Node*>>& pairs) {
  Node& n = NewNode(src.name, parent);
  n.layer = src.layer;
  n.active_ = src.active_;
  n.local_position = src.local_position;
  n.local_rotation = src.local_rotation;
  n.local_scale = src.local_scale;
  // A parent is recorded before its children; Instantiate relies on this order to call Created
  // from the top down.
  pairs.emplace_back(&src, &n);
  for (auto& c : src.components_) {
    auto copy = c->Clone();
    copy->node_ = &n;
    n.components_.push_back(std::move(copy));
  }
  for (Node* child : src.children_) CloneInto(*child, &n, pairs);
  return n;
}

namespace {
// Redirects the references of copied components. Those pointing inside the copied subtree move to
// the matching copy; those pointing outside it have no entry and keep their target.
class MapInside : public RefRemapper {
 public:
  std::unordered_map<uint64_t, NodeId> nodes;        // packed old id -> new id
  std::unordered_map<uint64_t, uint64_t> components;  // old serial -> new serial
  // Index 2 with generation 3 packs to 0x200000003, so two ids are equal as keys only when both
  // parts are.
  static uint64_t Pack(NodeId id) { return ((uint64_t)id.index << 32) | id.gen; }  // one tree
  void Map(NodeRef& r) const override {
    auto it = nodes.find(Pack(r.id));
    if (it != nodes.end()) r.id = it->second;
  }
  void MapComponent(NodeRef& node, uint64_t& serial) const override {
    // The serial decides: when that component was not copied, neither half of the reference
    // changes, so node and serial cannot end up pointing at different copies.
    auto it = components.find(serial);
    if (it == components.end()) return;
    Map(node);
    serial = it->second;
  }
};
}  // namespace

Node& SceneTree::Instantiate(const Node& original, Node* parent, const std::function<void(Node& copy)>& prepare) {
  std::vector<std::pair<const Node*, Node*>> pairs;
  Node& copy = CloneInto(original, parent ? parent : root_, pairs);
  MapInside remap;
  // Both maps must be complete before the first RemapRefs, since a component may refer to a node
  // or component copied after it.
  for (auto& [from, to] : pairs) {
    remap.nodes[MapInside::Pack(from->id_)] = to->id_;
    for (size_t i = 0; i < from->components_.size(); ++i)
      remap.components[from->components_[i]->serial_] = to->components_[i]->serial_;
  }
  for (auto& [from, to] : pairs)
    for (auto& c : to->components_) c->RemapRefs(remap);
  // The caller adjusts the copy here, after its references are settled and before Created sees it.
  // A copy placed among the templates gets no Created at all.
  if (prepare) prepare(copy);
  if (!copy.IsTemplate()) {
    for (auto& [from, to] : pairs)
      for (auto& c : to->components_) {
        c->created_ = true;
        Component* comp = c.get();
        Guard("Created", [comp] { comp->Created(); });
      }
  }
  return copy;
}

// Only queues the node; it stays linked and resolvable until DestroyPhase. Null, the root, the
// templates node and a node already queued are ignored.
void SceneTree::Destroy(Node* node) {
  if (!node || node == root_ || node == templates_ || node->pending_destroy_) return;
  node->pending_destroy_ = true;
  pending_destroy_.push_back(node);
}

// Depth first, in child order: children are pushed in reverse so that the first is popped first.
// The root itself never matches, and unless hidden nodes are included, an inactive node hides its
// whole subtree from the search.
Node* SceneTree::FindByName(std::string_view name, bool include_hidden) {
  std::vector<Node*> stack{root_};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (!include_hidden && !n->active_) continue;
    if (n != root_ && n->name == name) return n;
    for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

// Stops the sequences whose owner sits under the hidden node. Sequences without an owner carry on.
void SceneTree::OnHidden(Node* n) {
  CancelWhere([n](const Running& r) { return r.owner && r.owner->node_->IsDescendantOf(n); });
}

void SceneTree::FreeSubtree(Node* n) {
  for (Node* c : n->children_) FreeSubtree(c);
  n->children_.clear();
  n->components_.clear();
  Slot& s = slots_[n->id_.index];
  // Raising the generation is what makes every id handed out for this node resolve to null from
  // now on.
  ++s.gen;
  free_slots_.push_back(n->id_.index);
  s.node.reset();
}

void SceneTree::DestroyPhase() {
  while (!pending_destroy_.empty()) {
    Node* n = pending_destroy_.back();
    pending_destroy_.pop_back();
    if (!Resolve(n->id_)) continue;
    // Skip nodes whose ancestor is also going: it takes them along.
    bool ancestor_pending = false;
    for (Node* p = n->parent_; p; p = p->parent_)
      if (p->pending_destroy_) ancestor_pending = true;
    if (ancestor_pending) continue;
    // Sequences are cancelled before any OnDestroy, while the owners and their parent links that
    // the test reads still exist.
    CancelWhere([n](const Running& r) { return r.owner && r.owner->node_->IsDescendantOf(n); });
    // The whole subtree is listed first and nothing in it is freed until each OnDestroy has run,
    // so a component can still reach its children or siblings from there.
    std::vector<Component*> comps;
    std::vector<Node*> stack{n};
    while (!stack.empty()) {
      Node* m = stack.back();
      stack.pop_back();
      for (auto& c : m->components_) comps.push_back(c.get());
      for (Node* ch : m->children_) stack.push_back(ch);
    }
    for (Component* c : comps) Guard("OnDestroy", [c] { c->OnDestroy(); });
    if (Node* cap = Resolve(pointer_capture_id_); cap && cap->IsDescendantOf(n)) pointer_capture_id_ = {};
    if (n->parent_) {
      auto& sib = n->parent_->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), n), sib.end());
      n->parent_ = nullptr;
    }
    FreeSubtree(n);
  }
}

// ---------------------------------------------------------------- frame

void SceneTree::CollectComponents(std::vector<Component*>& out) {
  out.clear();
  std::vector<Node*> stack{root_};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (!n->active_) continue;
    for (auto& c : n->components_)
      if (c->enabled) out.push_back(c.get());
    for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(*it);
  }
}

void SceneTree::RunStarts() {
  std::vector<Component*> comps;
  CollectComponents(comps);
  for (Component* c : comps) {
    if (c->started_ || !c->Active()) continue;
    // Set before the call, so that neither a nested pass nor an exception leads to a second Start.
    c->started_ = true;
    Guard("Start", [c] { c->Start(); });
  }
}

void SceneTree::FixedPhase() {
  std::vector<Component*> comps;
  // Whole steps are taken from the time saved up and the rest is carried over: with a step of
  // 0.02, 0.05 seconds give two steps and leave 0.01. The epsilon lets 0.0199999 count as a full
  // step, leaving a tiny negative remainder that the next frame makes up.
  while (fixed_accumulator_ + kTimeEpsilon >= Time::kFixedStep) {
    fixed_accumulator_ -= Time::kFixedStep;
    time_.fixed_time += Time::kFixedStep;
    ++fixed_steps_;
    CollectComponents(comps);
    for (Component* c : comps) {
      if (!c->Active()) continue;
      // Components created since RunStarts, such as by an earlier step, get their Start here,
      // ahead of their first FixedUpdate.
      if (!c->started_) {
        c->started_ = true;
        Guard("Start", [c] { c->Start(); });
      }
      Guard("FixedUpdate", [c] { c->FixedUpdate(); });
    }
    // Physics moves after all FixedUpdates of the step, and sequences waiting on the step resume
    // after physics, so they see its results.
    Guard("Physics", [this] { physics_->Step(Group<Collider2D>()); });
    ResumeWhere(WaitKind::FixedStep);
  }
}

namespace {
PointerWatcher* WatcherOf(Node* n) {
  if (!n || !n->ActiveInHierarchy()) return nullptr;
  auto* w = n->Get<PointerWatcher>();
  return w && w->enabled ? w : nullptr;
}
}  // namespace

// Finds the node that would take a press at `p`, or null. `topmost` gets the node drawn last
// there, even when nothing takes the press.
Node* SceneTree::HitTest(Vec2 p, Node** topmost) {
  // The last thing drawn under the point is on top.
  Node* hit = nullptr;
  VisitUi(*this, [&](const UiStep& s) {
    if (!s.rect || !s.Shows(p) || !s.rect->DrawnRect().Contains(p)) return;
    auto* img = s.node.Get<UiImage>();
    // A Button or PointerArea counts here even when disabled, so it still covers what lies beneath
    // it.
    if ((img && img->enabled && img->raycast_target) || s.node.Get<Button>() || s.node.Get<PointerArea>()) hit = &s.node;
  });
  if (topmost) *topmost = hit;
  for (Node* n = hit; n; n = n->parent_) {
    // The nearest enabled button or area up the parents takes the press. A button that is not
    // interactable ends the search with null, so the press does not fall through to an ancestor.
    if (auto* b = n->Get<Button>(); b && b->enabled) return b->interactable ? n : nullptr;
    if (auto* a = n->Get<PointerArea>(); a && a->enabled) return n;
  }
  return nullptr;
}

void SceneTree::PointerPhase() {
  while (!pointer_queue_.empty()) {
    PointerEvent e = pointer_queue_.front();
    pointer_queue_.pop_front();
    bool consumed = false;
    // The overlay added last is asked first, and the first to consume an event ends its journey.
    // While paused, unconsumed events are dropped rather than kept for later.
    for (auto it = overlays_.rbegin(); it != overlays_.rend() && !consumed; ++it)
      if ((*it)->Visible()) consumed = (*it)->HandlePointer(e);
    if (consumed || paused) continue;
    Node* cap = Resolve(pointer_capture_id_);
    if (cap && !cap->ActiveInHierarchy()) cap = nullptr;
    PointerWatcher* watcher = WatcherOf(Resolve(pointer_watcher_id_));
    switch (e.kind) {
      case PointerKind::Down: {
        Node* top = nullptr;
        Node* target = HitTest(e.position, &top);
        // Moves and the release go to the node captured here, wherever the pointer has gone by
        // then. It is kept as an id, so a node destroyed in between resolves to null.
        pointer_capture_id_ = target ? target->id_ : NodeId{};
        watcher = nullptr;
        // The watcher is sought from the topmost node upwards, apart from the target, so it can
        // follow a drag that began on a button inside it.
        for (Node* n = top; n && !watcher; n = n->parent_) watcher = WatcherOf(n);
        pointer_watcher_id_ = watcher ? watcher->node().id_ : NodeId{};
        if (watcher) Guard("Watch", [&] { watcher->Watch(e); });
        if (target)
          if (auto* area = target->Get<PointerArea>(); area && area->on_down)
            Guard("Press", [&] { area->on_down(e); });
        break;
      }
      case PointerKind::Move:
        if (watcher) Guard("Watch", [&] { watcher->Watch(e); });
        if (cap)
          if (auto* area = cap->Get<PointerArea>(); area && area->on_drag)
            Guard("Drag", [&] { area->on_drag(e); });
        break;
      case PointerKind::Up: {
        // Asked before the watcher sees the release, so a claim it gives up on release still keeps
        // the button from being pressed.
        const bool claimed = watcher && watcher->Claimed();
        if (watcher) Guard("Watch", [&] { watcher->Watch(e); });
        if (cap) {
          if (auto* area = cap->Get<PointerArea>(); area && area->on_up) Guard("Release", [&] { area->on_up(e); });
          // A press needs the release over the button it began on. Testing again also rules out a
          // button that was covered, hidden or made not interactable meanwhile.
          if (auto* b = cap->Get<Button>(); b && !claimed && HitTest(e.position) == cap) b->Press();
        }
        pointer_capture_id_ = {};
        pointer_watcher_id_ = {};
        break;
      }
    }
  }
}

void SceneTree::RunFrame(double dt) {
  if (!frame_timer_) return RunFramePhases(dt);
  auto start = std::chrono::steady_clock::now();
  RunFramePhases(dt);
  frame_timer_(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void SceneTree::RunFramePhases(double dt) {
  // Overlays get the unscaled `dt` and tick even when paused. Past the pause check, game time,
  // sequences and queued destruction all stand still until the pause ends.
  for (Overlay* o : std::vector<Overlay*>(overlays_)) o->Tick(dt);
  if (paused) {
    PointerPhase();  // the overlay still takes presses
    return;
  }
  time_.delta = dt * time_scale;
  time_.time += time_.delta;
  ++time_.frame;
  fixed_accumulator_ += time_.delta;

  RunStarts();
  FixedPhase();
  PointerPhase();
  // Pointer handlers and fixed steps may have created components; starting them now lets them join
  // this frame's Update, which skips any not started.
  RunStarts();
  std::vector<Component*> comps;
  CollectComponents(comps);
  for (Component* c : comps)
    if (c->started_ && c->Active()) Guard("Update", [c] { c->Update(); });
  ResumeWhere(WaitKind::NextFrame);
  for (Hook& h : std::vector<Hook>(hooks_)) {
    // The loop walks a copy, so a hook may add or remove hooks; this test keeps one removed by an
    // earlier hook from running.
    bool still = std::any_of(hooks_.begin(), hooks_.end(), [&](const Hook& x) { return x.id == h.id; });
    if (still) Guard("Frame end", h.fn);
  }
  ResumeWhere(WaitKind::EndOfFrame);
  DestroyPhase();
  // Finished sequences stay in the list, marked done, until here, after the passes that walk it.
  std::erase_if(sequences_, [](const Running& r) { return r.done; });
}

int SceneTree::AddFrameEndHook(std::function<void()> fn) {
  hooks_.push_back({next_hook_, std::move(fn)});
  return next_hook_++;
}

void SceneTree::RemoveFrameEndHook(int id) {
  std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

void SceneTree::RemoveOverlay(Overlay* o) { std::erase(overlays_, o); }

// ---------------------------------------------------------------- sequences

void Sequence::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log(std::string("Sequence failed: ") + e.what());
  } catch (...) {
    Log("Sequence failed with an unknown error");
  }
}

// Notes what the suspended sequence waits for. At game time 2.0 a wait of 0.5 seconds is due at
// 2.5, on the scaled clock. The frame or step count is noted too, so a wait begun in frame 7 is
// not met before frame 8.
void detail::SetWait(Sequence::promise_type& p, WaitKind kind, double seconds, uint64_t target) {
  SceneTree* t = SceneTree::Current();
  p.wait = kind;
  p.waiting_for = target;
  p.until = (t ? t->time().time : 0) + seconds;
  p.after_frame = t ? (kind == WaitKind::FixedStep ? t->FixedStepCount() : t->time().frame) : 0;
}

bool detail::SequenceDone(uint64_t id) {
  SceneTree* t = SceneTree::Current();
  // Without a tree nothing could ever resume the waiter, so the sequence counts as done.
  return !t || !t->SequenceRunning(id);
}

// Takes over the coroutine and runs it to its first wait before returning. An empty sequence or an
// inactive owner gives 0, and the body never runs.
uint64_t SceneTree::StartSequence(Component* owner, Sequence seq) {
  Sequence::Handle h = seq.Release();
  if (!h) return 0;
  if (owner && !owner->Active()) {  // a hidden owner cannot run sequences
    h.destroy();
    return 0;
  }
  uint64_t id = next_sequence_++;
  sequences_.push_back({id, h, owner});
  Resume(sequences_.back());
  return id;
}

bool SceneTree::SequenceRunning(uint64_t id) const {
  for (auto& r : sequences_)
    if (r.id == id) return !r.done;
  return false;
}

void SceneTree::Resume(Running& r) {
  // A sequence on the call stack must not be resumed again, which could happen when its own code
  // sets off a finish or a cancel.
  if (r.done || r.running) return;
  r.running = true;
  r.handle.promise().wait = WaitKind::None;
  r.handle.resume();
  r.running = false;
  // A sequence cancelled by its own code is destroyed only here, once it has suspended, since a
  // running coroutine's frame cannot be destroyed.
  if (r.handle.done() || r.cancelled) {
    r.handle.destroy();
    r.handle = {};
    // Marked done before the waiters wake, so one that asks SequenceRunning gets false.
    r.done = true;
    FinishSequence(r.id);
  }
}

// Wakes those waiting for `id`, and chains unwind by recursion: if A waits for B and B for C, the
// end of C resumes B, whose end resumes A.
void SceneTree::FinishSequence(uint64_t id) {
  for (size_t i = 0; i < sequences_.size(); ++i) {
    Running& w = sequences_[i];
    if (!w.done && !w.running && w.handle && w.handle.promise().wait == WaitKind::Sequence &&
        w.handle.promise().waiting_for == id)
      Resume(w);
  }
}

void SceneTree::ResumeWhere(WaitKind kind) {
  // Decide who is due before resuming anyone, so a sequence that waits again
  // during this pass waits for the next one.
  std::vector<uint64_t> due;
  for (auto& r : sequences_) {
    if (r.done || r.running || !r.handle) continue;
    auto& p = r.handle.promise();
    bool ready = false;
    if (kind == WaitKind::NextFrame) {
      // Waits in seconds look at the clock alone, so a wait of 0 seconds begun in Start can end in
      // this same frame.
      ready = (p.wait == WaitKind::NextFrame && p.after_frame < time_.frame) ||
              (p.wait == WaitKind::Seconds && time_.time + kTimeEpsilon >= p.until);
    } else if (kind == WaitKind::FixedStep) {
      ready = p.wait == WaitKind::FixedStep && p.after_frame < fixed_steps_;
    } else if (kind == WaitKind::EndOfFrame) {
      ready = p.wait == WaitKind::EndOfFrame;
    }
    if (ready) due.push_back(r.id);
  }
  for (uint64_t id : due)
    for (auto& r : sequences_)
      if (r.id == id) {
        // A sequence cancelled by one resumed earlier in this pass is already done, and Resume
        // passes over it.
        Resume(r);
        break;
      }
}

// All matches are cancelled before any waiter wakes, so a matching sequence that waits for another
// match is not resumed. Waiters outside the match go on as if the sequence had ended normally.
void SceneTree::CancelWhere(const std::function<bool(const Running&)>& pred) {
  std::vector<uint64_t> finished;
  for (auto& r : sequences_) {
    if (r.done || r.cancelled || !pred(r)) continue;
    r.cancelled = true;
    if (!r.running) {
      r.handle.destroy();
      r.handle = {};
      r.done = true;
      finished.push_back(r.id);
    }
  }
  for (uint64_t id : finished) FinishSequence(id);
}

void SceneTree::StopSequencesOf(Component* owner) {
  CancelWhere([owner](const Running& r) { return r.owner == owner; });
}

}  // namespace engine
