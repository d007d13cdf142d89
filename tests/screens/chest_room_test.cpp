// The chest room: three boxes per set of keys, an advert for each further
// set, the prize in the ninth box opened, granted on leaving.
#include <regex>

#include "tests/screens/screens_fixture.h"

using nlohmann::json;

namespace {
// Plays visits to the chest room through taps and scripted frames, and reads the outcome from the
// dump, the record and the views. A visit starts from a clear screen left with three keys; opening
// boxes uses up the keys, and an advert's reward brings three more. Gems are paid as boxes open,
// while the prize timer is granted only on the way out. The helpers follow that order: Enter,
// OpenBoxes, WatchAdvert, OpenBoxes again, then a tap on the way out.
class ChestRoom : public ScreensFixture {
 protected:
  // Leaves a clear screen holding three keys, which opens the room.
  void Enter() {
    Record().GiftCount = 1;  // no gift needle over the room
    Record().Key = 3;
    Screen<ClearPopup>().Open(3);
    // A negative result means the button never appeared. A failed ASSERT in a helper leaves only
    // the helper, so the calling test still runs on.
    ASSERT_GE(FramesUntilShown("ClearPopup/NextObj"), 0);
    ASSERT_TRUE(Tap("ClearPopup/NextObj"));
    ASSERT_TRUE(IsShown("CHESTROOMPopup"));
  }
  // A snapshot: after a tap it has to be read again, since a stored copy does not follow the room.
  json Room() { return Dump()["Screens"]["CHESTROOMPopup"]; }
  // Checks that the tap landed, not that the box opened: a tap with no keys left passes here too,
  // and the count tells the difference.
  void OpenBoxes(std::initializer_list<int> boxes) {
    for (int b : boxes) ASSERT_TRUE(Tap("CHESTROOMPopup/Boxes/" + std::to_string(b))) << "box " << b;
  }
  void WatchAdvert() {
    ASSERT_GE(FramesUntilShown("CHESTROOMPopup/AdBtn"), 0);
    ASSERT_TRUE(Tap("CHESTROOMPopup/AdBtn"));
    // The tap only starts the advert. The script then reports the reward as earned, and one frame
    // lets the room act on it.
    Run("reward\nframes 1");
  }
  // Gems of the opened gem boxes, each checked to lie in 50..149.
  int GemsFound(const json& boxes) {
    int sum = 0;
    static const std::regex gem("gem (\\d+)");
    for (auto& b : boxes) {
      std::smatch m;
      std::string s = b;
      // The whole text must match, so "closed" and "prize" are passed over and add nothing.
      if (!std::regex_match(s, m, gem)) continue;
      int v = std::stoi(m[1]);
      EXPECT_GE(v, 50);
      EXPECT_LE(v, 149);
      sum += v;
    }
    return sum;
  }
};
const json kAllOn = json::parse(R"(["on","on","on"])");
const json kHidden = json::parse(R"(["hidden","hidden","hidden"])");
}  // namespace

