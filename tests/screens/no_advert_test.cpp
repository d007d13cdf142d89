// With no advert ready, nothing is shown, nothing is paid, and every advert
// button keeps its handler for another try.
#include "tests/screens/screens_fixture.h"

using nlohmann::json;

namespace {
class NoAdvert : public ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    Ads().ready = false;
  }
  // Presses an advert button twice, as a player would when nothing comes.
  void PressTwice(const std::string& path) {
    ASSERT_GE(FramesUntilShown(path), 0) << path;
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(Tap(path)) << path;
      Run("reward\nframes 1");  // even a stray reward has nothing to run
    }
    EXPECT_EQ(Ads().rewards_run, 0);
  }
};
}  // namespace

TEST_F(NoAdvert, ClearScreenKeepsItsBonusForLater) {
  Screen<ClearPopup>().Open(3);
  PressTwice("ClearPopup/AdsBtn");
  EXPECT_EQ(Record().Gem, 100);
  EXPECT_EQ(Screen<ClearPopup>().AdsBtn->ListenerCount(), 1u);
}

TEST_F(NoAdvert, FailScreenStaysAndStillOffersTheRetry) {
  Run("stage 3");
  Screen<FailPopup>().Open();
  PressTwice("FailPopup/AdPopup");
  EXPECT_TRUE(IsShown("FailPopup"));
  EXPECT_EQ(Game().Index, 3);
  EXPECT_EQ(Record().StageClearDatas.size(), 0u);
  EXPECT_EQ(Screen<FailPopup>().AdPopup->ListenerCount(), 1u);
  EXPECT_GE(FramesUntilShown("FailPopup/RetryObj"), 0);
}

TEST_F(NoAdvert, BonusOfferStaysOpenAndPaysNothing) {
  ASSERT_TRUE(Tap("Hud/BonusBtn"));
  PressTwice("BonusPopup/AdBtn");
  EXPECT_TRUE(IsShown("BonusPopup"));
  EXPECT_EQ(Record().Gem, 0);
  EXPECT_EQ(Screen<BonusPopup>().AdBtn->ListenerCount(), 1u);
}

TEST_F(NoAdvert, ChestRoomGivesNoKeysButCanStillBeLeft) {
  Screen<CHESTROOMPopup>().Open();
  for (int b : {0, 1, 2}) ASSERT_TRUE(Tap("CHESTROOMPopup/Boxes/" + std::to_string(b)));
  PressTwice("CHESTROOMPopup/AdBtn");
  json room = Dump()["Screens"]["CHESTROOMPopup"];
  EXPECT_EQ(room["AdCount"], 0);
  EXPECT_EQ(room["Keys"], json::parse(R"(["hidden","hidden","hidden"])"));
  EXPECT_TRUE(IsShown("CHESTROOMPopup/AdBtn"));
  ASSERT_GE(FramesUntilShown("CHESTROOMPopup/NextBtn"), 0);
  ASSERT_TRUE(Tap("CHESTROOMPopup/NextBtn"));
  EXPECT_FALSE(IsShown("CHESTROOMPopup"));
  EXPECT_EQ(Record().HaveTimer.size(), 1u);
}

TEST_F(NoAdvert, PlateOfferGrantsNothingAndKeepsItsHandler) {
  Screen<NewPlatePopup>().Open();
  PressTwice("NewPlatePopup/Adsbtn");
  EXPECT_TRUE(IsShown("NewPlatePopup"));
  EXPECT_EQ(Record().HavePlate.size(), 1u);
  EXPECT_EQ(Screen<NewPlatePopup>().Adsbtn->ListenerCount(), 1u);
}
