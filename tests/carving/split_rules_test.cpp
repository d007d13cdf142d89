// The layers' split rules, through the real cut and frame-end path, on small
// masks drawn as text (one pixel per character, '#' solid; the last text row
// is pixel row 0). One pixel is one world unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "carving/destructible_layer.h"
#include "engine/physics2d.h"
#include "engine/render2d.h"
#include "engine/scene_tree.h"

using namespace engine;

namespace {
struct SplitFixture : ::testing::Test {
  SceneTree tree;
  Node* candy = nullptr;
  Image brush{1, 1, Color::White()};

  void SetUp() override {
    LayerSplitter::OutFractures.clear();
    LayerSplitter::GameOverFlag = false;
    LayerSplitter::SplitOverFrames = false;
    LayerSplitter::NowDalgonaParent = {};
    candy = &tree.CreateNode("Dalgona");
    candy->local_position = {100, 50, 0};
  }

  DestructibleLayer& Layer(const std::vector<std::string>& rows, bool marked, int feather,
                           bool colliders = false) {
    int h = (int)rows.size(), w = (int)rows[0].size();
    auto img = std::make_shared<Image>(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (rows[h - 1 - y][x] == '#') {
          uint8_t* p = img->Pixel(x, y);
          p[0] = 200, p[1] = 150, p[2] = 60, p[3] = 255;
        }
    Node& n = tree.CreateNode("Layer", candy);
    auto& sr = n.Add<SpriteRenderer>();
    sr.sprite.image = img;
    sr.sprite.pixels_per_unit = 1;
    sr.sprite.pivot = {0, 0};
    auto& layer = n.Add<DestructibleLayer>();
    layer.GameOverFlag = marked;
    auto& splitter = n.Add<LayerSplitter>();
    splitter.feather = feather;
    if (colliders) {
      n.Add<LayerColliderBuilder>();
      tree.CreateNode("Colliders", &n).Add<Collider2D>();
    }
    return layer;
  }

  // Removes the pixels (x, y) of a layer (in its own pixel coordinates).
  void CutPixels(DestructibleLayer& l, const std::vector<std::pair<int, int>>& pixels) {
    Vec3 origin = l.node().WorldPosition();
    for (auto [x, y] : pixels) StampCut({origin.x + x + 0.5f, origin.y + y + 0.5f}, {1, 1}, 0, brush, Color::White());
  }
  void CutColumn(DestructibleLayer& l, int x, int y0, int y1) {
    std::vector<std::pair<int, int>> px;
    for (int y = y0; y < y1; ++y) px.push_back({x, y});
    CutPixels(l, px);
  }
  void Frame() { tree.RunFrame(1.0 / 60); }

  std::vector<DestructibleLayer*> Layers(bool include_hidden = true) {
    return tree.Root().GetInChildren<DestructibleLayer>(include_hidden);
  }
  int TotalSolid() {
    int n = 0;
    for (auto* l : Layers()) n += l->CurrentSolidCount();
    return n;
  }
  // Alpha at a world point, from whichever layer covers it.
  int AlphaAt(Vec2 world) {
    int best = 0;
    for (auto* l : Layers()) {
      Vec2 p = l->WorldToPixel().Apply(world);
      int x = (int)std::floor(p.x), y = (int)std::floor(p.y);
      const Image* m = l->Mask();
      if (x >= 0 && y >= 0 && x < m->width && y < m->height) best = std::max(best, (int)m->Alpha(x, y));
    }
    return best;
  }
};

const std::vector<std::string> kBar = {
    "############",
    "############",
    "############",
};
}  // namespace

TEST_F(SplitFixture, TwoPartsBecomeTwoOutFracturesUnderTheCandy) {
  auto& layer = Layer(kBar, false, 3);
  Frame();
  Node& elsewhere = tree.CreateNode("Elsewhere");
  layer.node().SetParent(&elsewhere);  // pieces still end up under "Dalgona"
  int before = layer.CurrentSolidCount();
  CutColumn(layer, 5, 0, 3);
  EXPECT_EQ(LayerSplitter::OutFractures.size(), 0u);  // nothing until the frame ends
  Frame();
  ASSERT_EQ(LayerSplitter::OutFractures.size(), 2u);
  auto layers = Layers();
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(TotalSolid(), before - 3);  // a split keeps every solid pixel
  for (auto& ref : LayerSplitter::OutFractures) {
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->node().Parent(), candy);
    EXPECT_EQ(ref->node().local_scale, (Vec3{1, 1, 1}));
    EXPECT_TRUE(ref->node().ActiveInHierarchy());
  }
  EXPECT_EQ(LayerSplitter::NowDalgonaParent.get(), candy);
  // The pieces stay where the pixels were.
  Vec3 o = candy->WorldPosition();
  for (int x = 0; x < 12; ++x)
    EXPECT_EQ(AlphaAt({o.x + x + 0.5f, o.y + 1.5f}) >= 128, x != 5) << x;
  EXPECT_FALSE(LayerSplitter::GameOverFlag);
}

