// The fail screen (marks, skip by advert, retry) and the bonus offer.
#include "tests/screens/screens_fixture.h"

using nlohmann::json;

namespace {
// Drives the fail popup and the bonus popup the way a player would, by script commands and taps,
// and checks the result in the JSON dump, the save record and the advert counters. The popups'
// buttons appear some time after opening, so the tests wait for a button before tapping it. A
// watched advert has two halves: the tap shows it, and the script's "reward" command completes it,
// so the state is checked between the two as well as after.
class FailScreen : public ScreensFixture {};
}  // namespace

TEST_F(FailScreen, RetryReloadsTheSameStageAndAddsOneToThePlayCount) {
  Run("stage 2\nautoplay stray");
  ASSERT_GE(FramesUntilShown("FailPopup/RetryObj"), 0);
  // Set once the stage is already lost, so the retry is the one step left that can change the
  // count.
  GameSystem::PlayCount = 3;
  ASSERT_TRUE(Tap("FailPopup/RetryObj"));
  json d = Dump();
  EXPECT_FALSE(Has(d["Shown"], "FailPopup"));
  EXPECT_EQ(d["Index"], 2);
  EXPECT_EQ(d["GameLife"], true);
  EXPECT_EQ(d["Broken"], false);
  EXPECT_EQ(d["Damage"], 0.0);  // a fresh candy
  EXPECT_EQ(d["PlayCount"], 0);  // 3 + 1 reached 4: one interstitial, 4 taken off
  EXPECT_EQ(Ads().interstitials, 1);
  EXPECT_EQ(d["Record"]["StageClearDatas"].size(), 0u);
}

TEST_F(FailScreen, SkipByAdvertMarksTheStageClearedWithItsStarsUntouched) {
  Record().StageClearDatas = {true, true};
  Run("stage 2\nautoplay stray");
  ASSERT_GE(FramesUntilShown("FailPopup/AdPopup"), 0);
  ASSERT_TRUE(Tap("FailPopup/AdPopup"));
  EXPECT_EQ(Ads().rewarded_shown, 1);
  EXPECT_TRUE(IsShown("FailPopup"));  // nothing happens before the reward
  // One frame runs between the reward and the dump, so effects applied on the next update are seen
  // too.
  json d = Run("reward\nframes 1\ndump").at(0);
  EXPECT_FALSE(Has(d["Shown"], "FailPopup"));
  EXPECT_EQ(d["Index"], 3);
  EXPECT_EQ(d["GameLife"], true);
  // Two clears were recorded, for stages 0 and 1; skipping stage 2 makes three.
  EXPECT_EQ(d["Record"]["StageClearDatas"].size(), 3u);
  EXPECT_EQ(d["Record"]["StageClearStars"], json::array());
  EXPECT_EQ(d["Record"]["SpecialFlags"], json::array());  // no first-clear credit
  EXPECT_EQ(d["PlayCount"], 0);
  EXPECT_EQ(Screen<FailPopup>().AdPopup->ListenerCount(), 0u);
}

TEST_F(FailScreen, MarksEveryFifthOfASecondThenTheSkipThenTheRetry) {
  struct Case {
    int marks;
    bool muted;
  };
  // The case without marks has to stay last: shrinking ShootList drops the layout's entries, and
  // growing it again would add empty ones that the loop below dereferences.
  for (Case c : {Case{3, false}, Case{3, true}, Case{0, false}}) {
    SCOPED_TRACE(std::to_string(c.marks) + (c.muted ? " muted" : ""));
    FailPopup& fail = Screen<FailPopup>();
    fail.ShootList.resize(c.marks);  // the layout has three
    Record().SoundMuteFlag = c.muted;
    Dump();  // drops the sounds so far
    fail.Open();
    // -1 stands for "not seen yet" and also fails the checks below if the object never appears.
    std::vector<int> mark_at(c.marks, -1);
    int ad_at = -1, retry_at = -1;
    for (int frame = 0; frame <= 200; ++frame) {
      for (int k = 0; k < c.marks; ++k)
        if (mark_at[k] < 0 && fail.ShootList[k]->ActiveSelf()) mark_at[k] = frame;
      if (ad_at < 0 && IsShown("FailPopup/AdPopup")) ad_at = frame;
      if (retry_at < 0 && IsShown("FailPopup/RetryObj")) retry_at = frame;
      Driver().RunFrames(1);
    }
    // Three marks are due at frames 18, 30 and 42, the skip at 54 and the retry at 144; with no
    // marks the skip comes at 18 and the retry at 108.
    for (int k = 0; k < c.marks; ++k) EXPECT_NEAR(mark_at[k], 18 + 12 * k, 1) << "mark " << k;
    EXPECT_NEAR(ad_at, 18 + 12 * c.marks, 1);
    EXPECT_NEAR(retry_at, ad_at + 90, 1);
    json sounds = Dump()["Sounds"];
    EXPECT_EQ(Count(sounds, "fail"), c.muted ? 0 : 1) << sounds;
    EXPECT_EQ(Count(sounds, "mark"), c.muted ? 0 : c.marks) << sounds;
    fail.ReTryBtn();
  }
}

TEST_F(FailScreen, RetryAfterTheSpecialCandyLoadsTheRegularStage) {
  Run("stage 4\nstage special\nframes 1");
  ASSERT_TRUE(Game().IsSpecial());
  Screen<FailPopup>().Open();
  ASSERT_GE(FramesUntilShown("FailPopup/RetryObj"), 0);
  ASSERT_TRUE(Tap("FailPopup/RetryObj"));
  json d = Dump();
  EXPECT_EQ(d["Special"], false);
  EXPECT_EQ(d["Index"], 4);
  // Index counts from zero and the label from one, so index 4 reads 5.
  EXPECT_EQ(d["StageText"], "LEVEL\n5");
}

TEST_F(FailScreen, BonusOfferFromThePlayScreenPaysSixHundredOnceAndCloses) {
  ASSERT_TRUE(Tap("Hud/BonusBtn"));
  ASSERT_TRUE(IsShown("BonusPopup"));
  ASSERT_GE(FramesUntilShown("BonusPopup/AdBtn"), 0);  // its timing is tested with the other screens'

  ASSERT_TRUE(Tap("BonusPopup/AdBtn"));
  EXPECT_EQ(Record().Gem, 0);
  json d = Run("reward\nframes 1\ndump").at(0);
  EXPECT_EQ(d["Record"]["Gem"], 600);
  EXPECT_FALSE(Has(d["Shown"], "BonusPopup"));
  EXPECT_EQ(Screen<BonusPopup>().AdBtn->ListenerCount(), 0u);

  // Each opening brings a fresh offer; leaving it pays nothing.
  ASSERT_TRUE(Tap("Hud/BonusBtn"));
  // One listener, not two: the handler of the paid offer did not stay behind to pay a second time.
  EXPECT_EQ(Screen<BonusPopup>().AdBtn->ListenerCount(), 1u);
  ASSERT_GE(FramesUntilShown("BonusPopup/OutObj"), 0);
  ASSERT_TRUE(Tap("BonusPopup/OutObj"));
  EXPECT_FALSE(IsShown("BonusPopup"));
  EXPECT_EQ(Record().Gem, 600);
}
