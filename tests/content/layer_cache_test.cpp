// Stage layer pictures painted off the frame: the same pixels as painted
// inline, and a stage loaded after the one before paints nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <sched.h>

#include "carving/dalgona.h"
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
// Painted on the cache's workers and the test's thread alike.
std::atomic<int> g_fake_paints = 0;
ImagePtr FakePicture(const content::LayerKey& key) {
  return content::LayerPicture(key, [] {
    ++g_fake_paints;
    return std::make_shared<Image>(2, 2);
  });
}
// Painted ahead; `seen` is left holding a weak pointer to the picture.
void FakeAhead(const content::LayerKey& key, std::weak_ptr<Image>* seen = nullptr) {
  content::PaintLayerAhead(key, [seen] {
    ++g_fake_paints;
    auto img = std::make_shared<Image>(2, 2);
    if (seen) *seen = img;
    return img;
  });
}

// The stage asked for is the one on show, and the cache keeps it (a retry)
// and the stage painted ahead for what comes next; once another stage is
// asked for, every other stage's pictures go, all three, and are painted
// again if it comes back.
TEST(LayerCache, KeepsTheStageOnShowAndTheOnePaintedAheadAndLetsTheOthersGo) {
  content::ClearLayerCache();
  g_fake_paints = 0;
  const FakeStage a{0.1f}, b{0.2f}, c{0.3f};
  std::weak_ptr<Image> a_inner = FakePicture(a.Key(0)), b_inner;
  for (int w = 1; w < 3; ++w) FakePicture(a.Key(w));
  FakeAhead(b.Key(0), &b_inner);
  for (int w = 1; w < 3; ++w) FakeAhead(b.Key(w));
  content::WaitForLayersAhead();
  EXPECT_EQ(g_fake_paints, 6);
  EXPECT_FALSE(a_inner.expired()) << "the stage on show went when the next was painted";
  EXPECT_FALSE(b_inner.expired()) << "the stage painted ahead went before it was asked for";

  for (int w = 0; w < 3; ++w) FakePicture(b.Key(w));  // b comes on show
  EXPECT_EQ(g_fake_paints, 6) << "the stage painted ahead was painted again";
  carving::WaitForLettingGo();  // the cache ends what it drops beside the caller
  EXPECT_TRUE(a_inner.expired()) << "the stage left behind is still held";
  for (int w = 0; w < 3; ++w) FakePicture(b.Key(w));
  EXPECT_EQ(g_fake_paints, 6) << "the stage on show was painted again";

  // Painted ahead, then not taken (a retry of the stage on show): it goes.
  std::weak_ptr<Image> c_inner;
  FakeAhead(c.Key(0), &c_inner);
  content::WaitForLayersAhead();
  EXPECT_EQ(g_fake_paints, 7);
  FakePicture(b.Key(0));
  carving::WaitForLettingGo();
  EXPECT_TRUE(c_inner.expired()) << "a stage painted ahead and passed over is still held";
  EXPECT_FALSE(b_inner.expired()) << "the stage on show went with the one passed over";
  FakePicture(a.Key(1));
  EXPECT_EQ(g_fake_paints, 8) << "a stage that comes back is painted again";
  content::ClearLayerCache();
}

// The stage on show let go (its clear card leads only on): its pictures
// go, and the ones painted ahead since stay, the stage itself among them
// when it is what comes next (the last stage, cleared, comes again).
TEST(LayerCache, TheStageOnShowLetGoLeavesWhatWasPaintedAhead) {
  for (bool again : {false, true}) {
    SCOPED_TRACE(again ? "the stage on show comes next" : "another stage comes next");
    content::ClearLayerCache();
    g_fake_paints = 0;
    const FakeStage a{0.6f}, b{0.7f};
    std::weak_ptr<Image> a_inner = FakePicture(a.Key(0));
    FakeAhead(again ? a.Key(0) : b.Key(0));
    content::WaitForLayersAhead();
    content::LetTheStageOnShowGo();
    carving::WaitForLettingGo();
    EXPECT_EQ(a_inner.expired(), !again);
    FakePicture(again ? a.Key(0) : b.Key(0));
    EXPECT_EQ(g_fake_paints, again ? 1 : 2) << "what was painted ahead went too";
  }
  content::ClearLayerCache();
}

