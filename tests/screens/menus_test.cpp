// The skin shop, stage selection and options, through their controls.
#include "engine/haptics.h"
#include "engine/platform.h"
#include "screens/options.h"
#include "screens/skin_shop.h"
#include "screens/stage_select.h"
#include "support/math_system.h"
#include "tests/screens/screens_fixture.h"

using nlohmann::json;

namespace {
// Works the shop, the stage list and the options panel through taps and drags, and compares what
// the dump reports for each screen with the save record behind it. Many cases write the record
// directly and then open the screen, since opening is what makes it read the record again. Cases
// in a loop share one game, so what an earlier case left behind, such as owned plates or the shown
// page, is the starting point of the next. The price steps, the scroll height and the saving of
// options across runs are tested without the shared fixture.
class MenuScreens : public ScreensFixture {
 protected:
  ChooseSkin_Needle& Shop() { return Screen<ChooseSkin_Needle>(); }
  json ShopView() { return Dump()["Screens"]["ChooseSkin_Needle"]; }
  json StagesView() { return Dump()["Screens"]["SelectPopup"]; }
  // Looks a cell up by its own index field, not its position. A missing cell comes back as JSON
  // null, whose fields do not convert to bool, so checking one fails the test instead of passing
  // as false.
  json Cell(const json& view, int index) {
    for (auto& c : view["cells"])
      if (c["index"] == index) return c;
    return nullptr;
  }
  // Adds plates and takes none away, so a loop that uses it has to go upwards in its counts.
  void OwnGemPlates(int up_to) {
    for (int i = 1; i <= up_to; ++i) Record().HavePlate[i] = true;
  }
  int OwnedGemPlates() {
    int n = 0;
    // Plates 1 to 8 are the ones sold for gems; the advert plates start at 9 and are left out of
    // the count.
    for (int i = 1; i <= 8; ++i) n += MathSystem::GetDictionaryValueOverZero(i, Record().HavePlate);
    return n;
  }
};
}  // namespace

TEST(SkinShopPrice, StepsFollowTheTable) {
  // Each pair is a step and its price. Steps 4 and 5 share a price, as do 6 to 8, and the
  // out-of-range step -1 costs the same as step 3.
  const int table[][2] = {{-1, 1550}, {0, 300}, {1, 650}, {2, 1100}, {3, 1550},
                          {4, 2100},  {5, 2100}, {6, 2750}, {7, 2750}, {8, 2750}};
  for (auto [step, gems] : table) EXPECT_EQ(ChooseSkin_Needle::GetGem(step), gems) << "step " << step;
}

TEST_F(MenuScreens, ThePriceRisesWithTheGemPlatesOwnedAndTheOfferGoesWhenAllAre) {
  struct Case {
    int owned;  // gem plates 1..owned
    const char* price;
    bool offer;
  };
  // The step is the number of gem plates owned: none gives 300, five 2100, six 2750. With all
  // eight the last price still shows, but the offer is gone.
  for (Case c : {Case{0, "300", true}, Case{5, "2100", true}, Case{6, "2750", true}, Case{8, "2750", false}}) {
    SCOPED_TRACE(c.owned);
    OwnGemPlates(c.owned);
    // More than any price in the table, so a missing offer cannot be put down to a lack of gems.
    Record().Gem = 5000;
    ASSERT_TRUE(Tap("Hud/ShopBtn"));
    json view = ShopView();
    EXPECT_EQ(view["price"], c.price);
    EXPECT_EQ(view["GemBtn"], c.offer);
    EXPECT_TRUE(view["GemRedDot"]);  // shown by the balance alone
    // Called by hand because the gems and plates were written straight into the record, not earned
    // through the game.
    Shop().UpdateRedDot();
    EXPECT_EQ(Dump()["Screens"]["ChooseSkin_Needle"]["RedDots"]["plate"], c.offer);  // gems count only while one is left
    ASSERT_TRUE(Tap("ChooseSkin_Needle/CloseBtn"));
  }
}