// A split piece's pixels become the layer's own as they are: no copy of a
// picture the split has just made.
TEST_F(SplitFixture, ARebuiltLayerTakesThePiecesPixelsWithoutACopy) {
  auto& layer = Layer(kBar, false, 3);
  Frame();
  Image piece(4, 2, Color::White());
  const uint8_t* pixels = piece.rgba.data();
  carving::kernels::IslandMap islands = carving::kernels::BuildIslandMap(piece);
  layer.Rebuild(std::move(piece), {2, 1}, 8, std::move(islands));
  ASSERT_TRUE(layer.Mask());
  EXPECT_EQ(layer.Mask()->rgba.data(), pixels);
  EXPECT_EQ(layer.Mask()->width, 4);
  EXPECT_EQ(layer.Mask()->height, 2);
  EXPECT_EQ(layer.CurrentSolidCount(), 8);
}

TEST_F(SplitFixture, MarkedLayerBreaksInsteadOfSplitting) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> cut;
  } cases[] = {
      {"cut in two", {{5, 0}, {5, 1}, {5, 2}}},
      {"a one-pixel crumb", {{10, 0}, {11, 1}}},  // frees pixel (11, 0)
  };
  for (auto& c : cases) {
    SetUp();
    auto& layer = Layer(kBar, true, 3);
    Frame();
    CutPixels(layer, c.cut);
    Frame();
    EXPECT_TRUE(LayerSplitter::GameOverFlag) << c.what;
    EXPECT_EQ(Layers().size(), 1u) << c.what;
    EXPECT_TRUE(LayerSplitter::OutFractures.empty()) << c.what;
    EXPECT_EQ(layer.CurrentSolidCount(), 36 - (int)c.cut.size()) << c.what;
    tree.Destroy(candy);
    Frame();
  }
}

TEST_F(SplitFixture, CrumbsAloneDoNotSplit) {
  auto& layer = Layer(kBar, false, 3);
  Frame();
  // Free a 1-pixel crumb at the left end and a 2x2 one at the right end.
  CutPixels(layer, {{1, 0}, {0, 1}, {10, 0}, {11, 0}, {9, 1}, {9, 2}});
  Frame();
  EXPECT_EQ(Layers().size(), 1u);
  EXPECT_TRUE(LayerSplitter::OutFractures.empty());
  EXPECT_EQ(layer.CurrentSolidCount(), 36 - 6);  // crumbs still count
}

TEST_F(SplitFixture, ThreePartsWithACrumbGiveTwoEntriesAndAHiddenCrumb) {
  auto& layer = Layer(kBar, false, 3);
  Frame();
  CutColumn(layer, 4, 0, 3);
  CutPixels(layer, {{10, 2}, {10, 1}, {10, 0}});  // leaves column 11 (3 pixels) alone
  Frame();
  EXPECT_EQ(LayerSplitter::OutFractures.size(), 2u);
  auto all = Layers(true);
  ASSERT_EQ(all.size(), 3u);
  int hidden = 0;
  for (auto* l : all) hidden += !l->node().ActiveSelf();
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(TotalSolid(), 36 - 6);
}