TEST_F(ChestRoom, FullVisitPaysEightGemBoxesAndGrantsThePrizeTimer) {
  Enter();
  // Read after Enter, because the clear screen on the way in has already paid its own gems.
  const int gems_before = Record().Gem;
  json room = Room();
  const int prize = room["TimerIndex"];
  EXPECT_GE(prize, 1);  // timer 0 is owned from the start
  EXPECT_EQ(room["Keys"], kAllOn);
  EXPECT_EQ(room["KeyText"], true);
  EXPECT_FALSE(IsShown("CHESTROOMPopup/AdBtn"));
  EXPECT_FALSE(IsShown("CHESTROOMPopup/NextBtn"));

  // Keys go out from the right: one opening leaves on, on, off. The third hides the row instead of
  // showing three dark keys.
  OpenBoxes({8});
  EXPECT_EQ(Room()["Keys"], json::parse(R"(["on","on","off"])"));
  OpenBoxes({0});
  EXPECT_EQ(Room()["Keys"], json::parse(R"(["on","off","off"])"));
  OpenBoxes({4});
  room = Room();
  EXPECT_EQ(room["Count"], 3);
  EXPECT_EQ(room["Keys"], kHidden);
  EXPECT_EQ(room["KeyText"], false);
  EXPECT_EQ(room["LoseText"], "LOSE IT");
  OpenBoxes({2});  // no keys left: nothing opens
  EXPECT_EQ(Room()["Count"], 3);
  EXPECT_EQ(Room()["Boxes"][2], "closed");

  WatchAdvert();
  room = Room();
  EXPECT_EQ(room["AdCount"], 1);
  EXPECT_EQ(room["Keys"], kAllOn);
  EXPECT_FALSE(IsShown("CHESTROOMPopup/AdBtn"));
  OpenBoxes({2, 6, 1});
  EXPECT_EQ(Room()["Count"], 6);
  EXPECT_EQ(Room()["LoseText"], "LOSE IT");
  WatchAdvert();
  OpenBoxes({7, 3});
  // Eight boxes are open and one key is left, so there is no way out yet.
  EXPECT_FALSE(IsShown("CHESTROOMPopup/NextBtn"));
  OpenBoxes({5});  // the ninth opening holds the prize
  room = Room();
  EXPECT_EQ(room["Boxes"][5], "prize");
  EXPECT_EQ(room["LoseText"], "NICE");
  EXPECT_TRUE(IsShown("CHESTROOMPopup/NextBtn"));  // at once
  EXPECT_FALSE(IsShown("CHESTROOMPopup/AdBtn"));
  CHESTROOMPopup& view = Screen<CHESTROOMPopup>();
  EXPECT_EQ(view.Boxes[5]->TImer->sprite.image, Game().TimerImages[prize].image);
  EXPECT_EQ(view.RewardImage->sprite.image, Game().TimerImages[prize].image);
  int opened_gems = 0;
  // rfind from position 0 is a prefix test, and its true counts as 1.
  for (auto& b : room["Boxes"]) opened_gems += b.get<std::string>().rfind("gem ", 0) == 0;
  EXPECT_EQ(opened_gems, 8);
  // The gems are in the record before the room is left, unlike the timer below.
  EXPECT_EQ(Record().Gem - gems_before, GemsFound(room["Boxes"]));
  EXPECT_FALSE(Record().HaveTimer[prize]);  // not before leaving

  ASSERT_TRUE(Tap("CHESTROOMPopup/NextBtn"));
  json d = Dump();
  EXPECT_FALSE(Has(d["Shown"], "CHESTROOMPopup"));
  EXPECT_EQ(d["Screens"]["NewItemPopup"]["Showing"], "timer " + std::to_string(prize));
  EXPECT_TRUE(Record().HaveTimer[prize]);
  EXPECT_TRUE(Record().RedTimer[prize]);
}

TEST_F(ChestRoom, RewardDuringTheRevealHidesBothButtonsAndTheWayOutComesBackWhenTheWaitEnds) {
  Enter();
  OpenBoxes({0, 1, 2});
  ASSERT_NEAR(FramesUntilShown("CHESTROOMPopup/AdBtn"), 30, 1);
  ASSERT_TRUE(Tap("CHESTROOMPopup/AdBtn"));
  Run("reward\nframes 1");
  EXPECT_FALSE(IsShown("CHESTROOMPopup/AdBtn"));
  EXPECT_FALSE(IsShown("CHESTROOMPopup/NextBtn"));
  // The button's appearance starts a wait of 90 frames; the tap and the reward use up about two,
  // which leaves 88.
  EXPECT_NEAR(FramesUntilShown("CHESTROOMPopup/NextBtn"), 88, 1);  // the rest of the 1.5 s
  EXPECT_FALSE(IsShown("CHESTROOMPopup/AdBtn"));
  // The reward's new keys work during the wait's aftermath too: a fourth box opens.
  OpenBoxes({3});
  EXPECT_EQ(Room()["Count"], 4);
}

TEST_F(ChestRoom, LeavingBeforeTheSecondAdvertKeepsTheGemsAndGrantsNoTimer) {
  for (int adverts : {0, 1}) {
    SCOPED_TRACE(adverts);
    Enter();
    // Taken anew in each pass, since the record carries over from the first visit to the second.
    const int gems_before = Record().Gem;
    OpenBoxes({0, 1, 2});
    if (adverts == 1) {
      WatchAdvert();
      OpenBoxes({3, 4, 5});
    }
    ASSERT_GE(FramesUntilShown("CHESTROOMPopup/NextBtn"), 0);
    const int found = GemsFound(Room()["Boxes"]);
    ASSERT_TRUE(Tap("CHESTROOMPopup/NextBtn"));
    EXPECT_FALSE(IsShown("CHESTROOMPopup"));
    EXPECT_FALSE(IsShown("NewItemPopup"));
    // The one entry is the timer owned from the start; neither pass may add another.
    EXPECT_EQ(Record().HaveTimer.size(), 1u);
    EXPECT_EQ(Record().Gem - gems_before, found);
  }
}

