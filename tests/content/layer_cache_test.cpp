// Stage layer pictures painted off the frame: the same pixels as painted
// inline, and a stage loaded after the one before paints nothing.
#include <gtest/gtest.h>

#include "carving/destructible_layer.h"
#include "carving/side_work.h"
#include "content/art.h"
#include "content/layer_cache.h"
#include "content/stages.h"
#include "engine/scene_tree.h"
#include "screens/clear_popup.h"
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

// A stage's three pictures under made-up keys, painted as tiny pictures.
struct FakeStage {
  float outline_x;
  content::LayerKey Key(int which) const { return {100, 2, which, 0.1f, 0.2f, {{outline_x, 0}, {0, 1}, {1, 1}}}; }
};
int g_fake_paints = 0;
ImagePtr FakePicture(const content::LayerKey& key) {
  return content::LayerPicture(key, [] {
    ++g_fake_paints;
    return std::make_shared<Image>(2, 2);
  });
}

// The pictures of the two stages used last are kept: the one on show (a
// retry) and the next; an older stage's go, all three, and are painted again
// if it comes back. A layer asked for after the next stage was queued (the
// broken candy) does not push out its own stage's others.
TEST(LayerCache, KeepsTheStageOnShowAndTheNextAndLetsAnOlderStageGo) {
  content::ClearLayerCache();
  g_fake_paints = 0;
  const FakeStage a{0.1f}, b{0.2f}, c{0.3f};
  std::weak_ptr<Image> a_inner = FakePicture(a.Key(0));
  FakePicture(a.Key(1));
  for (int w = 0; w < 3; ++w) content::PaintLayerAhead(b.Key(w), [] {
      ++g_fake_paints;
      return std::make_shared<Image>(2, 2);
    });
  FakePicture(a.Key(2));
  content::WaitForLayersAhead();
  EXPECT_EQ(g_fake_paints, 6);
  for (int w = 0; w < 3; ++w) FakePicture(a.Key(w)), FakePicture(b.Key(w));
  EXPECT_EQ(g_fake_paints, 6) << "both stages kept";
  EXPECT_FALSE(a_inner.expired());

  FakePicture(c.Key(0));  // a third stage: the least recently used one goes
  EXPECT_EQ(g_fake_paints, 7);
  carving::WaitForLettingGo();  // the cache ends what it drops beside the caller
  EXPECT_TRUE(a_inner.expired()) << "the older stage's picture is still held";
  for (int w = 0; w < 3; ++w) FakePicture(b.Key(w));
  EXPECT_EQ(g_fake_paints, 7) << "the stage used last stays";
  FakePicture(a.Key(1));
  EXPECT_EQ(g_fake_paints, 8) << "a stage that comes back is painted again";
  content::ClearLayerCache();
}

// Through the game: while a stage is played the next one is painted, so
// NEXT paints nothing in its frame and a retry finds the stage kept; the
// special candy is painted by the clear that brings it, while its card
// shows, and not held the stages before.
TEST(LayerCache, TheGamePaintsTheNextStageAndTheSpecialCandyAhead) {
  content::ClearLayerCache();
  GameSession session("layer-cache");
  session.Start();
  session.Run("frames 2\n");
  content::WaitForLayersAhead();
  // The first stage (begun while the scene was built; the first frame takes
  // over what the worker has not begun), then stage 2: three pictures each
  // (In, Line, the broken candy under them).
  const content::LayerCacheCounts first = content::LayerCacheCounters();
  EXPECT_EQ(first.painted_here + first.painted_ahead, 6);
  EXPECT_LE(first.painted_here, 3);

  // Each new stage paints the one after it, and nothing else: the special
  // candy is not due.
  const struct {
    const char* step;
    int painted;
  } steps[] = {{"stage 1\n", 3}, {"stage 2\n", 3}, {"stage 2\n", 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    content::WaitForLayersAhead();
    const content::LayerCacheCounts before = content::LayerCacheCounters();
    session.Run(s.step);
    session.Run("frames 2\n");
    EXPECT_EQ(content::LayerCacheCounters().painted_here, before.painted_here) << "a frame painted a stage";
    content::WaitForLayersAhead();
    EXPECT_EQ(content::LayerCacheCounters().painted_ahead, before.painted_ahead + s.painted);
  }

  // One first clear short of the special candy: this clear brings it.
  session.Game().Data.SpecialCount = kSpecialClears - 1;
  const content::LayerCacheCounts playing = content::LayerCacheCounters();
  session.Run("autoplay\nseconds 5\n");
  content::WaitForLayersAhead();
  const content::LayerCacheCounts cleared = content::LayerCacheCounters();
  EXPECT_EQ(cleared.painted_here, playing.painted_here);
  EXPECT_EQ(cleared.painted_ahead, playing.painted_ahead + 3) << "the special candy's three pictures, painted ahead";
  session.Run("tap ClearPopup/NextObj\nframes 2\n");
  EXPECT_TRUE(session.Game().IsSpecial());
  EXPECT_EQ(content::LayerCacheCounters().painted_here, cleared.painted_here) << "the special candy's frame painted it";
  // Left with the stage after the special candy still being painted: the
  // program ends under its painter, which must not find the disc gone.
  session.Stop();
}