TEST_F(SplitFixture, CrumbNumberedFirstMakesTheLayerItselfTheHiddenCrumb) {
  // Island 0 is the first met from the bottom row: a crumb at the bottom left.
  auto& layer = Layer({"############", "############", "##..........", "##.........."}, false, 3);
  Frame();
  // The 2x2 block at the bottom left comes loose, and the rest parts in two.
  CutPixels(layer, {{0, 2}, {1, 2}, {6, 2}, {6, 3}});
  Frame();
  EXPECT_FALSE(layer.node().ActiveSelf());
  EXPECT_EQ(layer.CurrentSolidCount(), 4);
  ASSERT_EQ(LayerSplitter::OutFractures.size(), 2u);
  for (auto& r : LayerSplitter::OutFractures) {
    EXPECT_NE(r.get(), &layer);
    EXPECT_TRUE(r->node().ActiveSelf());
  }
  EXPECT_EQ(TotalSolid(), 28 - 4);
}

TEST_F(SplitFixture, APieceCutAgainIsListedAgain) {
  auto& layer = Layer(kBar, false, 3);
  Frame();
  CutColumn(layer, 3, 0, 3);
  Frame();
  ASSERT_EQ(LayerSplitter::OutFractures.size(), 2u);
  // Cut the right-hand piece (8 columns) in two.
  DestructibleLayer* right = nullptr;
  for (auto& r : LayerSplitter::OutFractures)
    if (r->CurrentSolidCount() == 24) right = r.get();
  ASSERT_NE(right, nullptr);
  Vec2 local = right->WorldToPixel().Apply((candy->WorldPosition() + Vec3{8.5f, 0.5f, 0}).xy());
  CutColumn(*right, (int)local.x, 0, right->Mask()->height);
  Frame();
  EXPECT_EQ(LayerSplitter::OutFractures.size(), 4u);
  int listed = 0;
  for (auto& r : LayerSplitter::OutFractures) listed += r.get() == right;
  EXPECT_EQ(listed, 2);
}

TEST_F(SplitFixture, FeatherZeroSplitsPlainly) {
  auto& layer = Layer(kBar, false, 0);
  Node& other = tree.CreateNode("Other");
  layer.node().SetParent(&other);
  Frame();
  CutColumn(layer, 5, 0, 3);
  CutPixels(layer, {{10, 0}, {11, 1}});  // and a crumb
  Frame();
  auto all = Layers(true);
  EXPECT_EQ(all.size(), 3u);
  EXPECT_TRUE(LayerSplitter::OutFractures.empty());
  for (auto* l : all) {
    EXPECT_TRUE(l->node().ActiveSelf());
    EXPECT_EQ(l->node().Parent(), &other);
  }
  // Cropped to the islands: no softened margin.
  std::vector<int> widths;
  for (auto* l : all) widths.push_back(l->Mask()->width);
  std::sort(widths.begin(), widths.end());
  EXPECT_EQ(widths, (std::vector<int>{1, 5, 6}));
  // Marked with feather 0: still only the flag.
  SetUp();
  auto& marked = Layer(kBar, true, 0);
  Frame();
  CutColumn(marked, 5, 0, 3);
  Frame();
  EXPECT_TRUE(LayerSplitter::GameOverFlag);
}

namespace {
// What a split left: each out-fracture in order, and the hidden layers.
struct Outcome {
  struct Piece {
    int solid;
    Vec3 at;
    int width, height;
    std::vector<uint8_t> rgba;
    bool operator==(const Piece&) const = default;
  };
  std::vector<Piece> fractures;
  int layers = 0, hidden = 0;
  bool operator==(const Outcome&) const = default;
};
}  // namespace