TEST_F(ChestRoom, EveryTimerOwnedShowsNothingButTheKeysAreSpent) {
  // With each timer owned there is no prize to offer. Enter can't be used here, because it insists
  // that the room appears.
  for (int i = 0; i < (int)Game().TimerImages.size(); ++i) Record().HaveTimer[i] = true;
  Record().GiftCount = 1;
  Record().Key = 3;
  Screen<ClearPopup>().Open(3);
  ASSERT_GE(FramesUntilShown("ClearPopup/NextObj"), 0);
  ASSERT_TRUE(Tap("ClearPopup/NextObj"));
  EXPECT_FALSE(IsShown("CHESTROOMPopup"));
  EXPECT_EQ(Record().Key, 0);
}

TEST_F(ChestRoom, TheLastUnownedTimerIsAlwaysThePrize) {
  // Timer 3 is the only one left to win, so the random choice must land on it whatever the seed.
  for (int i = 0; i < (int)Game().TimerImages.size(); ++i) Record().HaveTimer[i] = i != 3;
  for (int seed = 1; seed <= 6; ++seed) {
    engine::SeedRandom(seed);
    Screen<CHESTROOMPopup>().Open();
    EXPECT_EQ(Room()["TimerIndex"], 3);
  }
}

TEST_F(ChestRoom, ASecondVisitStartsWithThreeKeysClosedBoxesAndNoButtons) {
  Enter();
  OpenBoxes({0, 4, 8});
  ASSERT_GE(FramesUntilShown("CHESTROOMPopup/NextBtn"), 0);
  ASSERT_TRUE(Tap("CHESTROOMPopup/NextBtn"));
  Enter();
  json room = Room();
  EXPECT_EQ(room["Count"], 0);
  EXPECT_EQ(room["AdCount"], 0);
  EXPECT_EQ(room["Keys"], kAllOn);
  EXPECT_EQ(room["KeyText"], true);
  EXPECT_EQ(room["Boxes"], json(std::vector<std::string>(9, "closed")));
  EXPECT_FALSE(IsShown("CHESTROOMPopup/AdBtn"));
  EXPECT_FALSE(IsShown("CHESTROOMPopup/NextBtn"));
  // Box 0 was opened in the first visit; opening it again shows that it was really reset and not
  // just drawn closed.
  OpenBoxes({0});
  EXPECT_TRUE(Room()["Boxes"][0].get<std::string>().rfind("gem ", 0) == 0);
}

TEST_F(ChestRoom, AnOpenedBoxThrowsItsLidAndPopsThenSettles) {
  Enter();
  auto& room = Screen<CHESTROOMPopup>();
  CHESTROOMBox& box = *room.Boxes[4].get();
  engine::Node& lid = box.Lid->node();
  EXPECT_FALSE(lid.ActiveSelf()) << "no loose lid on a closed box";
  OpenBoxes({4});
  // Both start from the resting values, so they change only if the box grows or the lid rises.
  float biggest = 1, highest = 0;
  bool lid_seen = false;
  // Sampled frame by frame, because the pop and the lid's flight are over by the end and a single
  // late look would miss both.
  for (int f = 0; f < 30; ++f) {
    Run("frames 1");
    biggest = std::max(biggest, box.node().local_scale.x);
    if (lid.ActiveSelf()) {
      lid_seen = true;
      highest = std::max(highest, lid.Get<engine::UiRect>()->anchored_position.y);
    }
  }
  EXPECT_GT(biggest, 1.08f) << "the box pops";
  EXPECT_TRUE(lid_seen);
  EXPECT_GT(highest, 50) << "the lid flies up";
  EXPECT_FLOAT_EQ(box.node().local_scale.x, 1) << "and settles";
  EXPECT_FALSE(lid.ActiveSelf());
  EXPECT_TRUE(box.IsOpen());
}
