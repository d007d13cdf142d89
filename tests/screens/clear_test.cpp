// The clear screen: the reward, the advert bonus, the two progress bars and
// what leaving it does (next or special stage, play count, gifts, keys).
#include <chrono>
#include <thread>

#include "content/art.h"
#include "content/layer_cache.h"
#include "data/data_manager.h"
#include "data/file_io.h"
#include "tests/screens/screens_fixture.h"

using nlohmann::json;

namespace {
// Takes the clear screen from its opening to its way out and checks what each step writes to the
// record. Opening pays the reward and advances the gift and special counts, with the bars catching
// up over two seconds. The advert pays extra only once its reward is earned. Leaving records the
// clear, moves to the next or the special stage, and hands out gifts or opens the chest room. Some
// tests play a stage through, while others set the record by hand and open the screen directly,
// which is why they prepare counts and flags first.
class ClearScreen : public ScreensFixture {
 protected:
  // Opens the clear screen the way the finish sequence does, and waits until
  // its way out is shown.
  void OpenAndWait(int stars) {
    Screen<ClearPopup>().Open(stars);
    ASSERT_GE(FramesUntilShown("ClearPopup/NextObj"), 0);
  }
  json ClearView() { return Dump()["Screens"]["ClearPopup"]; }
};
}  // namespace

TEST_F(ClearScreen, GradeThreeClearPaysHundredAndTheAdvertTwoHundredOnce) {
  // Stages are counted from 0, so index 1 is the one shown as LEVEL 2.
  Run("stage 1\nautoplay");
  ASSERT_GE(FramesUntilShown("ClearPopup/AdsBtn"), 0);
  json d = Dump();
  EXPECT_EQ(d["Result"], "clear 3");
  EXPECT_EQ(d["Screens"]["ClearPopup"]["Stars"], 3);
  EXPECT_EQ(d["Screens"]["ClearPopup"]["GemText"], "+100");
  EXPECT_EQ(d["Screens"]["ClearPopup"]["LEVELTEXT"], "LEVEL 2");
  EXPECT_EQ(d["Record"]["Gem"], 100);

  ASSERT_TRUE(Tap("ClearPopup/AdsBtn"));
  EXPECT_EQ(Ads().rewarded_shown, 1);
  EXPECT_EQ(Record().Gem, 100);  // paid only once the reward is earned
  // The advert adds twice the reward on top of what was paid: 100 + 200 = 300. Its handler is gone
  // afterwards.
  d = Run("reward\nframes 1\ndump").at(0);
  EXPECT_EQ(d["Record"]["Gem"], 300);
  EXPECT_EQ(d["Screens"]["ClearPopup"]["AdsBtnHandlers"], 0);
  EXPECT_TRUE(Has(d["Shown"], "ClearPopup/AdsBtn"));  // stays, doing nothing

  // With no handler left the tap shows no advert, so the reward reported next has nothing to pay
  // for.
  ASSERT_TRUE(Tap("ClearPopup/AdsBtn"));
  Run("reward\nframes 2");
  EXPECT_EQ(Ads().rewarded_shown, 1);
  EXPECT_EQ(Record().Gem, 300);
}

TEST_F(ClearScreen, RewardByGradeAndTheAdvertPaysTwiceIt) {
  struct Case {
    int stars, paid, lit;
  };
  // Grades outside 1 to 3 get the lowest reward, 50. The stars shown are held within the three
  // that exist, so 7 lights three and 0 lights none.
  for (Case c : {Case{3, 100, 3}, Case{2, 75, 2}, Case{1, 50, 1}, Case{0, 50, 0}, Case{7, 50, 3}}) {
    SCOPED_TRACE(c.stars);
    const int before = Record().Gem;
    OpenAndWait(c.stars);
    json view = ClearView();
    EXPECT_EQ(view["GemText"], "+" + std::to_string(c.paid));
    EXPECT_EQ(view["Stars"], c.lit);
    EXPECT_EQ(Record().Gem, before + c.paid);
    ASSERT_TRUE(Tap("ClearPopup/AdsBtn"));
    Run("reward\nframes 1");
    // Reward plus twice the reward: for grade 2 that is 75 + 150 = 225. It also shows that opening
    // the screen again arms the advert again.
    EXPECT_EQ(Record().Gem, before + 3 * c.paid);
  }
}

