// Stage layer pictures painted off the frame: the same pixels as painted
// inline, and a stage loaded after the one before paints nothing.
#include <gtest/gtest.h>

#include "carving/destructible_layer.h"
#include "content/art.h"
#include "content/layer_cache.h"
#include "content/stages.h"
#include "engine/scene_tree.h"
#include "tests/common/game_session.h"

using namespace engine;

namespace {
// The In and Line masks of a fresh copy of `tmpl`, as built (uncut).
std::vector<Image> LayerMasks(SceneTree& tree, const Node& tmpl) {
  Node& copy = tree.Instantiate(tmpl);
  std::vector<Image> out;
  for (const char* name : {"In", "Line"}) {
    Node* n = copy.FindChild(name);
    EXPECT_NE(n, nullptr) << name;
    auto* layer = n ? n->Get<DestructibleLayer>() : nullptr;
    EXPECT_TRUE(layer && layer->Mask()) << name;
    if (layer && layer->Mask()) out.push_back(*layer->Mask());
  }
  tree.Destroy(&copy);
  return out;
}
}  // namespace

TEST(LayerCache, PaintedAheadEqualsPaintedInlinePixelForPixel) {
  const content::StageBook& book = content::Stages();
  struct Case {
    const char* name;
    const content::StagePlan* plan;
  };
  const Case cases[] = {{"first stage", &book.stages.front()},
                        {"a middle stage", &book.stages[book.stages.size() / 2]},
                        {"last stage", &book.stages.back()},
                        {"special candy", &book.special}};
  SceneTree tree;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node& tmpl = content::BuildCandyTemplate(tree, book, *c.plan, 0, content::GameArt());

    content::ClearLayerCache();
    std::vector<Image> inline_masks = LayerMasks(tree, tmpl);
    EXPECT_EQ(content::LayerCacheCounters().painted_here, 2);

    content::ClearLayerCache();
    PaintLayersAhead(tmpl);
    content::WaitForLayersAhead();
    EXPECT_EQ(content::LayerCacheCounters().painted_ahead, 3);  // and the broken candy under the line
    std::vector<Image> ahead_masks = LayerMasks(tree, tmpl);
    EXPECT_EQ(content::LayerCacheCounters().painted_here, 0);  // both came from the worker
    EXPECT_EQ(content::LayerCacheCounters().found, 2);

    ASSERT_EQ(inline_masks.size(), 2u);
    ASSERT_EQ(ahead_masks.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(ahead_masks[i].width, inline_masks[i].width);
      EXPECT_EQ(ahead_masks[i].height, inline_masks[i].height);
      EXPECT_TRUE(ahead_masks[i].rgba == inline_masks[i].rgba) << "layer " << i << " differs";
    }
  }
  tree.RunFrame(1.0 / 60);
}

// A candy asked for while the worker is still on it is waited for, not
// painted twice; asked for before the worker starts it, it is painted once.
TEST(LayerCache, APictureIsPaintedOnceHoweverItIsAskedFor) {
  const content::StageBook& book = content::Stages();
  SceneTree tree;
  const Node& tmpl = content::BuildCandyTemplate(tree, book, book.stages[1], 1, content::GameArt());
  content::ClearLayerCache();
  PaintLayersAhead(tmpl);
  LayerMasks(tree, tmpl);  // at once: each picture is either waited for or taken over
  PaintLayersAhead(tmpl);  // done already: nothing more to paint
  content::WaitForLayersAhead();
  LayerMasks(tree, tmpl);
  const content::LayerCacheCounts n = content::LayerCacheCounters();
  EXPECT_EQ(n.painted_here + n.painted_ahead, 3);  // In, Line and the broken candy under them
  EXPECT_GE(n.found, 2);
  tree.RunFrame(1.0 / 60);
}

// Through the game: while a stage is played the next one and the special
// candy are painted, so NEXT (or the special candy coming) paints nothing
// in its frame; a retry finds the stage kept.
TEST(LayerCache, TheGamePaintsTheNextStageAndTheSpecialCandyAhead) {
  content::ClearLayerCache();
  GameSession session("layer-cache");
  session.Start();
  session.Run("frames 2\n");
  content::WaitForLayersAhead();
  // The first stage (begun while the scene was built; the first frame takes
  // over what the worker has not begun), then stage 2 and the special candy:
  // three pictures each (In, Line, the broken candy under them).
  const content::LayerCacheCounts first = content::LayerCacheCounters();
  EXPECT_EQ(first.painted_here + first.painted_ahead, 9);
  EXPECT_LE(first.painted_here, 3);

  for (const char* step : {"stage 1\n", "stage special\n", "stage 2\n", "stage 2\n"}) {
    SCOPED_TRACE(step);
    content::WaitForLayersAhead();
    const int here = content::LayerCacheCounters().painted_here;
    session.Run(step);
    session.Run("frames 2\n");
    EXPECT_EQ(content::LayerCacheCounters().painted_here, here) << "a frame painted a stage";
  }
  session.Stop();
}
