// The mediator's rules, over ad services the test drives by hand.
#include <gtest/gtest.h>

#include "ads/ad_settings.h"
#include "fakes.h"

using fakes::MediatorFixture;
using ads::ShowResult;

namespace {
// The placement names the mediator hands to the second service. Second matches them exactly, in
// ready as well as in Finish.
constexpr const char* kRewardedPlacement = "Rewarded_Android";
constexpr const char* kInterstitialPlacement = "Interstitial_Android";
}  // namespace

// The settings are written before Begin(), because the requests that use them go out in that first
// frame.
TEST_F(MediatorFixture, SceneStartInitialisesBothServicesAndRequestsEveryAdvert) {
  ads::kSecondGameIdAndroid.Set("android-42");
  ads::kSecondGameIdIos.Set("ios-43");
  ads::kRewardedUnit.Set("unit/rewarded");
  ads::kInterstitialUnit.Set("unit/interstitial");
  Begin();
  EXPECT_EQ(second->listeners.size(), 1u);
  EXPECT_EQ(second->game_id, "android-42");  // the Android one, on every platform
  EXPECT_EQ(primary->inits, 1);
  // ASSERT stops the test here if the list is empty, before the next line indexes it; the same
  // holds for the two lists below.
  ASSERT_EQ(primary->banners.size(), 1u);
  EXPECT_EQ(primary->banners[0]->loads, 1);
  ASSERT_EQ(primary->rewarded.size(), 1u);
  EXPECT_EQ(primary->rewarded[0]->unit, "unit/rewarded");
  EXPECT_EQ(primary->rewarded[0]->loads, 1);
  ASSERT_EQ(primary->interstitials.size(), 1u);
  EXPECT_EQ(primary->interstitials[0]->unit, "unit/interstitial");
  EXPECT_EQ(primary->interstitials[0]->loads, 1);
  EXPECT_EQ(AdmobManager::Get_RewardAds_UnitIDByType(), "unit/rewarded");
  EXPECT_EQ(AdmobManager::Get_InterstitialAds_UnitIDByType(), "unit/interstitial");
}

// m was created in SetUp, before the second copy, so it is the registered one. Once it is
// destroyed and a frame has run, Instance() gives the remaining copy.
TEST_F(MediatorFixture, FirstCopyIsRegisteredAndAGoneOneIsReplacedByTheFirstFound) {
  AdmobManager& later = tree.CreateNode("Later").Add<AdmobManager>();
  EXPECT_EQ(AdmobManager::Instance(), m);
  tree.Destroy(&m->node());
  Begin();
  EXPECT_EQ(AdmobManager::Instance(), &later);
  // Nothing registered at all: the first one in the scene.
  AdmobManager::ResetForTest();
  EXPECT_EQ(AdmobManager::Instance(), &later);
}

// A reward takes two steps: the advert's event only raises RewardAct, and the next frame runs the
// stored action and lowers the flag again. The test checks both sides of that frame.
TEST_F(MediatorFixture, RewardActionRunsOnceInTheFrameAfterTheRewardEvent) {
  Begin();
  auto ad = primary->rewarded.back();
  ad->loaded = true;
  int runs = 0;
  EXPECT_TRUE(AdmobManager::ShowRewardAds([&] { ++runs; }));
  EXPECT_EQ(ad->shows, 1);
  ad->on_user_earned_reward({"gem", 1});
  EXPECT_EQ(runs, 0) << "ran inside the service's event";
  EXPECT_TRUE(AdmobManager::RewardAct);
  Frame();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(AdmobManager::RewardAct);
  // The action is used up: another reward event runs nothing.
  ad->on_user_earned_reward({"gem", 1});
  // Two frames, so that an action wrongly queued by the second event would have time to run and be
  // counted.
  Frame();
  Frame();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(AdmobManager::RewardActionsRun(), 1);
}

// How the second service reports the end of its advert, and how often the reward action should
// have run by then.
struct FallbackCase {
  ShowResult result;
  int runs;
};
void PrintTo(const FallbackCase& c, std::ostream* os) {
  *os << (c.result == ShowResult::Finished ? "finished" : c.result == ShowResult::Skipped ? "skipped" : "failed");
}
class RewardedFallback : public MediatorFixture, public ::testing::WithParamInterface<FallbackCase> {};