// Once the candy is over (its crack) a split's pieces come over the frames
// after the cut, and they are the pieces the split makes at once: the same
// pixels, places and order, big or small.
TEST_F(SplitFixture, ASplitSpreadOverFramesMakesThePiecesASplitAtOnceMakes) {
  struct Case {
    const char* what;
    int width, height;
    std::vector<int> columns;                  // cut through from bottom to top
    std::vector<std::pair<int, int>> crumbs;   // and these pixels
  } cases[] = {
      {"a bar in two, and a crumb", 12, 3, {5}, {{10, 0}, {11, 1}}},
      {"a plate in four", 620, 330, {150, 300, 460}, {}},  // more than one frame's pieces
  };
  for (const Case& c : cases) {
    auto split = [&](bool spread, int& frames_to_pieces) {
      tree.Destroy(candy);  // pieces go under the candy found first by its name
      Frame();
      SetUp();
      auto& layer = Layer(std::vector<std::string>(c.height, std::string(c.width, '#')), false, 3);
      Frame();
      LayerSplitter::SplitOverFrames = spread;
      for (int x : c.columns) CutColumn(layer, x, 0, c.height);
      CutPixels(layer, c.crumbs);
      frames_to_pieces = 0;
      do {
        Frame();
        ++frames_to_pieces;
      } while (LayerSplitter::OutFractures.empty() && frames_to_pieces < 20);
      Outcome o;
      for (auto& r : LayerSplitter::OutFractures)
        o.fractures.push_back({r->CurrentSolidCount(), r->node().WorldPosition(), r->Mask()->width,
                               r->Mask()->height, r->Mask()->rgba});
      for (auto* l : Layers()) {
        ++o.layers;
        o.hidden += !l->node().ActiveSelf();
      }
      return o;
    };
    int at_once_frames = 0, spread_frames = 0;
    const Outcome at_once = split(false, at_once_frames), spread = split(true, spread_frames);
    EXPECT_EQ(at_once_frames, 1) << c.what;
    EXPECT_GT(spread_frames, 2) << c.what;  // nothing at the cut's frame end, nor at the islands' frame
    ASSERT_EQ(spread.fractures.size(), c.columns.size() + 1) << c.what;
    EXPECT_EQ(spread.hidden, (int)!c.crumbs.empty()) << c.what;
    EXPECT_TRUE(spread == at_once) << c.what;
  }
}

// A cut while a split is under way ends the split first, then cuts the
// pieces as they lie; a marked layer still breaks at its cut's frame end.
TEST_F(SplitFixture, ACutEndsASplitUnderWayAndAMarkedLayerStillBreaksAtOnce) {
  auto& layer = Layer(kBar, false, 3);
  Frame();
  LayerSplitter::SplitOverFrames = true;
  CutColumn(layer, 5, 0, 3);
  Frame();
  EXPECT_TRUE(LayerSplitter::OutFractures.empty());
  EXPECT_EQ(Layers().size(), 1u);
  CutPixels(layer, {{8, 1}});  // the right-hand part, as it lay
  EXPECT_EQ(LayerSplitter::OutFractures.size(), 2u);  // before any frame end
  EXPECT_EQ(TotalSolid(), 36 - 3 - 1);
  Vec3 o = candy->WorldPosition();
  EXPECT_LT(AlphaAt({o.x + 8.5f, o.y + 1.5f}), 128);
  EXPECT_GE(AlphaAt({o.x + 9.5f, o.y + 1.5f}), 128);

  tree.Destroy(candy);
  Frame();
  SetUp();
  auto& marked = Layer(kBar, true, 3);
  Frame();
  LayerSplitter::SplitOverFrames = true;
  CutColumn(marked, 5, 0, 3);
  Frame();
  EXPECT_TRUE(LayerSplitter::GameOverFlag);
  EXPECT_EQ(Layers().size(), 1u);
}

