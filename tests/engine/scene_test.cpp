// Object lifetime, references, template copies and transforms.
#include <gtest/gtest.h>

#include "engine/scene_tree.h"

using namespace engine;

namespace {
// Records what the tree does to a component: how often its hooks run, what `setting` was at
// creation, and where its references point after a copy.
struct Holder : ComponentOf<Holder> {
  int setting = 0;
  NodeRef child;
  NodeRef outside;
  Ref<Holder> peer;
  int created = 0;
  int destroyed = 0;
  // No test uses -1 as a setting, so it means Created has not run.
  int setting_when_created = -1;
  void Created() override {
    ++created;
    setting_when_created = setting;
  }
  void OnDestroy() override { ++destroyed; }
  // Each reference is handed over, `outside` too: the remapper decides which ones move to the
  // copy. One left out here would go on pointing into the template.
  void RemapRefs(const RefRemapper& r) override {
    r(child);
    r(outside);
    r(peer);
  }
};
}  // namespace

TEST(Scene, DestroyIsDeferredAndRefsSeeIt) {
  SceneTree tree;
  Node& n = tree.CreateNode("n");
  Node& kid = tree.CreateNode("kid", &n);
  auto& h = kid.Add<Holder>();
  NodeRef rn = &n, rk = &kid;
  Ref<Holder> rh = &h;
  // Only the parent is destroyed; the child and its component must go with it, which the three
  // references check after the frame.
  tree.Destroy(&n);
  EXPECT_TRUE(rn);  // still there until the frame ends
  EXPECT_EQ(tree.FindByName("kid"), &kid);
  tree.RunFrame(1.0 / 60);
  EXPECT_FALSE(rn);
  EXPECT_FALSE(rk);
  EXPECT_FALSE(rh);
  EXPECT_EQ(tree.FindByName("kid"), nullptr);
  // A new node in the freed slot is not mistaken for the old one.
  Node& again = tree.CreateNode("again");
  // The old reference must stay empty even with a new node alive, otherwise it would silently lead
  // to a stranger.
  EXPECT_FALSE(rn);
  EXPECT_TRUE(NodeRef(&again));
}

TEST(Scene, CopyDeepCopiesAndRemapsInsideReferences) {
  SceneTree tree;
  Node& outside = tree.CreateNode("outside");
  Node& tpl = tree.CreateTemplate("Candy");
  Node& part = tree.CreateNode("Part", &tpl);
  part.local_position = {1, 2, 0};
  auto& root_h = tpl.Add<Holder>();
  auto& part_h = part.Add<Holder>();
  root_h.setting = 7;
  root_h.child = &part;
  root_h.outside = &outside;
  root_h.peer = &part_h;
  EXPECT_EQ(root_h.created, 0);  // templates are not live
  EXPECT_EQ(tree.FindByName("Candy"), nullptr);

  // The copy becomes live here, so Created runs once on it, while the template's own count stays
  // at 0.
  Node& copy = tree.Instantiate(tpl);
  auto* ch = copy.Get<Holder>();
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->setting, 7);
  EXPECT_EQ(ch->created, 1);
  ASSERT_EQ(copy.ChildCount(), 1);
  EXPECT_EQ(ch->child.get(), copy.Child(0));
  EXPECT_EQ(ch->peer.get(), copy.Child(0)->Get<Holder>());
  EXPECT_EQ(ch->outside.get(), &outside);  // outside the template: unchanged
  EXPECT_EQ(copy.Child(0)->local_position, (Vec3{1, 2, 0}));
  EXPECT_EQ(root_h.child.get(), &part);  // the template keeps its own
  // Copy and template share the name, yet the lookup finds the copy, because templates are left
  // out of it.
  EXPECT_EQ(tree.FindByName("Candy"), &copy);
}

TEST(Scene, CopyIsPreparedBeforeItsComponentsHearCreated) {
  SceneTree tree;
  Node& tpl = tree.CreateTemplate("Piece");
  tpl.Add<Holder>().setting = 1;
  Node& plain = tree.Instantiate(tpl);
  // The callback runs once the copy has its components but before their Created, so the hook sees
  // 2 rather than the template's 1.
  Node& prepared = tree.Instantiate(tpl, nullptr, [](Node& c) { c.Get<Holder>()->setting = 2; });
  EXPECT_EQ(plain.Get<Holder>()->setting_when_created, 1);
  EXPECT_EQ(prepared.Get<Holder>()->setting_when_created, 2);
  // Only that copy: the next plain one is as the template says.
  EXPECT_EQ(tree.Instantiate(tpl).Get<Holder>()->setting_when_created, 1);
}

TEST(Scene, ReparentKeepsWorldPosition) {
  SceneTree tree;
  Node& a = tree.CreateNode("a");
  a.local_position = {3, 1, 0};
  a.local_scale = {2, 2, 1};
  a.local_rotation = 90;
  Node& b = tree.CreateNode("b");
  b.local_position = {5, 5, 0};
  // With true, the local transform is recomputed to hold the world one: the offset (2, 4) from `a`
  // is turned back by 90 degrees and halved. Rounding in that is why the checks allow a small
  // error.
  b.SetParent(&a, true);
  Vec3 w = b.WorldPosition();
  EXPECT_NEAR(w.x, 5, 1e-4);
  EXPECT_NEAR(w.y, 5, 1e-4);
  // The parent doubles sizes, so keeping a world scale of 1 needs a local scale of 0.5; setting
  // the local scale to 1 below then gives 2.
  EXPECT_NEAR(b.LossyScale().x, 1, 1e-5);
  b.local_scale = {1, 1, 1};
  EXPECT_NEAR(b.LossyScale().x, 2, 1e-5);
}

TEST(Scene, FindSkipsHiddenUnlessAsked) {
  SceneTree tree;
  Node& p = tree.CreateNode("p");
  tree.CreateNode("Dalgona", &p);
  // Only the parent is switched off. The child is hidden through it, so the search has to look at
  // the ancestors and not just at the node's own flag.
  p.SetActive(false);
  EXPECT_EQ(tree.FindByName("Dalgona"), nullptr);
  EXPECT_NE(tree.FindByName("Dalgona", true), nullptr);
  EXPECT_FALSE(tree.FindByName("Dalgona", true)->ActiveInHierarchy());
}
