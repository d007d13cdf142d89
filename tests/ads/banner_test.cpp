// Banner height, the UI lift above it, and hiding it.
#include <gtest/gtest.h>

#include <optional>

#include "fakes.h"

using fakes::MediatorFixture;

namespace {
// A screen and what it should give: height_dp from CalculateBannerHeight() and offset from
// DPToPixel(). With nullopt only the height is checked.
struct ScreenCase {
  int width, height;
  float dpi;
  int height_dp;
  std::optional<float> offset;
};
// The suite below also uses this text as the test's name, where gtest allows only letters, digits
// and underscores: "1080x1920at480". A dpi with a fraction would put a dot in it.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.width << "x" << c.height << "at" << c.dpi; }
class BannerSize : public MediatorFixture, public ::testing::WithParamInterface<ScreenCase> {};
}  // namespace

TEST_P(BannerSize, HeightAndOffsetFollowTheScreen) {
  const ScreenCase& c = GetParam();
  engine::Screen() = {c.width, c.height, c.dpi};
  EXPECT_EQ(AdmobManager::CalculateBannerHeight(), c.height_dp);
  if (c.offset) {
    EXPECT_EQ(AdmobManager::DPToPixel(), *c.offset);
  }
}

// The pixel height divided by the rounded scale s picks the band. 1920 / 3 = 640 lies between 401
// and 720 and gives 50; 1920 / 2 = 960 is above 720 and gives 90; 1500 / 4 = 375 is at most 400
// and gives 32. The cases at 400, 401, 720 and 721 pin both edges.
INSTANTIATE_TEST_SUITE_P(
    Screens, BannerSize,
    ::testing::Values(
        // s = 3
        ScreenCase{1080, 1920, 480, 50, 150.0f},
        // s = 2
        ScreenCase{720, 1280, 320, 50, 225.0f},
        // 400 / 160 = 2.5 rounds to 2 (3 would give 50)
        ScreenCase{1080, 1920, 400, 90, 225.0f},
        // 560 / 160 = 3.5 rounds to 4 (3 would give 50)
        ScreenCase{1080, 1500, 560, 32, std::nullopt},
        // 720 / 160 = 4.5 rounds to 4 (5 would give 50)
        ScreenCase{1440, 3000, 720, 90, std::nullopt},
        // 240 / 160 = 1.5 rounds to 2 (1 would give 90)
        ScreenCase{1080, 1000, 240, 50, std::nullopt},
        // s = 1: at most 400 is 32, above 720 is 90
        ScreenCase{300, 400, 160, 32, std::nullopt}, ScreenCase{300, 401, 160, 50, std::nullopt},
        ScreenCase{400, 720, 160, 50, std::nullopt}, ScreenCase{400, 721, 160, 90, std::nullopt}),
    [](const auto& p) { return ::testing::PrintToString(p.param); });

namespace {
// Two rects for the mediator to lift: a fills the canvas, b is a placed panel with its own size.
// The base SetUp must run first, since it creates m.
struct BannerLift : MediatorFixture {
  engine::UiRect* a = nullptr;
  engine::UiRect* b = nullptr;
  void SetUp() override {
    MediatorFixture::SetUp();
    engine::Node& canvas = tree.CreateNode("Canvas");
    canvas.Add<engine::Canvas>();
    canvas.Add<engine::UiRect>();
    a = &tree.CreateNode("Bottom", &canvas).Add<engine::UiRect>();
    a->Fill();
    // A left offset other than 0 lets the tests see that lifting leaves x alone.
    a->SetOffsetMin({30, 0});
    b = &tree.CreateNode("Panel", &canvas).Add<engine::UiRect>();
    b->Place({0.5f, 0}, {0, 300}, {400, 200});
    m->rects = {a, b};
  }
};
}  // namespace

TEST_F(BannerLift, RequestLiftsTheRectsAndHideDropsThem) {
  // Taken before Begin(), whose first frame already requests the banner and lifts the rects.
  const engine::Vec2 b_min = b->OffsetMin(), a_max = a->OffsetMax(), b_max = b->OffsetMax();
  Begin();  // 1080 x 1920 at 480 dpi: 150
  EXPECT_EQ(a->OffsetMin(), engine::Vec2(30, 150));
  EXPECT_EQ(b->OffsetMin(), engine::Vec2(b_min.x, 150));
  EXPECT_EQ(a->OffsetMax(), a_max);  // only the bottom edge moves
  EXPECT_EQ(b->OffsetMax(), b_max);

  m->hideBanner();
  EXPECT_TRUE(primary->banners.back()->hidden);
  EXPECT_EQ(a->OffsetMin(), engine::Vec2(30, 0));
  // Hiding sets the bottom offset to 0; it does not bring back the b_min.y the panel had before
  // the lift.
  EXPECT_EQ(b->OffsetMin(), engine::Vec2(b_min.x, 0));
  EXPECT_EQ(m->AppliedOffset(), 0);
}

TEST_F(BannerLift, BannerEventsLiftAgainAndLog) {
  Begin();
  m->hideBanner();
  // Empties the log, so the comparison at the end sees only the lines of the two events raised
  // below.
  engine::TakeLogLines();
  primary->banners.back()->on_opening();
  EXPECT_EQ(a->OffsetMin(), engine::Vec2(30, 150));
  EXPECT_EQ(m->AppliedOffset(), 150);
  primary->banners.back()->on_closed();
  EXPECT_EQ(engine::TakeLogLines(),
            (std::vector<std::string>{"HandleAdOpened event received", "HandleAdClosed event received"}));
}