TEST_F(ClearScreen, FirstTwoClearsOfAFreshRecordGiveTheFirstGiftNeedleAndNoPlateOffer) {
  Run("autoplay");
  ASSERT_GE(FramesUntilShown("ClearPopup/NextObj"), 0);
  // Until the first gift a clear moves the value by 4 out of 8, so two clears fill the bar: 0, 4,
  // 8.
  EXPECT_EQ(ClearView()["SkinFill"], 0.5);
  EXPECT_EQ(Record().GiftSkinValue, 4);
  ASSERT_TRUE(Tap("ClearPopup/NextObj"));
  EXPECT_FALSE(IsShown("NewItemPopup"));
  EXPECT_EQ(Game().Index, 1);

  Run("autoplay");
  ASSERT_GE(FramesUntilShown("ClearPopup/NextObj"), 0);
  EXPECT_EQ(ClearView()["SkinFill"], 1.0);
  ASSERT_TRUE(Tap("ClearPopup/NextObj"));
  json d = Dump();
  EXPECT_TRUE(Has(d["Shown"], "NewItemPopup"));
  EXPECT_FALSE(Has(d["Shown"], "NewPlatePopup"));
  const std::string showing = d["Screens"]["NewItemPopup"]["Showing"];
  // Must stop the test on a mismatch: the number is cut from behind "needle ", seven characters,
  // and stoi would throw on other text.
  ASSERT_EQ(showing.rfind("needle ", 0), 0u) << showing;
  const int needle = std::stoi(showing.substr(7));
  EXPECT_GE(needle, 1);  // needle 0 was owned already
  EXPECT_LT(needle, (int)Game().NeedleImages.size());
  EXPECT_TRUE(Record().HaveNeedle[needle]);
  EXPECT_TRUE(Record().RedNeedle[needle]);
  // Giving the gift empties the bar and raises the gift count, which switches later clears to the
  // slower pace.
  EXPECT_EQ(Record().GiftSkinValue, 0);
  EXPECT_EQ(Record().GiftCount, 1);
}

TEST_F(ClearScreen, AfterTheFirstGiftTheNextNeedsEightClearsAndBringsThePlateOffer) {
  Record().GiftCount = 1;
  Record().GiftSkinValue = 6;  // six clears since the first gift
  OpenAndWait(2);
  ASSERT_TRUE(Tap("ClearPopup/NextObj"));
  // After the first gift a clear adds 1 instead of 4: 6 becomes 7, which is still short of 8.
  EXPECT_EQ(Record().GiftSkinValue, 7);
  EXPECT_FALSE(IsShown("NewItemPopup"));

  OpenAndWait(2);
  EXPECT_EQ(ClearView()["SkinFill"], 1.0);
  ASSERT_TRUE(Tap("ClearPopup/NextObj"));
  json d = Dump();
  EXPECT_TRUE(Has(d["Shown"], "NewItemPopup"));
  // The plate offer comes along from the second gift on; the first gift came without it.
  EXPECT_TRUE(Has(d["Shown"], "NewPlatePopup"));
  EXPECT_GE(d["Screens"]["NewPlatePopup"]["Plate"].get<int>(), 9);
  EXPECT_EQ(Record().GiftCount, 2);
  EXPECT_EQ(Record().GiftSkinValue, 0);
}

TEST_F(ClearScreen, NoNeedleLeftToGiveMakesNoGiftAndNoPlateOffer) {
  // With each needle owned the full bar has nothing to give, so neither the value is reset nor the
  // gift counted.
  for (int i = 0; i < (int)Game().NeedleImages.size(); ++i) Record().HaveNeedle[i] = true;
  Record().GiftCount = 3;
  Record().GiftSkinValue = 8;
  OpenAndWait(3);
  ASSERT_TRUE(Tap("ClearPopup/NextObj"));
  EXPECT_FALSE(IsShown("NewItemPopup"));
  EXPECT_FALSE(IsShown("NewPlatePopup"));
  EXPECT_EQ(Record().GiftSkinValue, 9);  // keeps growing, the bar stays full
  EXPECT_EQ(Record().GiftCount, 3);
}