TEST_F(MenuScreens, ANewPlayersShopAndThePlateDotDueAtThreeHundredGems) {
  ASSERT_TRUE(Tap("Hud/ShopBtn"));
  json view = ShopView();
  EXPECT_EQ(view["tab"], "needle");
  EXPECT_EQ(view["page"], 0);
  EXPECT_EQ(view["price"], "300");
  EXPECT_TRUE(view["GemBtn"]);
  EXPECT_TRUE(view["AdsBtn"]);
  EXPECT_EQ(Cell(view, 0), (json{{"index", 0}, {"lock", false}, {"red", false}, {"inUse", true}}));
  EXPECT_TRUE(Cell(view, 1)["lock"]);
  EXPECT_FALSE(view["RedDots"]["plate"]);
  // One gem short of the first price, 300, so the dot must still be off; the next gem turns it on
  // both in the shop and on the main screen.
  Game().AddGem(299);
  EXPECT_FALSE(Dump()["Screens"]["RedDotMain"]);
  Game().AddGem(1);
  EXPECT_TRUE(Dump()["Screens"]["ChooseSkin_Needle"]["RedDots"]["plate"]);
  EXPECT_TRUE(Dump()["Screens"]["RedDotMain"]);
}

TEST_F(MenuScreens, TheGiftGaugeAndKeySlotsFollowTheRecordAtEachOpening) {
  struct Case {
    int gift, keys;
    double fill;
  };
  // The gauge is full at 8 gifts, so 4 of them fill it to 4 / 8 = 0.5.
  for (Case c : {Case{0, 0, 0}, Case{4, 2, 0.5}, Case{8, 3, 1}}) {
    SCOPED_TRACE(c.gift);
    Record().GiftSkinValue = c.gift;
    Record().Key = c.keys;
    ASSERT_TRUE(Tap("Hud/ShopBtn"));
    json view = ShopView();
    EXPECT_DOUBLE_EQ(view["SkinFill"].get<double>(), c.fill);
    EXPECT_EQ(view["Keys"], c.keys);
    const auto& slots = Shop().KeyImages;
    // Slots light up from the left: with two keys, slots 0 and 1 show Key_On and the rest Key_Off.
    for (size_t j = 0; j < slots.size(); ++j)
      EXPECT_EQ(slots[j]->sprite.image, ((int)j < c.keys ? Shop().Key_On : Shop().Key_Off).image) << j;
    ASSERT_TRUE(Tap("ChooseSkin_Needle/CloseBtn"));
  }
}

TEST_F(MenuScreens, BuyingWithExactlyThePriceLandsOnThePlateTab) {
  Record().Gem = 299;
  ASSERT_TRUE(Tap("Hud/ShopBtn"));
  ASSERT_TRUE(Tap("ChooseSkin_Needle/GemBtn"));  // short of gems: nothing happens
  EXPECT_EQ(Record().Gem, 299);
  EXPECT_EQ(OwnedGemPlates(), 0);
  ASSERT_TRUE(Tap("ChooseSkin_Needle/CloseBtn"));

  Record().Gem = 300;
  ASSERT_TRUE(Tap("Hud/ShopBtn"));
  // Leaves page 0 first, so that ending on page 0 of the plate tab shows a real reset.
  ASSERT_TRUE(Tap("ChooseSkin_Needle/Btns/0/Next"));
  // Gives the page slide time to finish before the page is read.
  Run("frames 20");
  ASSERT_EQ(ShopView()["page"], 1);
  ASSERT_TRUE(Tap("ChooseSkin_Needle/GemBtn"));
  EXPECT_EQ(Record().Gem, 0);
  EXPECT_EQ(OwnedGemPlates(), 1);
  EXPECT_EQ(Record().RedPlate.size(), 1u);
  // The purchase may give any of the gem plates, so the one bought is read from its new-item mark.
  const int plate = Record().RedPlate.begin()->first;
  EXPECT_GE(plate, 1);
  EXPECT_LE(plate, 8);
  EXPECT_EQ(Dump()["Screens"]["NewItemPopup"]["Showing"], "plate " + std::to_string(plate));
  ASSERT_TRUE(Tap("NewItemPopup/CloseBtn"));
  json view = ShopView();
  EXPECT_EQ(view["tab"], "plate");
  EXPECT_EQ(view["page"], 0);
  // One plate is owned now, which is step 1 of the price table.
  EXPECT_EQ(view["price"], "650");
  EXPECT_FALSE(Cell(view, plate)["lock"]);
  EXPECT_TRUE(Cell(view, plate)["red"]);
}

