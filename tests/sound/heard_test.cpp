// Every player action is heard, through the driver the way a player's input
// reaches the game, and nothing is heard while sound is switched off.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/sound_effects.h"
#include "tests/common/game_session.h"

using nlohmann::json;

namespace {
// Compares whole entries, so "tick" does not count "tick urgent".
int Count(const json& list, const std::string& what) { return (int)std::count(list.begin(), list.end(), what); }

// Each test runs with sound on and with sound muted. What the action does to the game is checked
// in both runs, so a count of 0 while muted cannot come from an action that never happened.
class Heard : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    session_.Start();
    session_.Game().Data.SoundMuteFlag = GetParam();
  }
  // Takes the last result of the script, which is the appended dump. The counts below rely on
  // Sounds holding only what started since the previous dump, so how a test splits its script into
  // dumps decides what each count covers.
  json Dump(const std::string& script) { return session_.Run(script + "\ndump").back(); }
  bool Muted() const { return GetParam(); }
  GameSession session_{"heard", Build::PlayScreens};
};
}  // namespace

TEST_P(Heard, CarvingScrapesWhileDownAndAPickUpChimes) {
  json start = Dump("stage 1\nframes 2");  // stage 1 has a key
  ASSERT_EQ(start["Items"].size(), 1u);
  const float kx = start["Items"][0]["x"], ky = start["Items"][0]["y"];
  const int keys = start["Record"]["Key"];
  char away[64];
  // Starts the cut 1.2 to the right of the key, so that the pick-up belongs to the later move and
  // not to the press.
  std::snprintf(away, sizeof away, "needle-to %.3f %.3f", kx + 1.2f, ky);

  json sinking = Dump(std::string("press\n") + away + "\nframes 5");
  EXPECT_EQ(Count(sinking["Sounds"], "scrape"), 0) << "no scrape before the needle reaches the candy";
  // Asked separately from Sounds, which shows a loop when it starts but not whether it is still
  // running.
  EXPECT_FALSE(engine::EffectLoopPlaying("scrape"));

  json cutting = Dump("frames 60");
  // The scrape is expected only with the needle fully down, so this must hold before the counts
  // mean anything.
  ASSERT_EQ(cutting["Needle"]["height"], 0.0);
  EXPECT_EQ(Count(cutting["Sounds"], "scrape"), Muted() ? 0 : 1) << "one loop, started once";
  EXPECT_EQ(engine::EffectLoopPlaying("scrape"), !Muted());

  char onto[64];
  std::snprintf(onto, sizeof onto, "needle-to %.3f %.3f", kx, ky);
  json picked = Dump(std::string(onto) + "\nframes 3");
  EXPECT_EQ(picked["Record"]["Key"], keys + 1);  // taken either way
  EXPECT_EQ(Count(picked["Sounds"], "pick"), Muted() ? 0 : 1);
  EXPECT_EQ(Count(picked["Sounds"], "scrape"), 0) << "the loop goes on; it is not started again";

  json lifted = Dump("release\nframes 2");
  EXPECT_FALSE(engine::EffectLoopPlaying("scrape")) << "the scrape stops when the needle lifts";
  json again = Dump("press\nframes 60\nrelease\nframes 1");
  EXPECT_EQ(Count(again["Sounds"], "scrape"), Muted() ? 0 : 1) << "a new cut scrapes again";
}

TEST_P(Heard, EveryButtonPressClicks) {
  json out = Dump("frames 2\ntap Hud/BonusBtn");
  EXPECT_EQ(Count(out["Shown"], "BonusPopup"), 1);  // pressed either way
  EXPECT_EQ(Count(out["Sounds"], "click"), Muted() ? 0 : 1);
}

TEST_P(Heard, AClearRingsOneRisingToneAStarAndChestBoxesPop) {
  session_.Game().Data.Key = 3;      // leaving the clear screen opens the chest room
  session_.Game().Data.GiftCount = 1;  // and no gift skin comes over it
  json clear = Dump("autoplay\nframes 2");
  ASSERT_EQ(clear["Result"], "clear 3");
  // Three stars make one sound named for their number, not three sounds.
  EXPECT_EQ(Count(clear["Sounds"], "stars 3"), Muted() ? 0 : 1);
  EXPECT_EQ(Count(clear["Sounds"], "clear"), Muted() ? 0 : 1);
  json room = Dump("seconds 3\ntap ClearPopup/NextObj\nframes 2");
  ASSERT_EQ(Count(room["Shown"], "CHESTROOMPopup"), 1) << room["Shown"];
  // Two different boxes are tapped, and each tap gives both a click and a pop, hence 2 of each.
  json boxes = Dump("tap CHESTROOMPopup/Boxes/0\ntap CHESTROOMPopup/Boxes/4");
  EXPECT_EQ(Count(boxes["Sounds"], "pop"), Muted() ? 0 : 2);
  EXPECT_EQ(Count(boxes["Sounds"], "click"), Muted() ? 0 : 2);
}

TEST_P(Heard, TheLastTenSecondsTickAndTheLastThreeTickUrgently) {
  // Stage 1: two minutes. The first press starts the countdown.
  json before = Dump("frames 2\npress\nframes 1\nrelease\nseconds 108.5");
  // About 11.5 s remain of the 120, shown as 0:11. The odd half second keeps every later dump away
  // from the moment the display changes: 10.5 shows 0:10, 4.5 shows 0:04 and 1.5 shows 0:01.
  ASSERT_EQ(before["Timer"], "0:11");
  EXPECT_EQ(Count(before["Sounds"], "tick"), 0);
  json ten = Dump("seconds 1");
  ASSERT_EQ(ten["Timer"], "0:10");
  EXPECT_EQ(Count(ten["Sounds"], "tick"), Muted() ? 0 : 1);
  json four = Dump("seconds 6");
  ASSERT_EQ(four["Timer"], "0:04");
  EXPECT_EQ(Count(four["Sounds"], "tick"), Muted() ? 0 : 6);  // 0:09 to 0:04
  EXPECT_EQ(Count(four["Sounds"], "tick urgent"), 0);
  json one = Dump("seconds 3");
  ASSERT_EQ(one["Timer"], "0:01");
  EXPECT_EQ(Count(one["Sounds"], "tick urgent"), Muted() ? 0 : 3);  // 0:03, 0:02, 0:01
  // The urgent tick replaces the ordinary one in the last three seconds; they do not sound
  // together.
  EXPECT_EQ(Count(one["Sounds"], "tick"), 0);
  // Runs past the 1.5 s left, so the time ends within this dump. Reaching zero is not itself
  // ticked.
  json out = Dump("seconds 3");
  EXPECT_EQ(out["Result"], "fail");
  EXPECT_EQ(Count(out["Sounds"], "tick") + Count(out["Sounds"], "tick urgent"), 0) << "none once time is up";
}

// The parameter is the mute flag, and the name generator turns false into On and true into Muted.
INSTANTIATE_TEST_SUITE_P(Sound, Heard, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Muted" : "On"; });