// A candy hidden while its split is under way (a stage loaded over the
// crack) makes no pieces, even when the next candy is cut at once.
TEST_F(SplitFixture, ASplitUnderWayOfAHiddenCandyMakesNoPieces) {
  auto& layer = Layer(kBar, false, 3);
  Frame();
  LayerSplitter::SplitOverFrames = true;
  CutColumn(layer, 5, 0, 3);
  Frame();  // the split is under way
  candy->name = "Dalgona (old)";
  candy->SetActive(false);
  LayerSplitter::SplitOverFrames = false;
  Node* old = candy;
  candy = &tree.CreateNode("Dalgona");
  auto& next = Layer(kBar, false, 3);
  Frame();
  CutPixels(next, {{0, 0}});
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_TRUE(LayerSplitter::OutFractures.empty());
  int under_next = 0;
  for (auto* l : Layers()) under_next += l->node().Parent() == candy;
  EXPECT_EQ(under_next, 1);
  old->SetActive(true);  // shown again: nothing was left under way
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_TRUE(LayerSplitter::OutFractures.empty());
}

TEST_F(SplitFixture, CollidersFollowBuildsAndSplitsNotOrdinaryCuts) {
  auto& layer = Layer(kBar, false, 3, true);
  Frame();
  auto* col = layer.node().FindChild("Colliders")->Get<Collider2D>();
  // The uncut picture is traced beside the frame that starts the layer and
  // put in place at the next.
  EXPECT_TRUE(col->rings.empty());
  Frame();
  ASSERT_EQ(col->rings.size(), 1u);
  auto rings_before = col->rings;
  CutPixels(layer, {{0, 0}, {0, 1}});  // an ordinary cut
  Frame();
  EXPECT_EQ(col->rings, rings_before);
  CutColumn(layer, 6, 0, 3);
  Frame();
  ASSERT_EQ(LayerSplitter::OutFractures.size(), 2u);
  for (auto& r : LayerSplitter::OutFractures) {
    auto* c = r->node().FindChild("Colliders")->Get<Collider2D>();
    // A new piece is traced when first needed: the candy settles its
    // builders before it turns the colliders on.
    r->node().Get<LayerColliderBuilder>()->Settle();
    ASSERT_EQ(c->rings.size(), 1u);
    Rect b = c->WorldBounds();
    EXPECT_LE(b.w, 7.5f);  // traced anew around the piece alone
  }
  // A piece follows its first later modification once, then stops.
  DestructibleLayer* piece = LayerSplitter::OutFractures[0].get();
  auto* pc = piece->node().FindChild("Colliders")->Get<Collider2D>();
  Vec3 corner = piece->node().WorldPosition();
  Vec2 px = piece->WorldToPixel().Apply(corner.xy());
  (void)px;
  auto first = pc->rings;
  const Image* m = piece->Mask();
  std::vector<std::pair<int, int>> solid;
  for (int y = 0; y < m->height; ++y)
    for (int x = 0; x < m->width; ++x)
      if (m->Alpha(x, y) >= 128) solid.push_back({x, y});
  CutPixels(*piece, {solid.back()});
  Frame();
  EXPECT_NE(pc->rings, first);
  auto second = pc->rings;
  CutPixels(*piece, {solid.front()});
  Frame();
  EXPECT_EQ(pc->rings, second);
}

TEST_F(SplitFixture, CollidersTracedBesideTheFrameArriveWhenNeededSooner) {
  // Asked for at once (the candy enables its colliders), or cut in the frame
  // they are due: either way the rings are the uncut layer's, as a trace at
  // its start gives.
  auto& asked = Layer(kBar, false, 3, true);
  Frame();
  asked.node().Get<LayerColliderBuilder>()->Settle();
  auto* asked_col = asked.node().FindChild("Colliders")->Get<Collider2D>();
  ASSERT_EQ(asked_col->rings.size(), 1u);
  const Rect whole = asked_col->WorldBounds();
  SetUp();
  auto& cut = Layer(kBar, false, 3, true);
  Frame();
  CutColumn(cut, 0, 0, 3);  // the left column goes before the rings arrive
  Frame();
  auto* cut_col = cut.node().FindChild("Colliders")->Get<Collider2D>();
  ASSERT_EQ(cut_col->rings.size(), 1u);
  EXPECT_EQ(cut_col->WorldBounds().w, whole.w);
}

