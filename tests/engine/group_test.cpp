// The tree's groups: what the frame reaches without walking the scene.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/physics2d.h"
#include "engine/scene_tree.h"

using namespace engine;

namespace {
Ring Square(float x, float y, float half) {
  return {{x - half, y - half}, {x + half, y - half}, {x + half, y + half}, {x - half, y + half}};
}

Node& ColliderNode(SceneTree& tree, Node* parent, const char* name, float x) {
  Node& n = parent ? tree.CreateNode(name, parent) : tree.CreateNode(name);
  auto& c = n.Add<Collider2D>();
  c.rings = {Square(x, 0, 1)};
  c.is_trigger = true;
  return n;
}

bool Holds(const std::vector<Collider2D*>& group, const Node& n) {
  return std::any_of(group.begin(), group.end(), [&](Collider2D* c) { return &c->node() == &n; });
}
}  // namespace

// Live colliders join at once; a template's never do, its copies (deep ones
// too) do; a destroyed one leaves at the end of the frame, with its subtree.
TEST(Group, FollowsCreatesCopiesAndDestroys) {
  SceneTree tree;
  Node& live = ColliderNode(tree, nullptr, "live", 0);
  Node& tmpl = tree.CreateTemplate("piece");
  ColliderNode(tree, &tmpl, "inner", 5);
  tmpl.Add<Collider2D>().rings = {Square(5, 0, 2)};
  EXPECT_EQ(tree.Group<Collider2D>().size(), 1u);  // the template's two stay out
  EXPECT_TRUE(Holds(tree.Group<Collider2D>(), live));

  Node& a = tree.Instantiate(tmpl);
  Node& b = tree.Instantiate(a);  // a copy of a copy
  auto group = tree.Group<Collider2D>();
  ASSERT_EQ(group.size(), 5u);
  for (Node* n : {&a, a.Child(0), &b, b.Child(0)}) EXPECT_TRUE(Holds(group, *n)) << n->Path();

  tree.Destroy(&a);
  EXPECT_EQ(tree.Group<Collider2D>().size(), 5u);  // destroys happen at the frame's end
  tree.RunFrame(1.0 / 60);
  group = tree.Group<Collider2D>();
  ASSERT_EQ(group.size(), 3u);
  EXPECT_TRUE(Holds(group, live));
  EXPECT_TRUE(Holds(group, b));
  EXPECT_TRUE(Holds(group, *b.Child(0)));

  // Added to a live node later: joins; the tree's last node gone: empty.
  Node& late = tree.CreateNode("late");
  late.Add<Collider2D>();
  EXPECT_EQ(tree.Group<Collider2D>().size(), 4u);
  for (Node* n : {&live, &b, &late}) tree.Destroy(n);
  tree.RunFrame(1.0 / 60);
  EXPECT_TRUE(tree.Group<Collider2D>().empty());
}

// The fixed step tests the group's shown, enabled colliders only.
TEST(Group, FixedStepTouchesOnlyShownEnabledMembers) {
  SceneTree tree;
  Node& left = ColliderNode(tree, nullptr, "left", 0);
  Node& right = ColliderNode(tree, nullptr, "right", 1.5f);  // overlaps left
  auto* l = left.Get<Collider2D>();
  auto* r = right.Get<Collider2D>();
  tree.RunFrame(0.02);
  EXPECT_TRUE(l->IsTouching(*r));

  right.SetActive(false);
  tree.RunFrame(0.02);
  EXPECT_FALSE(l->IsTouching(*r));

  right.SetActive(true);
  r->enabled = false;
  tree.RunFrame(0.02);
  EXPECT_FALSE(l->IsTouching(*r));

  r->enabled = true;
  tree.RunFrame(0.02);
  EXPECT_TRUE(l->IsTouching(*r));
  tree.Destroy(&right);
  tree.RunFrame(0.02);
  EXPECT_TRUE(tree.Group<Collider2D>().size() == 1u && tree.Group<Collider2D>()[0] == l);
}