TEST_F(ClearScreen, FourthCountedFirstClearLoadsTheSpecialCandyWhoseClearCountsTheNextStage) {
  Record().SpecialCount = 3;
  // A flag marks a stage whose first clear has been counted. Stage 1 has none, so clearing it
  // takes the count from 3 to 4.
  Record().SpecialFlags = {{0, true}, {5, true}, {6, true}};
  Run("stage 1");
  OpenAndWait(3);
  json view = ClearView();
  EXPECT_EQ(view["StageFill"], 1.0);
  // The first marker is lit at count 0, so a count of n lights n + 1 of them: 4 lights all five.
  EXPECT_EQ(view["StageObjs"], json::parse("[true,true,true,true,true]"));
  EXPECT_EQ(Record().SpecialCount, 4);

  // Leaving on a full bar moves the index on to 2 as usual, but loads the special candy under it
  // and starts the count again from 0.
  ASSERT_TRUE(Tap("ClearPopup/NextObj"));
  json d = Dump();
  EXPECT_EQ(d["Special"], true);
  EXPECT_EQ(d["Index"], 2);
  EXPECT_EQ(d["StageText"], "LEVEL\nSPECIAL");
  EXPECT_EQ(d["Record"]["SpecialCount"], 0);
  EXPECT_EQ(d["Record"]["StageClearDatas"].size(), 2u);

  // The special candy is played under stage index 2.
  Run("autoplay");
  ASSERT_GE(FramesUntilShown("ClearPopup/NextObj"), 0);
  view = ClearView();
  EXPECT_EQ(view["LEVELTEXT"], "LEVEL 3");
  EXPECT_EQ(view["StageObjs"], json::parse("[true,true,false,false,false]"));
  // The special candy's clear counts as the first clear of stage 2, the index it was played under,
  // so the count goes from 0 to 1.
  EXPECT_EQ(Record().SpecialCount, 1);
  EXPECT_TRUE(Record().SpecialFlags[2]);
  ASSERT_TRUE(Tap("ClearPopup/NextObj"));
  d = Dump();
  EXPECT_EQ(d["Special"], false);
  EXPECT_EQ(d["Index"], 3);
  EXPECT_EQ(d["Record"]["StageClearDatas"].size(), 3u);
  EXPECT_EQ(Record().StageClearStars[2], 3);
}

TEST_F(ClearScreen, ReplayedStageAdvancesTheGiftBarOnly) {
  // Stage 1 has been counted already, so the special count stays at 2: 2 / 4 fills half and lights
  // three markers. The gift value ignores the flag and goes from 3 to 4, which is half of 8.
  Record().SpecialFlags = {{1, true}};
  Record().SpecialCount = 2;
  Record().GiftCount = 1;
  Record().GiftSkinValue = 3;
  Run("stage 1");
  OpenAndWait(2);
  json view = ClearView();
  EXPECT_EQ(view["StageFill"], 0.5);
  EXPECT_EQ(view["StageObjs"], json::parse("[true,true,true,false,false]"));
  EXPECT_EQ(view["SkinFill"], 0.5);
  EXPECT_EQ(Record().SpecialCount, 2);
  EXPECT_EQ(Record().GiftSkinValue, 4);
}

TEST_F(ClearScreen, PlayCountGrowsByTwoUntilTheMovedOnStageIsFourThenByFour) {
  Record().GiftCount = 1;  // no gift popup over the screen in these clears
  struct Case {
    int stage, added;
  };
  // There is no stage behind the last one, so clearing it leaves the index where it is.
  const int last = (int)Game().DalgonaPrefabs.size() - 1;
  for (Case c : {Case{0, 2}, Case{2, 2}, Case{3, 4}, Case{10, 4}, Case{last, 4}}) {
    SCOPED_TRACE(c.stage);
    // A static that outlives a pass, so it is set back for each case.
    GameSystem::PlayCount = 1;
    const int ads_before = Ads().interstitials;
    Run("stage " + std::to_string(c.stage));
    // The step depends on the stage moved on to: clearing 2 leads to 3 and adds 2, clearing 3
    // leads to 4 and adds 4.
    OpenAndWait(1);
    ASSERT_TRUE(Tap("ClearPopup/NextObj"));
    EXPECT_EQ(Game().Index, std::min(c.stage + 1, last));
    // From 1: +2 makes 3 and asks for nothing; +4 makes 5, asks once and leaves 1.
    EXPECT_EQ(GameSystem::PlayCount, c.added == 2 ? 3 : 1);
    EXPECT_EQ(Ads().interstitials - ads_before, c.added == 2 ? 0 : 1);
  }
}