TEST_F(SplitFixture, AGoneLayersPixelsServeTheNextCutOnlyWhenNobodyHoldsThem) {
  // Layer-sized pictures (their buffers are kept for the next candy's cuts).
  std::vector<std::string> full(600, std::string(600, '#'));
  auto& first = Layer(full, false, 0);
  Frame();
  CutPixels(first, {{10, 10}});
  Frame();
  const ImagePtr held = first.node().Get<SpriteRenderer>()->sprite.image;  // drawn elsewhere, say
  tree.Destroy(&first.node());
  Frame();
  ASSERT_EQ(held->rgba.size(), 600u * 600u * 4u);
  EXPECT_EQ(held->Alpha(10, 10), 0);
  EXPECT_EQ(held->Alpha(11, 10), 255);

  // Gone with nobody holding it: the next layer's first cut copies its own
  // template into that buffer, none of the old pixels left.
  auto& second = Layer(full, false, 0);
  Frame();
  CutPixels(second, {{20, 20}});
  Frame();
  tree.Destroy(&second.node());
  Frame();
  std::vector<std::string> striped(600, std::string(600, '.'));
  for (int y = 0; y < 600; y += 2) striped[y] = std::string(600, '#');
  for (auto& row : striped) row[0] = '#';  // one piece: a comb
  auto& third = Layer(striped, false, 0);
  const Image before = *third.node().Get<SpriteRenderer>()->sprite.image;
  Frame();
  CutPixels(third, {{599, 1}});  // a tooth's tip (row 1 from the bottom is solid)
  Frame();
  const Image* after = third.Mask();
  ASSERT_EQ(after->width, 600);
  int differing = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 600; ++x) differing += after->Alpha(x, y) != before.Alpha(x, y);
  EXPECT_EQ(differing, 1);
  EXPECT_EQ(after->Alpha(599, 1), 0);
  EXPECT_EQ(third.CurrentSolidCount(), third.OriginalSolidCount() - 1);
  EXPECT_EQ(third.OriginalSolidCount(), 300 * 600 + 300);
}

TEST_F(SplitFixture, AFrameMarksEachCutOnItsOwnAndEveryChangedPixel) {
  // Far-apart cuts stay apart: the band between them is not redrawn.
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> strokes;  // columns [first, last), each cut from row 0 up to `height`
    int height;
    std::vector<IntRect> want;  // the parts marked, in any order
  };
  const std::vector<Case> cases = {
      {"one pixel", {{3, 4}}, 1, {{3, 0, 4, 1}}},
      {"a wide stroke (over a thousand pixels)", {{10, 45}}, 35, {{10, 0, 45, 35}}},
      {"two strokes at either end", {{5, 6}, {190, 191}}, 30, {{5, 0, 6, 30}, {190, 0, 191, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayerSplitter::OutFractures.clear();
    std::vector<std::string> solid(40, std::string(200, '#'));
    auto& layer = Layer(solid, false, 3);
    Frame();
    const Image before = *layer.node().Get<SpriteRenderer>()->sprite.image;
    for (auto [first, last] : c.strokes)
      for (int x = first; x < last; ++x) CutColumn(layer, x, 0, c.height);
    Frame();
    const Image& after = *layer.Mask();
    ASSERT_EQ(after.width, 200);
    const ChangedParts& parts = after.dirty;
    ASSERT_EQ(parts.Count(), (int)c.want.size());
    for (const IntRect& w : c.want)
      EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [&](const IntRect& p) { return p == w; }))
          << w.x0 << "," << w.y0 << " " << w.x1 << "," << w.y1;
    // Whatever a redraw of the parts misses is a pixel that did not change.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x) {
        if (after.Alpha(x, y) == before.Alpha(x, y)) continue;
        ASSERT_TRUE(std::any_of(parts.begin(), parts.end(), [&](const IntRect& p) {
          return x >= p.x0 && x < p.x1 && y >= p.y0 && y < p.y1;
        })) << "pixel " << x << "," << y << " changed outside every part";
      }
    tree.Destroy(&layer.node());
    Frame();
  }
}