TEST_F(MenuScreens, TheAdvertOfferNeedsAdvertPlatesAndAnAdvert) {
  // Nine plates are indexes 0 to 8, none of them for adverts; the tenth is index 9, the first
  // advert plate. Ten must come last: the list stays at that size, which makes plate 9 the one
  // possible prize in the rest of the test.
  for (size_t plates : {9u, 10u}) {
    SCOPED_TRACE(plates);
    Game().PlateImages.resize(plates);
    ASSERT_TRUE(Tap("Hud/ShopBtn"));
    EXPECT_EQ(ShopView()["AdsBtn"], plates > 9);
    ASSERT_TRUE(Tap("ChooseSkin_Needle/CloseBtn"));
  }
  ASSERT_TRUE(Tap("Hud/ShopBtn"));
  Ads().ready = false;
  ASSERT_TRUE(Tap("ChooseSkin_Needle/AdsBtn"));
  // With no advert ready the tap must not leave a reward waiting, so a reward sent now has to
  // grant nothing.
  Run("reward\nframes 2");
  EXPECT_FALSE(MathSystem::GetDictionaryValueOverZero(9, Record().HavePlate));
  Ads().ready = true;
  ASSERT_TRUE(Tap("ChooseSkin_Needle/AdsBtn"));
  EXPECT_FALSE(MathSystem::GetDictionaryValueOverZero(9, Record().HavePlate));  // not before the reward
  Run("reward\nframes 2");
  EXPECT_TRUE(MathSystem::GetDictionaryValueOverZero(9, Record().HavePlate));
  EXPECT_EQ(Dump()["Screens"]["ChooseSkin_Needle"]["tab"], "plate");
}

TEST_F(MenuScreens, PressingANewSkinEquipsItAndClearsItsDotsTheTabsWhenItWasTheLast) {
  // Two needles are granted in a row, and the single close below is enough for both.
  Game().GetNewNeedle(3);
  Game().GetNewNeedle(4);
  ASSERT_TRUE(Tap("NewItemPopup/CloseBtn"));  // refreshes the dots
  ASSERT_TRUE(Tap("Hud/ShopBtn"));
  EXPECT_TRUE(ShopView()["RedDots"]["needle"]);
  for (int cell : {3, 4}) {
    SCOPED_TRACE(cell);
    ASSERT_TRUE(Tap("ChooseSkin_Needle/Boxes/" + std::to_string(cell)));
    json view = ShopView();
    EXPECT_FALSE(Cell(view, cell)["red"]);
    EXPECT_TRUE(Cell(view, cell)["inUse"]);
    EXPECT_EQ(Record().NeedleIndex, cell);
    EXPECT_EQ(Game().Needle->NeedleImage->sprite.image, Game().NeedleImages[cell].image);  // seen in play at once
    EXPECT_EQ(view["RedDots"]["needle"], cell == 3);  // 4 is still new after 3
    EXPECT_EQ(Dump()["Screens"]["RedDotMain"], cell == 3);
  }
  // Pressing a skin removes its entry; one kept with the value false would fail here.
  EXPECT_TRUE(Record().RedNeedle.empty());
}

