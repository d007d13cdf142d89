// Cuts reach the tree's group of layers: split pieces join it as they are
// made, destroyed ones leave it.
#include <gtest/gtest.h>

#include <algorithm>

#include "carving/destructible_layer.h"
#include "engine/render2d.h"
#include "engine/scene_tree.h"

using namespace engine;

namespace {
std::vector<DestructibleLayer*> Sorted(std::vector<DestructibleLayer*> v) {
  std::sort(v.begin(), v.end());
  return v;
}
}  // namespace

TEST(LayerGroup, SplitPiecesJoinAndDestroyedOnesLeave) {
  LayerSplitter::OutFractures.clear();
  LayerSplitter::GameOverFlag = false;
  LayerSplitter::NowDalgonaParent = {};
  SceneTree tree;
  Node& candy = tree.CreateNode("Dalgona");
  // A 12 x 3 bar, one pixel per world unit, its pixel (0, 0) at the origin.
  Node& n = tree.CreateNode("Layer", &candy);
  auto& sr = n.Add<SpriteRenderer>();
  sr.sprite.image = std::make_shared<Image>(12, 3, Color::White());
  sr.sprite.pixels_per_unit = 1;
  sr.sprite.pivot = {0, 0};
  n.Add<DestructibleLayer>();
  n.Add<LayerSplitter>().feather = 0;  // plain split, no crumbs rule
  const Image brush(1, 1, Color::White());
  ASSERT_EQ(tree.Group<DestructibleLayer>().size(), 1u);

  for (int y = 0; y < 3; ++y) StampCut({5.5f, y + 0.5f}, {1, 1}, 0, brush, Color::White());
  tree.RunFrame(1.0 / 60);
  auto live = tree.Root().GetInChildren<DestructibleLayer>(true);
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(Sorted(tree.Group<DestructibleLayer>()), Sorted(live));

  // A cut on the right piece reaches it through the group.
  DestructibleLayer* right = nullptr;
  for (auto* l : live) {
    Vec2 p = l->WorldToPixel().Apply({8.5f, 1.5f});
    const Image* m = l->Mask();
    if (p.x >= 0 && p.y >= 0 && p.x < m->width && p.y < m->height && m->Alpha((int)p.x, (int)p.y) >= 128) right = l;
  }
  ASSERT_NE(right, nullptr);
  const int before = right->CurrentSolidCount();
  StampCut({8.5f, 1.5f}, {1, 1}, 0, brush, Color::White());
  EXPECT_EQ(right->CurrentSolidCount(), before - 1);

  tree.Destroy(&right->node());
  tree.RunFrame(1.0 / 60);
  ASSERT_EQ(tree.Group<DestructibleLayer>().size(), 1u);
  EXPECT_EQ(tree.Group<DestructibleLayer>()[0], tree.Root().GetInChildren<DestructibleLayer>(true)[0]);
}