TEST_F(ClearScreen, ThreeKeysOrMoreAreSpentOnLeavingAndOpenTheChestRoom) {
  Record().GiftCount = 1;  // no gift popup over the screen in these clears
  const auto& art = Art();
  struct Case {
    int keys, left;
    bool room;
  };
  for (Case c : {Case{3, 0, true}, Case{5, 0, true}, Case{2, 2, false}}) {
    SCOPED_TRACE(c.keys);
    Record().Key = c.keys;
    // The keys were written straight into the record, and the images do not follow by themselves.
    Game().UpdateKeyUI();
    OpenAndWait(3);
    ASSERT_TRUE(Tap("ClearPopup/NextObj"));
    // Three or more are spent together: 5 keys leave 0, not 2. Fewer than three are kept for
    // later.
    EXPECT_EQ(Record().Key, c.left);
    int lit = 0;
    // A key is lit when its sprite shares the very image of the lit picture, so this compares
    // pointers, not pixels.
    for (auto& k : Game().KeyImages) lit += k->sprite.image == art.key_on.image;
    EXPECT_EQ(lit, std::min(c.left, 3));
    EXPECT_EQ(IsShown("CHESTROOMPopup"), c.room);
    // Closed in each pass so that the next case does not find the room still open from this one.
    Screen<CHESTROOMPopup>().Close();
  }
}

TEST_F(ClearScreen, ClearSoundFollowsTheSoundSwitch) {
  for (bool muted : {false, true}) {
    Record().SoundMuteFlag = muted;
    Run("frames 1\ndump");  // drops the sounds so far
    Screen<ClearPopup>().Open(2);
    json d = Run("frames 1\ndump").at(0);
    EXPECT_EQ(Has(d["Sounds"], "clear"), !muted) << d["Sounds"];
  }
}

TEST_F(ClearScreen, GiftBarFillsInTheFirstSecondAndTheSpecialBarInTheNext) {
  // A fresh record: the gift bar goes 0 -> 0.5, the special bar 0 -> 0.25.
  Screen<ClearPopup>().Open(3);
  Run("frames 29");  // 30 frames of the first second
  json view = ClearView();
  // Half of the first second covers half of the way to 0.5. The special bar has to wait for the
  // gift bar to finish.
  EXPECT_NEAR(view["SkinFill"].get<double>(), 0.25, 0.01);
  EXPECT_EQ(view["StageFill"], 0.0);
  Run("frames 60");  // half-way through the second one
  view = ClearView();
  EXPECT_EQ(view["SkinFill"], 0.5);
  EXPECT_NEAR(view["StageFill"].get<double>(), 0.125, 0.01);
  // The second marker is not lit while the bar is still on its way to 0.25, only when it arrives
  // there.
  EXPECT_EQ(view["StageObjs"], json::parse("[true,false,false,false,false]"));
  Run("frames 31");
  view = ClearView();
  EXPECT_EQ(view["StageFill"], 0.25);
  EXPECT_EQ(view["StageObjs"], json::parse("[true,true,false,false,false]"));
}

TEST_F(ClearScreen, FillsAreClampedAndACountPastTheLastMarkerStillBringsTheControls) {
  Record().GiftCount = 1;
  Record().GiftSkinValue = 20;
  Record().SpecialCount = 5;  // only left by an app that ended on a full bar
  // Stage 0 is flagged as counted, so the count stays at 5, one past a full bar; by the usual n +
  // 1 it would ask for a sixth marker out of five.
  Record().SpecialFlags = {{0, true}};
  Screen<ClearPopup>().Open(3);
  // Two fills of one second each, 60 frames apiece, come before the controls, even when the values
  // are out of range.
  EXPECT_NEAR(FramesUntilShown("ClearPopup/AdsBtn"), 120, 1);
  json view = ClearView();
  EXPECT_EQ(view["SkinFill"], 1.0);
  EXPECT_EQ(view["StageFill"], 1.0);
  EXPECT_GE(FramesUntilShown("ClearPopup/NextObj"), 0);
}

