// A reward action belongs to its advert, seen from the player's side.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/game_session.h"

namespace {

nlohmann::json LastDump(const std::vector<nlohmann::json>& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->contains("frame")) return *it;
  return {};
}

// On the fail screen the skip advert is closed early: nothing is paid. Two
// clears later the second service's interstitial plays to the end; the
// skip must not happen then, for a stage the player was given since.
TEST(AbandonedReward, NeverRunsWhenALaterInterstitialEnds) {
  GameSession s("abandoned-reward");
  s.Start();
  auto fail = s.Run(
      "frames 1\nstage 0\nautoplay stray\nseconds 5\n"
      "ads skip\ntap FailPopup/AdPopup\nseconds 2\ndump\n");
  auto after_skip = LastDump(fail);
  ASSERT_EQ(after_skip["Result"], "fail");
  EXPECT_EQ(after_skip["Index"], 0);
  const int paid = after_skip["Rewarded"].get<int>();  // counted for the whole process

  auto clears = s.Run(
      "tap FailPopup/RetryObj\nframes 5\n"
      "autoplay\nseconds 5\ntap ClearPopup/NextObj\nframes 5\n"
      "autoplay\nseconds 5\nads primary-none\ntap ClearPopup/NextObj\nframes 2\ndump\n");
  auto given = LastDump(clears);
  ASSERT_EQ(given["Index"], 2) << given;
  ASSERT_TRUE(given["Advert"].is_object()) << given;
  EXPECT_EQ(given["Advert"]["kind"], "interstitial");
  EXPECT_EQ(given["Advert"]["service"], "second");

  auto watched = LastDump(s.Run("seconds 8\ndump\n"));
  EXPECT_TRUE(watched["Advert"].is_null()) << "the interstitial did not end";
  EXPECT_EQ(watched["Index"], 2) << "the player was moved past the stage they were given";
  EXPECT_EQ(watched["Rewarded"].get<int>(), paid) << "a reward action ran";
}

// The same skip watched to the end pays at once: the player moves on.
TEST(AbandonedReward, AWatchedSkipStillMovesOn) {
  GameSession s("watched-skip");
  s.Start();
  auto before = LastDump(s.Run("frames 1\nstage 0\nautoplay stray\nseconds 5\ndump\n"));
  auto d = LastDump(s.Run("tap FailPopup/AdPopup\nseconds 8\ndump\n"));
  EXPECT_EQ(d["Rewarded"].get<int>(), before["Rewarded"].get<int>() + 1);  // counted for the whole process
  EXPECT_EQ(d["Index"], 1);
}

}  // namespace