// A stage painted ahead that is passed over while its painter is still at
// it is not kept once painted.
TEST(LayerCache, APictureDroppedWhileItIsPaintedIsNotKept) {
  content::ClearLayerCache();
  const FakeStage a{0.4f}, b{0.5f};
  FakePicture(a.Key(0));
  std::atomic<bool> begun = false, go_on = false;
  std::weak_ptr<Image> b_inner;
  content::PaintLayerAhead(b.Key(0), [&] {
    begun = true;
    while (!go_on) std::this_thread::yield();
    auto img = std::make_shared<Image>(2, 2);
    b_inner = img;
    return img;
  });
  while (!begun) std::this_thread::yield();
  FakePicture(a.Key(1));  // a is on show again: b goes, though its painter is at work
  go_on = true;
  content::WaitForLayersAhead();
  EXPECT_TRUE(b_inner.expired()) << "kept after it was dropped";
  content::ClearLayerCache();
}

TEST(LayerCache, OneWaitingForAPictureThatIsDroppedMeanwhileGetsItPaintedNotNothing) {
  content::ClearLayerCache();
  const FakeStage a{0.4f}, b{0.5f};
  FakePicture(a.Key(0));
  std::atomic<bool> begun = false, go_on = false;
  content::PaintLayerAhead(b.Key(0), [&] {
    begun = true;
    while (!go_on) std::this_thread::yield();
    return std::make_shared<Image>(2, 2);
  });
  while (!begun) std::this_thread::yield();
  ImagePtr got;
  std::thread waiter([&] { got = content::LayerPicture(b.Key(0), [] { return std::make_shared<Image>(3, 3); }); });
  // Let the waiter reach its wait; arriving later it paints afresh anyway.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  FakePicture(a.Key(1));  // a on show again: b goes while its painter is at work
  go_on = true;
  waiter.join();
  ASSERT_NE(got, nullptr) << "a dropped picture was handed over as nothing";
  EXPECT_EQ(got->width, 3) << "painted by the one who asked";
  content::WaitForLayersAhead();
  content::ClearLayerCache();
}

// The broken candy under the line of the live candy: held by its stage's
// pictures only.
std::weak_ptr<Image> BrokenPicture(GameSession& session) {
  ::Dalgona* d = session.Game().LiveDalgona();
  Node* in = d ? d->node().FindChild("In") : nullptr;
  Node* broken = in ? in->FindChild("Broken") : nullptr;
  auto* sr = broken ? broken->Get<SpriteRenderer>() : nullptr;
  EXPECT_TRUE(sr && sr->sprite.image) << "no broken candy under the live candy";
  return sr ? sr->sprite.image : nullptr;
}