TEST_F(ClearScreen, WhatTheScreenChangesIsOnDiskAtOnce) {
  // Pending saves are flushed first, then the file is read into a new record, so the values come
  // from the disk and not from the live record.
  auto stored = [&] {
    DataManager::FlushSaves();
    PlayerData r;
    EXPECT_TRUE(Quorv_FileIO::Func::LoadFiled((SaveDir() / "Data" / "PlayerData").string(), r));
    return r;
  };
  OpenAndWait(2);  // pays, advances both progress values and saves
  PlayerData on_disk = stored();
  EXPECT_EQ(on_disk.Gem, 75);
  // One clear on a fresh record: 4 towards the gift, 1 towards the special stage, and 75 gems for
  // grade 2.
  EXPECT_EQ(on_disk.GiftSkinValue, 4);
  EXPECT_EQ(on_disk.SpecialCount, 1);
  EXPECT_TRUE(on_disk.SpecialFlags[0]);
  ASSERT_TRUE(Tap("ClearPopup/NextObj"));  // records the clear and its stars
  on_disk = stored();
  EXPECT_EQ(on_disk.StageClearDatas.size(), 1u);
  EXPECT_EQ(on_disk.StageClearStars[0], 2);
  // The special stage's start also saves the reset count.
  Record().SpecialCount = 4;
  // With its flag down the stage counts as a first clear again. The bar is full, so the way out
  // leads to the special stage, whose start resets the count.
  Record().SpecialFlags[Game().Index] = false;
  OpenAndWait(3);
  ASSERT_TRUE(Tap("ClearPopup/NextObj"));
  EXPECT_EQ(stored().SpecialCount, 0);
  EXPECT_TRUE(Game().IsSpecial());
}

TEST_F(ClearScreen, TheCardsPicturesArePaintedAheadWhileAStageIsPlayedAndWhatNothingReadGoesWhenTheCardCloses) {
  Record().GiftCount = 1;  // no gift popup after the clear
  std::vector<engine::ImagePtr> pending;
  // Pictures painted before this point are left out, since they could not show whether painting
  // ahead took place.
  for (const engine::ImagePtr& img : Screen<CardPicturesAhead>().Pictures())
    if (img->Pending()) pending.push_back(img);
  // all_of is true for an empty list, so without pictures to follow the state checks below would
  // prove nothing.
  ASSERT_FALSE(pending.empty()) << "the card's frame is painted when first drawn";
  auto all_in = [&](engine::Image::Ahead state) {
    return std::all_of(pending.begin(), pending.end(), [state](const auto& img) { return img->AheadState() == state; });
  };
  // Waits at most `most_ms` for the painter (long: a busy machine under
  // the sanitizers; short where nothing is to be painted).
  auto play_until_painted = [&](int most_ms = 20000) {
    // The layers made ahead are waited for first, then the stage is played a little, as the
    // painting starts only once it has settled.
    content::WaitForLayersAhead();
    Run("frames 40");  // a moment into the stage's play
    // Running out of time is not reported here: the loop just ends, and the check after the call
    // decides. That lets the same wait serve where nothing should be painted.
    for (int i = 0; i < most_ms && !all_in(engine::Image::Ahead::Painted); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  Run("stage 1");
  // The flag belongs to the whole process, so a test run earlier in it may have set it already;
  // the headless part is then skipped.
  if (!engine::AnyPictureOnScreen()) {  // nothing drew in this process: headless play
    play_until_painted(200);
    EXPECT_TRUE(all_in(engine::Image::Ahead::None)) << "painted ahead for no screen";
  }
  engine::ShownSoon* soon = Screen<ClearPopup>().node().Get<engine::ShownSoon>();
  ASSERT_NE(soon, nullptr);
  EXPECT_FALSE(soon->Due()) << "nothing is made ahead for no screen";
  // A throwaway image is enough, as the mark is not tied to the picture it is made through.
  engine::Image().MarkOnScreen();  // as a screen showing the game does
  play_until_painted();
  ASSERT_TRUE(all_in(engine::Image::Ahead::Painted));
  EXPECT_TRUE(soon->Due()) << "the window makes its textures and labels meanwhile";
  // The stage can still end either way, so the fail card is prepared along with the clear card.
  EXPECT_TRUE(Screen<FailPopup>().node().Get<engine::ShownSoon>()->Due());

  Run("autoplay");
  ASSERT_GE(FramesUntilShown("ClearPopup/NextObj"), 0);
  EXPECT_TRUE(all_in(engine::Image::Ahead::Painted)) << "kept while the card shows";
  // The card is up now, so there is no longer anything to make ahead for it.
  EXPECT_FALSE(soon->Due());
  ASSERT_TRUE(Tap("ClearPopup/NextObj"));
  Run("frames 1");
  EXPECT_TRUE(all_in(engine::Image::Ahead::None)) << "nothing drew the card here: its pixels went as it closed";
  EXPECT_FALSE(soon->Due()) << "the next stage has not settled yet";

  // The release at closing must not be final: the same pictures have to come back during the next
  // stage's play.
  play_until_painted();  // the next stage
  EXPECT_TRUE(all_in(engine::Image::Ahead::Painted)) << "painted again for the next card";
}