// Twelve plates in the shop are shown from their small pictures, at the
// size the big ones would show; equipped, the play screen shows the big one.
TEST_F(MenuScreens, ThePlateTabShowsThePlatesSmallPicturesAtTheirSize) {
  ASSERT_TRUE(Tap("Hud/ShopBtn"));
  ASSERT_TRUE(Tap("ChooseSkin_Needle/PlateTab"));
  ASSERT_EQ(ShopView()["tab"], "plate");
  const content::Art& art = Art();
  // The two lists are matched by index, so a plate without a small picture would shift or break
  // the pairs.
  ASSERT_EQ(art.plate_icons.size(), Game().PlateImages.size());
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const engine::UiImage& shown = *Shop().Boxes[i]->Image;
    EXPECT_EQ(shown.sprite.image, art.plate_icons[i].image);
    // If the small picture were as wide as the big one, the size check below could not tell which
    // of them set the size.
    ASSERT_LT(art.plate_icons[i].image->width, Game().PlateImages[i].image->width);
    const auto* rect = shown.node().Get<engine::UiRect>();
    ASSERT_NE(rect, nullptr);
    // The drawn width is the rect's width times the node's scale and has to be a fifth of the big
    // picture's: a plate 1000 wide shows at 200, whatever the width of its icon.
    EXPECT_FLOAT_EQ(rect->size_delta.x * shown.node().local_scale.x, Game().PlateImages[i].image->width * 0.2f);
  }
  ASSERT_TRUE(Tap("ChooseSkin_Needle/Boxes/0"));
  EXPECT_EQ(Game().Plate->sprite.image, Game().PlateImages[0].image);
}

TEST_F(MenuScreens, ALockedCellShakesItsLockAndEquipsNothing) {
  ASSERT_TRUE(Tap("Hud/ShopBtn"));
  // The lock lies over the cell and takes the press, so the tap has to go to the lock itself.
  EXPECT_NE(WhyNot("ChooseSkin_Needle/Boxes/2").find("covered by ChooseSkin_Needle/Boxes/2/Lock"), std::string::npos);
  ASSERT_TRUE(Tap("ChooseSkin_Needle/Boxes/2/Lock"));
  engine::Node* lock = Shop().Boxes[2]->Lock.get();
  // Read straight after the tap, while the shake is running; half a second later the angle must be
  // back at exactly zero, not merely near it.
  EXPECT_NE(lock->local_rotation, 0);
  Run("seconds 0.5");
  EXPECT_EQ(lock->local_rotation, 0);
  EXPECT_EQ(Record().NeedleIndex, 0);
}

TEST_F(MenuScreens, PressingTheShownTabChangesNothingAnotherTabStartsOnPageZero) {
  ASSERT_TRUE(Tap("Hud/ShopBtn"));
  ASSERT_TRUE(Tap("ChooseSkin_Needle/Btns/0/Next"));
  Run("frames 20");
  // The whole view is kept, so a change to the cells, dots, price or page would show in the
  // comparison.
  const json before = ShopView();
  ASSERT_EQ(before["page"], 1);
  ASSERT_TRUE(Tap("ChooseSkin_Needle/NeedleTab"));
  EXPECT_EQ(ShopView(), before);
  ASSERT_TRUE(Tap("ChooseSkin_Needle/TimerTab"));
  json view = ShopView();
  EXPECT_EQ(view["tab"], "timer");
  EXPECT_EQ(view["page"], 0);
  EXPECT_EQ(view["pages"], 1);  // six timers fill one page
  EXPECT_EQ(view["cells"].size(), Game().TimerImages.size());
}