// Through the game: a stage is played holding only its own pictures; the
// card that leads on paints where it leads while it shows (the clear card
// the next stage, or the special candy that clear brings; the fail card's
// advert the next stage), so the frame that moves on paints nothing, and the
// stage left behind lets its pictures go. A retry paints nothing.
TEST(LayerCache, TheCardThatLeadsOnPaintsWhereItLeadsAndTheStageLeftLetsGo) {
  const struct Way {
    const char* name;
    int special_count;  // first clears before this stage
    const char* to_card;  // from the stage's start to the card that leads on
    const char* lead;     // what starts the way on
    const char* onward;   // and what ends on the next candy
    bool special;
  } ways[] = {
      {"clear, NEXT", 0, "autoplay\nseconds 5\n", "", "tap ClearPopup/NextObj\nframes 2\n", false},
      {"the clear that brings the special candy", kSpecialClears - 1, "autoplay\nseconds 5\n", "",
       "tap ClearPopup/NextObj\nframes 2\n", true},
      {"fail, the advert's skip", 0, "autoplay stray\nseconds 5\n", "tap FailPopup/AdPopup\nframes 1\n",
       "seconds 8\n", false},
      {"fail, RETRY", 0, "autoplay stray\nseconds 5\n", "", "tap FailPopup/RetryObj\nframes 2\n", false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const bool retry = std::string(way.onward).find("Retry") != std::string::npos;
    content::ClearLayerCache();
    GameSession session("layer-cache");
    session.Start();
    session.Game().Data.SpecialCount = way.special_count;
    session.Run("frames 2\n");
    content::WaitForLayersAhead();
    const content::LayerCacheCounts started = content::LayerCacheCounters();
    EXPECT_EQ(started.painted_here + started.painted_ahead, 3) << "more than the stage on show was painted";
    std::weak_ptr<Image> left = BrokenPicture(session);
    // The pressed line as painted: the live candy's layer copies it at its first cut.
    ::Dalgona* live = session.Game().LiveDalgona();
    Node* line_node = live ? live->node().FindChild("Line") : nullptr;
    auto* line_layer = line_node ? line_node->Get<DestructibleLayer>() : nullptr;
    ASSERT_TRUE(line_layer && line_layer->SharedMask());
    std::weak_ptr<Image> line_painted = line_layer->SharedMask();
    const int index = session.Game().Index;

    session.Run(way.to_card);
    session.Run(way.lead);
    content::WaitForLayersAhead();
    const content::LayerCacheCounts on_card = content::LayerCacheCounters();
    EXPECT_EQ(on_card.painted_here, started.painted_here) << "a frame painted a stage";
    EXPECT_EQ(on_card.painted_ahead, started.painted_ahead + (retry ? 0 : 3)) << "where the card leads, painted ahead";
    carving::WaitForLettingGo();
    const bool cleared = std::string(way.to_card).find("stray") == std::string::npos;
    if (cleared) EXPECT_TRUE(line_painted.expired()) << "the stage cleared is kept on its clear card";
    else EXPECT_FALSE(line_painted.expired()) << "the stage that failed went before a retry";

    session.Run(way.onward);
    EXPECT_EQ(content::LayerCacheCounters().painted_here, on_card.painted_here) << "the frame that moved on painted";
    EXPECT_EQ(content::LayerCacheCounters().painted_ahead, on_card.painted_ahead);
    EXPECT_EQ(session.Game().IsSpecial(), way.special);
    EXPECT_EQ(session.Game().Index, retry ? index : index + 1);
    carving::WaitForLettingGo();
    if (retry) EXPECT_FALSE(left.expired()) << "the stage retried lost its pictures";
    else EXPECT_TRUE(left.expired()) << "the stage left behind still holds its pictures";
    session.Stop();
  }
}

// Pictures asked for ahead while every painter sleeps wake one painter,
// which paints them in turn (each woken thread may take the frame's core);
// a job asked to come after them runs once the last is painted, and at once
// when nothing is queued. The painters never take a core from the frame on
// waking (they are marked so).
TEST(LayerCache, AheadOfNeedOnePainterPaintsInTurnAndAJobWaitsForItsPictures) {
  content::ClearLayerCache();
  const FakeStage a{0.6f};
  for (int i = 0; i < 3; ++i) FakeAhead(a.Key(i));  // the painters exist
  content::WaitForLayersAhead();
  for (content::LayerCacheCounts c; (c = content::LayerCacheCounters()).painters_asleep < c.painters;)
    std::this_thread::yield();
  content::ClearLayerCache();

  const FakeStage b{0.7f};
  std::atomic<int> at_once = 0, most = 0, painted = 0, policy = -1;
  for (int i = 0; i < 3; ++i)
    content::PaintLayerAhead(b.Key(i), [&] {
      const int now = ++at_once;
      for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
      }
      policy = sched_getscheduler(0);
      // Long enough for a second painter, were one woken, to come in.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      --at_once;
      ++painted;
      return std::make_shared<Image>(2, 2);
    });
  std::atomic<int> painted_before_job = -1;
  content::AfterLayersAhead([&] { painted_before_job = painted.load(); });
  while (painted_before_job < 0) std::this_thread::yield();
  EXPECT_EQ(painted_before_job, 3) << "the job ran before the pictures it came after";
  EXPECT_EQ(most, 1) << "pictures painted side by side: more than one painter woken";
#ifdef __linux__
  EXPECT_EQ(policy, SCHED_BATCH);
#endif

  std::atomic<bool> ran = false;
  content::AfterLayersAhead([&] { ran = true; });  // nothing queued
  while (!ran) std::this_thread::yield();
  content::ClearLayerCache();
}

// Asked without waiting: not painted while a painter is at it or one is
// queued, painted once they are done.
TEST(LayerCache, TellsWhetherEverythingAheadIsPaintedWithoutWaiting) {
  content::ClearLayerCache();
  EXPECT_TRUE(content::LayersAheadPainted());
  const FakeStage a{0.8f};
  std::atomic<bool> begun = false, go_on = false;
  content::PaintLayerAhead(a.Key(0), [&] {
    begun = true;
    while (!go_on) std::this_thread::yield();
    return std::make_shared<Image>(2, 2);
  });
  while (!begun) std::this_thread::yield();
  EXPECT_FALSE(content::LayersAheadPainted()) << "a picture in hand counts as painted";
  FakeAhead(a.Key(1));
  go_on = true;
  content::WaitForLayersAhead();
  EXPECT_TRUE(content::LayersAheadPainted());
  content::ClearLayerCache();
}