// The primary advert is left unloaded, so the show falls through to the second service. Its result
// arrives through Finish, and even a finished advert pays only in a later frame, hence the check
// for 0 before the frames run.
TEST_P(RewardedFallback, SecondServicePaysOnlyWhenWatchedToTheEnd) {
  Begin();
  second->ready = {kRewardedPlacement};
  int runs = 0;
  EXPECT_TRUE(AdmobManager::ShowRewardAds([&] { ++runs; }));
  // The primary advert had not loaded: a fresh one is asked for.
  ASSERT_EQ(primary->rewarded.size(), 2u);
  // Index 0 is the advert requested at start, index 1 the one the failed primary show asked for.
  EXPECT_EQ(primary->rewarded[1]->loads, 1);
  EXPECT_EQ(second->shows, std::vector<std::string>{kRewardedPlacement});
  second->Finish(kRewardedPlacement, GetParam().result);
  EXPECT_EQ(runs, 0);
  Frame();
  Frame();
  EXPECT_EQ(runs, GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(Results, RewardedFallback,
                         ::testing::Values(FallbackCase{ShowResult::Finished, 1}, FallbackCase{ShowResult::Skipped, 0},
                                           FallbackCase{ShowResult::Failed, 0}),
                         [](const auto& p) { return ::testing::PrintToString(p.param); });

// The parameter says whether the rewarded advert is closed before the interstitial starts.
class InterstitialOfTheSecondService : public MediatorFixture, public ::testing::WithParamInterface<bool> {};

// An interstitial watched to the end pays no reward action: neither one
// whose advert was closed early nor one whose advert still shows.
TEST_P(InterstitialOfTheSecondService, WatchedToTheEndNeverRunsARewardAction) {
  const bool closed_early = GetParam();
  Begin();
  int runs = 0;
  // Held by its own pointer, because closing the advert makes the mediator request another and
  // back() would then be that one.
  auto ad = primary->rewarded.back();
  ad->loaded = true;
  ASSERT_TRUE(AdmobManager::ShowRewardAds([&] { ++runs; }));
  // Closing without a reward gives up the action. Otherwise it stays pending while the
  // interstitial runs, which is where a mix-up between the two adverts would show.
  if (closed_early) ad->on_closed();
  Frame();
  second->ready = {kInterstitialPlacement};
  EXPECT_TRUE(AdmobManager::ShowInterstitial());
  EXPECT_EQ(second->shows, std::vector<std::string>{kInterstitialPlacement});
  // Finished is the result that pays for the rewarded placement, so here only the placement name
  // tells the mediator not to pay.
  second->Finish(kInterstitialPlacement, ShowResult::Finished);
  Frame();
  Frame();
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(AdmobManager::RewardAct);
  // The rewarded advert still open pays its own action when it ends watched.
  ad->on_user_earned_reward({"gem", 1});
  ad->on_closed();
  Frame();
  // After an early close the late reward finds no action and pays nothing; an advert still open
  // pays its own action once.
  EXPECT_EQ(runs, closed_early ? 0 : 1);
  EXPECT_EQ(AdmobManager::RewardActionsRun(), closed_early ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(RewardedAdvert, InterstitialOfTheSecondService, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "ClosedEarly" : "StillShowing"); });

// With no service ready, ShowRewardAds returns false and must forget the action it was given. The
// advert from the start plus one for each of the two failed shows makes 3.
TEST_F(MediatorFixture, NothingReadyShowsNothingAndDropsTheAction) {
  Begin();
  int first = 0, later = 0;
  EXPECT_FALSE(AdmobManager::ShowRewardAds([&] { ++first; }));
  Frame();
  EXPECT_FALSE(AdmobManager::ShowRewardAds([&] { ++later; }));
  EXPECT_TRUE(second->shows.empty());
  for (auto& ad : primary->rewarded) EXPECT_EQ(ad->shows, 0);
  EXPECT_EQ(primary->rewarded.size(), 3u) << "each failed show asks for a fresh primary advert";
  Frame();
  // A reward from an advert that was never shown for them pays neither.
  primary->rewarded.back()->on_user_earned_reward({"gem", 1});
  // Rewards now come from both services, so an action kept for either of them would run in the
  // next frame.
  second->Finish(kRewardedPlacement, ShowResult::Finished);
  Frame();
  EXPECT_EQ(first + later, 0);
  EXPECT_EQ(AdmobManager::RewardActionsRun(), 0);
}

// How the advert a reward action was given to ends, and whether it runs.
struct EndCase {
  // name becomes the test's name. The flags choose which events the first advert raises, and runs
  // is how often its action should run.
  const char* name;
  bool earned, failed_to_show, closed;
  int runs;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
class RewardedAdvertEnds : public MediatorFixture, public ::testing::WithParamInterface<EndCase> {};

// First the advert ends as the case says, then a second show goes through the other service. A
// late reward from the first advert must neither revive its own action nor pay the second one.
TEST_P(RewardedAdvertEnds, OnlyItsOwnRewardRunsTheActionAndAnAbandonedOneNeverRunsLater) {
  const EndCase& c = GetParam();
  Begin();
  // Kept apart from the list, since the mediator may replace this advert while the test still
  // needs to raise events on it.
  auto first_ad = primary->rewarded.back();
  first_ad->loaded = true;
  int first = 0;
  ASSERT_TRUE(AdmobManager::ShowRewardAds([&] { ++first; }));
  first_ad->loaded = false;  // an advert object shows once
  // The events come in this fixed order: failure, reward, close. A case turns on only those it
  // needs.
  if (c.failed_to_show) first_ad->on_failed_to_show({1, "not ready"});
  if (c.earned) first_ad->on_user_earned_reward({"gem", 1});
  if (c.closed) first_ad->on_closed();
  Frame();
  Frame();
  EXPECT_EQ(first, c.runs);

  // A later show through the second service, and late events of the first
  // advert: each reward pays only its own show's action.
  int second_runs = 0;
  second->ready = {kRewardedPlacement};
  ASSERT_TRUE(AdmobManager::ShowRewardAds([&] { ++second_runs; }));
  // In the cases that already paid this is a second reward from the same advert, so the count must
  // stay at 1; in the others it must stay at 0.
  first_ad->on_user_earned_reward({"gem", 1});
  Frame();
  EXPECT_EQ(first, c.runs) << "the first action ran late";
  EXPECT_EQ(second_runs, 0) << "paid by another advert's reward";
  second->Finish(kRewardedPlacement, ShowResult::Finished);
  Frame();
  EXPECT_EQ(second_runs, 1);
  EXPECT_EQ(first, c.runs);
}

// Closing after a reward must not cancel the action that was earned, while closing or failing
// without one leaves nothing to run.
INSTANTIATE_TEST_SUITE_P(
    Cases, RewardedAdvertEnds,
    ::testing::Values(EndCase{"EarnedThenClosed", true, false, true, 1},
                      EndCase{"EarnedStillOpen", true, false, false, 1},
                      EndCase{"ClosedWithoutReward", false, false, true, 0},
                      EndCase{"FailedToShow", false, true, false, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// What is ready before the call, and the result and counts expected after it.
struct InterstitialCase {
  const char* name;
  bool primary_loaded;
  bool second_ready;
  bool shown;
  size_t primary_adverts_after;  // the first is requested at start
  int primary_shows;
  size_t second_shows;
};
void PrintTo(const InterstitialCase& c, std::ostream* os) { *os << c.name; }
class ShowInterstitialCases : public MediatorFixture, public ::testing::WithParamInterface<InterstitialCase> {};

// front() is the advert from the start, the only primary one that could have been shown. back() is
// the fresh request after a fallback, or that same advert when it was shown; either way it was
// loaded once.
TEST_P(ShowInterstitialCases, ShowsPrimaryElseRequestsAFreshOneAndFallsBack) {
  const InterstitialCase& c = GetParam();
  Begin();
  primary->interstitials.back()->loaded = c.primary_loaded;
  // The second service is ready in the PrimaryLoaded case too, so its 0 shows prove that the
  // primary one is preferred.
  if (c.second_ready) second->ready = {kInterstitialPlacement};
  EXPECT_EQ(AdmobManager::ShowInterstitial(), c.shown);
  ASSERT_EQ(primary->interstitials.size(), c.primary_adverts_after);
  EXPECT_EQ(primary->interstitials.front()->shows, c.primary_shows);
  EXPECT_EQ(primary->interstitials.back()->loads, 1);
  EXPECT_EQ(second->shows.size(), c.second_shows);
  EXPECT_EQ(AdmobManager::InterstitialsShown(), c.shown ? 1 : 0);
}

// A primary advert that is not loaded is requested again even when the second service steps in,
// hence 2 adverts in the last two cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShowInterstitialCases,
    ::testing::Values(InterstitialCase{"PrimaryLoaded", true, true, true, 1, 1, 0},
                      InterstitialCase{"PrimaryNotLoadedSecondReady", false, true, true, 2, 0, 1},
                      InterstitialCase{"NothingReady", false, false, false, 2, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// The close events are raised without a show or a frame in between, so the replacements must be
// requested inside the event itself.
TEST_F(MediatorFixture, AClosedPrimaryAdvertIsReplacedAtOnce) {
  Begin();
  primary->rewarded.back()->on_closed();
  primary->interstitials.back()->on_closed();
  ASSERT_EQ(primary->rewarded.size(), 2u);
  ASSERT_EQ(primary->interstitials.size(), 2u);
  EXPECT_EQ(primary->rewarded.back()->loads, 1);
  EXPECT_EQ(primary->interstitials.back()->loads, 1);
  // Loads that fail are not retried by themselves.
  primary->rewarded.back()->on_failed_to_load({3, "no fill"});
  primary->interstitials.back()->on_failed_to_load({3, "no fill"});
  // Gives a retry put off to the next frame the chance to appear in the counts.
  Frame();
  EXPECT_EQ(primary->rewarded.size(), 2u);
  EXPECT_EQ(primary->interstitials.size(), 2u);
}