TEST_F(MenuScreens, OnlyStagesUpToOnePastTheHighestClearedAreOpen) {
  struct Case {
    int cleared;
    int open;
  };
  // open is a count, so it is also the index of the first locked stage: with five cleared, 0 to 5
  // are open and 6 is locked.
  for (Case c : {Case{0, 1}, Case{5, 6}}) {
    SCOPED_TRACE(c.cleared);
    Record().StageClearDatas.assign(c.cleared, true);
    ASSERT_TRUE(Tap("Hud/StageBtn"));
    json cells = StagesView()["cells"];
    ASSERT_EQ(cells.size(), Game().DalgonaPrefabs.size());
    for (int i = 0; i < (int)cells.size(); ++i) EXPECT_EQ(cells[i]["lock"], i >= c.open) << i;
    // Tapping that first locked cell tests the edge itself; both indexes used lie on the first
    // page, so no scrolling is needed.
    ASSERT_TRUE(Tap("SelectPopup/Boxes/" + std::to_string(c.open)));  // locked: nothing
    EXPECT_TRUE(IsShown("SelectPopup"));
    EXPECT_EQ(Game().Index, 0);
    ASSERT_TRUE(Tap("SelectPopup/CloseBtn"));
  }
}

TEST_F(MenuScreens, AnOpenCellLoadsItsStageAndTheNextShowingFollowsNewClears) {
  // Stages 0 to 3 are cleared but just two have stars recorded; a clear without an entry shows as
  // zero stars.
  Record().StageClearDatas.assign(4, true);
  Record().StageClearStars = {{0, 3}, {1, 2}};
  ASSERT_TRUE(Tap("Hud/StageBtn"));
  json cells = StagesView()["cells"];
  EXPECT_EQ(cells[0]["stars"], 3);
  EXPECT_EQ(cells[1]["stars"], 2);
  EXPECT_EQ(cells[2]["stars"], 0);
  ASSERT_TRUE(Tap("SelectPopup/Boxes/3"));
  EXPECT_FALSE(IsShown("SelectPopup"));
  EXPECT_EQ(Game().Index, 3);
  EXPECT_EQ(Game().StageText->text, "LEVEL\n4");

  // Clearing stage 4 opens stage 5 and leaves 6 locked, and the list must pick this up when it is
  // shown again.
  Record().AddStageClear(4);
  Record().AddStar(4, 1);
  ASSERT_TRUE(Tap("Hud/StageBtn"));
  cells = StagesView()["cells"];
  EXPECT_EQ(cells[4]["stars"], 1);
  EXPECT_FALSE(cells[5]["lock"]);
  EXPECT_TRUE(cells[6]["lock"]);
}

TEST(SettingScrollContent, HeightFromTheGridWithItsTruncations) {
  struct Case {
    int children, columns;
    engine::Vec2 cell, spacing;
    float top, bottom;
    int height;
  };
  // The height is rows * cell + (rows - 1) * spacing + 2 * top + bottom, with rows rounded up and
  // the fractions of cell and spacing cut off. Ten children in three columns make 4 rows: 800 + 60
  // + 20 + 30 = 910. No children keep the formula with rows at zero, which takes one spacing off
  // and leaves 30. Zero columns must not divide by zero and count as one row.
  const Case cases[] = {
      {10, 3, {150, 200}, {20, 20}, 10, 30, 910},
      {0, 1, {150, 200}, {20, 20}, 10, 30, 2 * 10 + 30 - 20},
      {7, 3, {150, 200.9f}, {20, 20.7f}, 10, 30, 200 + 220 * 2 + 50},
      {4, 0, {150, 200}, {20, 20}, 10, 30, 250},
  };
  // A bare tree with one node is enough, as the sizer needs no more than its rect and its grid.
  engine::SceneTree tree;
  engine::Node& n = tree.CreateNode("Content");
  n.Add<engine::UiRect>();
  auto& grid = n.Add<engine::GridLayout>();
  auto& sizer = n.Add<SettingScrollContent>();
  sizer.layout = &grid;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    grid.columns = c.columns;
    grid.cell_size = c.cell;
    grid.spacing = c.spacing;
    grid.padding = {0, c.top};
    grid.padding_bottom = c.bottom;
    EXPECT_EQ(sizer.Setting(c.children), c.height);
    EXPECT_EQ(n.Get<engine::UiRect>()->size_delta.y, c.height);
    engine::UiRect other;
    // This overload writes to the rect it is given and also moves that rect's pivot to {0, 1}.
    EXPECT_EQ(sizer.Setting(c.children, other), c.height);
    EXPECT_EQ(other.pivot, (engine::Vec2{0, 1}));
    sizer.Setting(c.children, 2);
    // The overload with a number sets the position as well: in the first case 10 + 2 * (200 + 20)
    // + 30 = 480.
    EXPECT_FLOAT_EQ(n.Get<engine::UiRect>()->anchored_position.y, c.top + 2 * ((int)c.cell.y + (int)c.spacing.y) + c.bottom);
  }
}

