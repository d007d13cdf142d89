// The shop made while its button shows: opened, the window shows what a
// window that made nothing ahead shows, whether the making had finished or
// not, and sends nothing up when it had.
#include <chrono>
#include <thread>

#include "content/layer_cache.h"
#include "engine/renderer.h"
#include "engine/ui.h"
#include "screens/skin_shop.h"
#include "tests/engine/software_screen.h"
#include "tests/screens/screens_fixture.h"

namespace {
class ShopAhead : public ScreensFixture {
 protected:
  engine::ShownSoon& Soon() { return *Screen<ChooseSkin_Needle>().node().Get<engine::ShownSoon>(); }
  // Two windows over the one game, frame by frame: one makes ahead in the
  // time after its frames, the other never does.
  void DrawFramesWith(engine::Renderer& ahead, engine::Renderer& plain) {
    Driver().SetFrameStep([this, &ahead, &plain](double dt) {
      Tree().RunFrame(dt);
      plain.DrawScene(Tree());
      ahead.DrawScene(Tree());
      ahead.MakeAhead(Tree(), 3);
      return true;
    });
  }
};
}  // namespace

TEST_F(ShopAhead, TheShopOpensAsAWindowThatMadeNothingAheadShowsIt) {
  // Opened right after the first making began, and once all is made.
  for (bool all_made : {false, true}) {
    SCOPED_TRACE(all_made ? "all made" : "just begun");
    ASSERT_FALSE(Screen<ChooseSkin_Needle>().node().ActiveSelf());
    engine::WindowSurface with, without;
    ASSERT_TRUE(with.r && without.r) << SDL_GetError();
    engine::Renderer ahead(with.r), plain(without.r);
    ahead.DrawOnlyChanges(true);
    plain.DrawOnlyChanges(true);
    DrawFramesWith(ahead, plain);
    // The stage's own pictures first: until they are painted, nothing is made for the shop.
    content::WaitForLayersAhead();
    Run("frames 1");
    ASSERT_TRUE(Soon().ready) << "due once the stage's pictures are painted";
    for (int i = 0; all_made && i < 2000 && Soon().made_frame == 0; ++i) {
      Run("frames 1");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (all_made) {
      ASSERT_NE(Soon().made_frame, 0u) << "the shop was never found all made";
    }
    EXPECT_EQ(engine::DifferentPixels(with, without), 0) << "making ahead drew nothing";
    ASSERT_TRUE(Tap("Hud/ShopBtn"));
    ASSERT_TRUE(Screen<ChooseSkin_Needle>().node().ActiveSelf());
    EXPECT_FALSE(Soon().ready) << "not made while it shows";
    EXPECT_EQ(engine::DifferentPixels(with, without), 0);
    if (all_made) {
      EXPECT_LT(ahead.Counts().uploaded_px, 0.01 * plain.Counts().uploaded_px) << "its frame had all but a few texels made";
    }
    Driver().SetFrameStep(nullptr);
    ASSERT_TRUE(Tap("ChooseSkin_Needle/CloseBtn"));
  }
}