TEST_F(MenuScreens, SoundTwiceReturnsToTheFirstStateAndEachPressIsSaved) {
  ASSERT_TRUE(Tap("Hud/OptionBtn"));
  ASSERT_TRUE(IsShown("OptionUI"));
  // Sound starts on, so the first press mutes and the second brings it back. The state is compared
  // in the panel, the music and the record, which must not drift apart.
  for (bool muted : {true, false}) {
    SCOPED_TRACE(muted);
    ASSERT_TRUE(Tap("OptionUI/SoundBtn"));
    json view = Dump()["Screens"]["OptionUI"];
    EXPECT_EQ(view["SoundMuteFlag"], muted);
    EXPECT_EQ(view["Sound"], muted ? "off" : "on");
    EXPECT_EQ(Game().BGM->Mute(), muted);
    EXPECT_EQ(Record().SoundMuteFlag, muted);
  }
  EXPECT_FALSE(Record().VibMuteFlag);
  ASSERT_TRUE(Tap("Hud/OptionBtn"));
  EXPECT_FALSE(IsShown("OptionUI"));
}

// Stopping and starting the same session begins a new run, so whatever the second run shows of the
// options has to come from what the first one saved. The second half counts vibration pulses on a
// pretended phone, carrying on with the vibration setting those runs left behind.
TEST(OptionsAcrossRuns, EachSwitchPressIsSavedForTheNextRunAndMutedVibrationGivesNoPulse) {
  GameSession session("options");
  session.Start();
  session.Run("frames 1\ntap Hud/OptionBtn\ntap OptionUI/SoundBtn\ntap OptionUI/VibrationBtn");
  session.Stop();
  session.Start();
  json view = session.Run("frames 1\ndump").at(0)["Screens"]["OptionUI"];
  EXPECT_EQ(view["Sound"], "off");
  EXPECT_EQ(view["Vibration"], "off");
  EXPECT_FALSE(view["open"]);  // the panel is never remembered open
  EXPECT_TRUE(session.Game().BGM->Mute());
  // The second press is saved too: the run after that has sound again.
  session.Run("tap Hud/OptionBtn\ntap OptionUI/SoundBtn");
  session.Stop();
  session.Start();
  view = session.Run("frames 1\ndump").at(0)["Screens"]["OptionUI"];
  EXPECT_EQ(view["Sound"], "on");
  EXPECT_FALSE(session.Game().BGM->Mute());

  // Carving for a second on a phone: pulses only while vibration is on.
  engine::SetPlatformForTest(engine::Platform::Android);
  // Vibration is still muted from the first run, so the muted pass comes first and needs no tap.
  for (bool muted : {true, false}) {
    SCOPED_TRACE(muted);
    // The last tap closes the panel again, so the press that follows lands on the play screen.
    if (!muted) session.Run("tap Hud/OptionBtn\ntap OptionUI/VibrationBtn\ntap Hud/OptionBtn");
    ASSERT_EQ(session.Game().Data.VibMuteFlag, muted);
    // The counter runs on between passes, so it is cleared for each one.
    engine::DesktopHaptics().pulses = 0;
    session.Run("press\nseconds 1\nrelease\nframes 1");
    EXPECT_EQ(engine::DesktopHaptics().pulses > 0, !muted);
  }
  // The platform setting is global and would otherwise carry over into later tests.
  engine::SetPlatformForTest(engine::Platform::Desktop);
}

TEST_F(MenuScreens, StagePagesScrollWithAFingerAndAShortWiggleStillPicksTheStage) {
  Record().StageClearDatas.assign(13, true);  // stages up to index 13 (page 1's middle) are open
  ASSERT_TRUE(Tap("Hud/StageBtn"));
  // The middle cell of the shown page sits at the view's centre.
  const std::string press = "press 540 1045\n";
  struct Case {
    const char* what;
    std::string moves;  // between press and release
    int page;
  };
  // Five steps of 100 and then twelve frames at rest, so that the release counts as slow and the
  // distance alone decides the page. The quick cases let go one frame after a single 150 drag,
  // where speed decides.
  const std::string slow_far = "drag -100 0\nframes 1\ndrag -100 0\nframes 1\ndrag -100 0\nframes 1\n"
                               "drag -100 0\nframes 1\ndrag -100 0\nframes 1\nframes 12\n";
  const Case cases[] = {
      {"slow, a third of a page: back", "drag -100 0\nframes 1\ndrag -100 0\nframes 1\ndrag -100 0\nframes 12\n", 0},
      {"slow, over half a page: next", slow_far, 1},
      {"quick flick back", "drag 150 0\nframes 1\n", 0},
      {"quick flick on", "drag -150 0\nframes 1\n", 1},
  };
  // The order matters: each gesture starts on the page the one before ended on, 0, then 1, then 0,
  // then 1, and the press after the loop relies on ending on page 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run(press + c.moves + "release\nframes 20");
    json view = StagesView();
    EXPECT_EQ(view["page"], c.page);
    EXPECT_EQ(view["dot"], c.page);
    EXPECT_TRUE(IsShown("SelectPopup"));  // a scroll picks no stage
  }
  // On page 1 now; a press that wiggles a little picks the middle cell there.
  Run(press + "drag 6 -5\nframes 1\nrelease\nframes 1");
  EXPECT_FALSE(IsShown("SelectPopup"));
  // Nine cells fill a page, so page 1 starts at index 9 and its middle cell is four further on, at
  // 13.
  EXPECT_EQ(Game().Index, 9 + 4);
}

TEST_F(MenuScreens, StageSelectionPagesOverEveryStageToTheLast) {
  // Division rounded up: 100 stages give 108 / 9 = 12 pages, the last holding a single stage.
  const int stages = (int)Game().DalgonaPrefabs.size(), pages = (stages + 8) / 9;
  ASSERT_GE(stages, 100);
  Record().StageClearDatas.assign(stages, true);
  ASSERT_TRUE(Tap("Hud/StageBtn"));
  EXPECT_EQ(StagesView()["cells"].size(), (size_t)stages);
  // A quick flick a page; past the last page the view stays there.
  for (int flick = 1; flick <= pages; ++flick) {
    Run("press 540 1045\ndrag -150 0\nframes 1\nrelease\nframes 20");
    const int want = std::min(flick, pages - 1);
    EXPECT_EQ(StagesView()["page"], want) << "after flick " << flick;
    EXPECT_EQ(StagesView()["dot"], want) << "after flick " << flick;
  }
  // The tap works because the flicks have brought the last page into view.
  ASSERT_TRUE(Tap("SelectPopup/Boxes/" + std::to_string(stages - 1)));
  EXPECT_FALSE(IsShown("SelectPopup"));
  EXPECT_EQ(Game().Index, stages - 1);
  EXPECT_EQ(Game().StageText->text, "LEVEL\n" + std::to_string(stages));
}
