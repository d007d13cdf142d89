// The desktop stand-ins end to end: the mediator over them, driven the way
// headless scripts drive the game.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "ads/ad_settings.h"
#include "ads/ads.h"
#include "engine/driver.h"
#include "engine/log.h"
#include "engine/scene_tree.h"
#include "engine/settings.h"

using namespace engine;

namespace {
// Counts the frames in which the game's per-frame steps ran.
class Probe : public ComponentOf<Probe> {
 public:
  // Stands still while the tree is paused, so comparing two readings shows whether the game ran in
  // between.
  int updates = 0;
  void Update() override { ++updates; }
};

// Clears what outlives a Game: the ad services, the mediator's statics, settings, the screen,
// driver commands and the log. The commands added by Game capture its address, so they must not
// stay registered for the next test.
void ResetAll() {
  ads::SetAdServices(nullptr, nullptr);
  AdmobManager::ResetForTest();
  ResetAllSettings();
  Screen() = {};
  Driver::ClearExtensions();
  TakeLogLines();
}

// One scene with the stand-ins, the mediator and a probe, and a driver.
struct Game {
  // tree and out come before driver because the driver is built from both and members are
  // initialised in this order.
  SceneTree tree;
  std::ostringstream out;
  Driver driver{tree, out};
  AdmobManager* m = nullptr;
  Probe* probe = nullptr;
  UiRect* lifted = nullptr;
  int paid = 0;

  Game() {
    ads::RegisterAdDriverCommands();
    // Stands in for the screens that ask for adverts.
    Driver::AddCommand("show-reward", nullptr, [this](Driver& d, const std::vector<std::string>&) {
      // The result of the show is printed as JSON, so a script's output tells whether an advert
      // was accepted; the reward itself is counted later in paid.
      d.Print({{"show-reward", AdmobManager::ShowRewardAds([this] { ++paid; })}});
    });
    Driver::AddCommand("show-interstitial", nullptr, [](Driver& d, const std::vector<std::string>&) {
      d.Print({{"show-interstitial", AdmobManager::ShowInterstitial()}});
    });
    m = &ads::CreateAdServices(tree);
    Node& canvas = tree.CreateNode("Canvas");
    canvas.Add<Canvas>();
    canvas.Add<UiRect>();
    lifted = &tree.CreateNode("BottomBar", &canvas).Add<UiRect>();
    lifted->Fill();
    m->rects = {lifted};
    probe = &tree.CreateNode("Probe").Add<Probe>();
  }
  // Runs one script and returns only what that script printed, since out is emptied first. Game
  // state carries over from call to call, so a test can go on step by step.
  std::string Run(const std::string& script) {
    out.str("");
    std::istringstream in(script);
    EXPECT_EQ(driver.Run(in, true), 0) << out.str();
    return out.str();
  }
  nlohmann::json Dump() { return driver.Dump(); }
  ads::DesktopAds& ads() { return *ads::CurrentDesktopAds(); }
};

struct StandIns : ::testing::Test {
  void SetUp() override {
    ResetAll();
    game = std::make_unique<Game>();
  }
  void TearDown() override {
    // The game goes first, so its tree and mediator are destroyed before the state they use is
    // reset.
    game.reset();
    ResetAll();
  }
  std::unique_ptr<Game> game;
};

// The expected outcome of one mode. history lists the cards shown, as service, kind and, for the
// second service, the placement; banner says whether the banner appears.
struct ModeCase {
  const char* mode;
  bool shown;
  int paid;
  std::vector<std::string> history;
  bool banner;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.mode; }
class StandInModes : public StandIns, public ::testing::WithParamInterface<ModeCase> {};
}  // namespace

TEST_P(StandInModes, ModeDecidesWhatShowsAndWhatPays) {
  const ModeCase& c = GetParam();
  Game& g = *game;
  // The 30 frames leave time for adverts to load; a later test measures 6 frames for one.
  g.Run(std::string("ads ") + c.mode + "\nframes 30\n");
  EXPECT_EQ(AdmobManager::ShowRewardAds([&] { ++g.paid; }), c.shown);
  // Long enough for the card to finish: the next test finds it still up after four seconds and
  // gone after about five.
  g.Run("seconds 6\n");
  EXPECT_EQ(g.paid, c.paid);
  EXPECT_FALSE(g.tree.paused);
  EXPECT_EQ(g.ads().cards->History(), c.history);
  nlohmann::json d = g.Dump();
  EXPECT_EQ(d["Rewarded"], c.paid);
  EXPECT_EQ(d["Banner"]["shown"], c.banner);
  // Lifted whether or not the banner ever shows.
  EXPECT_EQ(d["Banner"]["offset"], 150.0);
  EXPECT_EQ(d["Banner"]["height_dp"], 50);
  EXPECT_EQ(g.lifted->OffsetMin().y, 150);
}

// "skip" shows the card but pays nothing, and "primary-none" pays through the second service while
// the banner stays away, as that belongs to the primary one.
INSTANTIATE_TEST_SUITE_P(
    Modes, StandInModes,
    ::testing::Values(ModeCase{"ready", true, 1, {"primary rewarded"}, true},
                      ModeCase{"skip", true, 0, {"primary rewarded"}, true},
                      ModeCase{"none", false, 0, {}, false},
                      ModeCase{"primary-none", true, 1, {"second rewarded Rewarded_Android"}, false}),
    [](const auto& p) {
      std::string n = p.param.mode;
      // gtest allows no '-' in a test name, so "primary-none" becomes "primarynone".
      std::erase(n, '-');
      return n;
    });

TEST_F(StandIns, TheGameIsPausedWhileTheCardShows) {
  Game& g = *game;
  g.Run("frames 30\nshow-reward\nframes 1\n");
  ASSERT_TRUE(g.tree.paused);
  // Read once the pause is in force, so any later growth would mean game steps ran behind the
  // card.
  const int frozen = g.probe->updates;
  nlohmann::json d = g.Dump();
  EXPECT_EQ(d["Advert"]["kind"], "rewarded");
  EXPECT_EQ(d["Advert"]["service"], "primary");
  g.Run("seconds 4\n");
  EXPECT_EQ(g.probe->updates, frozen);
  EXPECT_EQ(g.paid, 0);
  EXPECT_TRUE(g.Dump()["Advert"].is_object());
  // The last second completes the card, and the extra frame lets the reward run and the game move
  // again.
  g.Run("seconds 1\nframes 1\n");
  EXPECT_FALSE(g.tree.paused);
  EXPECT_GT(g.probe->updates, frozen);
  EXPECT_EQ(g.paid, 1);
  EXPECT_TRUE(g.Dump()["Advert"].is_null());
}

TEST_F(StandIns, TheCloseControlEndsTheCardEarlyWithoutTheReward) {
  Game& g = *game;
  g.Run("frames 30\nshow-reward\nframes 10\n");
  ASSERT_TRUE(g.tree.paused);
  // The middle of the close control, 115 units in from the right and top edges; y counts up from
  // the bottom.
  const int cx = kScreenWidth - 115, cy = kScreenHeight - 115;
  g.Run("press " + std::to_string(cx) + " " + std::to_string(cy) + "\nrelease\nframes 2\n");
  EXPECT_FALSE(g.tree.paused);
  // Waits past the time the card would have ended by itself, so a reward merely delayed by the
  // close would be noticed.
  g.Run("seconds 6\n");
  EXPECT_EQ(g.paid, 0);
  // A fresh advert is loaded for the next time, and that one pays.
  EXPECT_EQ(g.Run("show-reward\nseconds 6\n"), "{\"show-reward\":true}\n");
  EXPECT_EQ(g.paid, 1);
}

TEST_F(StandIns, InterstitialsAreCountedAndReplaced) {
  Game& g = *game;
  g.Run("frames 30\nshow-interstitial\nframes 1\n");
  EXPECT_TRUE(g.tree.paused);
  EXPECT_EQ(g.Dump()["Advert"]["kind"], "interstitial");
  // The first six seconds end the first card and load its replacement, without which the second
  // show would not be a primary one.
  g.Run("seconds 6\nshow-interstitial\nseconds 6\n");
  nlohmann::json d = g.Dump();
  EXPECT_EQ(d["Interstitials"], 2);
  EXPECT_EQ(d["Rewarded"], 0);
  EXPECT_EQ(g.ads().cards->History(), (std::vector<std::string>{"primary interstitial", "primary interstitial"}));
}

TEST_F(StandIns, TheBannerTakesOnlyPressesOnItselfAndOpensItsPage) {
  Game& g = *game;
  int game_presses = 0;
  // The area fills the whole canvas, the strip under the banner included. A press on the banner
  // would therefore reach it if the banner let presses through.
  Node& area = g.tree.CreateNode("PlayArea", g.lifted->node().Parent());
  area.Add<UiRect>().Fill();
  area.Add<PointerArea>().on_down = [&](const PointerEvent&) { ++game_presses; };
  g.Run("frames 30\n");
  ASSERT_TRUE(g.ads().primary->BannerShown());
  TakeLogLines();
  // y = 600 lies well above the banner and y = 40 below inside it, so only the first press may
  // raise game_presses.
  g.Run("press 540 600\nrelease\nframes 1\n");
  EXPECT_EQ(game_presses, 1);
  EXPECT_FALSE(g.tree.paused);
  g.Run("press 540 40\nrelease\nframes 2\n");
  EXPECT_EQ(game_presses, 1);
  EXPECT_TRUE(g.tree.paused);
  EXPECT_EQ(g.Dump()["Advert"]["kind"], "page");
  // Lets the page close by itself, which ends the pause and brings the closed event the log is
  // checked for.
  g.Run("seconds 6\n");
  EXPECT_FALSE(g.tree.paused);
  std::vector<std::string> log = g.Dump()["Log"];
  EXPECT_EQ(log, (std::vector<std::string>{"HandleAdOpened event received", "HandleAdClosed event received"}));

  g.m->hideBanner();
  g.Run("frames 1\n");
  nlohmann::json banner = g.Dump()["Banner"];
  EXPECT_EQ(banner["shown"], false);
  EXPECT_EQ(banner["offset"], 0.0);
}

TEST_F(StandIns, AdvertsTakeAFewFramesToLoadAndNoneInModeNone) {
  Game& g = *game;
  auto ad = g.ads().primary->CreateRewardedAd("unit");
  int loaded_events = 0;
  // Set before LoadAd, so the load event cannot be missed.
  ad->on_loaded = [&] { ++loaded_events; };
  ad->LoadAd({});
  g.Run("frames 5\n");
  EXPECT_FALSE(ad->IsLoaded());
  EXPECT_EQ(loaded_events, 0);
  // The sixth frame completes 6 / 60 = 0.1 s; after five the advert was still loading.
  g.Run("frames 1\n");  // 0.1 s
  EXPECT_TRUE(ad->IsLoaded());
  EXPECT_EQ(loaded_events, 1);
  // The mode applies at once, to adverts already loaded too.
  g.Run("ads none\n");
  EXPECT_FALSE(ad->IsLoaded());
  EXPECT_FALSE(g.ads().second->IsReady("Rewarded_Android"));
}

// Only parses the lines, so no mode is changed. A missing, unknown or extra word must each give
// the same usage text.
TEST_F(StandIns, TheAdsCommandTakesOneKnownMode) {
  struct Line {
    const char* text;
    bool ok;
  };
  for (Line l : {Line{"ads ready", true}, Line{"ads primary-none", true}, Line{"ads", false},
                 Line{"ads sometimes", false}, Line{"ads none now", false}}) {
    ScriptLine parsed;
    std::string error;
    EXPECT_EQ(Driver::ParseLine(l.text, 1, parsed, error), l.ok) << l.text;
    if (!l.ok) {
      EXPECT_EQ(error, "usage: ads ready|skip|none|primary-none") << l.text;
    }
  }
}

// Runs one script in two separate games and compares all the output, dumps included. Anything left
// over from the first game or taken from the real clock could make them differ.
TEST_F(StandIns, TheSameScriptGivesTheSameOutput) {
  const std::string script =
      "ads primary-none\nframes 20\nshow-reward\nframes 1\ndump\nseconds 5\ndump\n"
      "ads skip\nframes 20\nshow-interstitial\nframes 3\ndump\n";
  std::string first = game->Run(script);
  // The same order as in TearDown: the old game must be gone before the reset, and the reset done
  // before the new one registers its commands.
  game.reset();
  ResetAll();
  game = std::make_unique<Game>();
  std::string again = game->Run(script);
  EXPECT_EQ(first, again);
  // Two runs that both did nothing would match as well, so these checks make sure adverts were
  // really shown and counted.
  EXPECT_NE(first.find("\"Rewarded\":1"), std::string::npos) << first;
  EXPECT_NE(first.find("\"Interstitials\":1"), std::string::npos) << first;
}

TEST_F(StandIns, AnAdvertAskedForCoversControlsBeforeItsFirstFrame) {
  Game& g = *game;
  Node& b = g.tree.CreateNode("Button", g.lifted->node().Parent());
  b.Add<UiRect>().Place({0.5f, 0.5f}, {0, 0}, {200, 200});
  b.Add<UiImage>();
  b.Add<Button>().path = "Test/Button";
  g.Run("frames 30\n");
  // Shows that the button can be reached before the advert, so the refusal below can only come
  // from the advert.
  EXPECT_EQ(g.Run("controls\n"), "{\"controls\":[\"Test/Button\"]}\n");
  // Asked for inside a frame's work, the card opens at the next frame: a tap
  // made in between is already covered.
  EXPECT_TRUE(AdmobManager::ShowInterstitial());
  // No card is up yet, but the tap in the next script must already be refused: a request alone is
  // enough to cover the controls.
  EXPECT_FALSE(g.ads().cards->Shown().has_value());
  EXPECT_EQ(g.Run("tap Test/Button\n"), "{\"pressed\":false,\"tap\":\"Test/Button\",\"why\":\"covered by an advert\"}\n");
  g.Run("frames 1\n");
  EXPECT_TRUE(g.tree.paused);
  g.Run("seconds 6\n");
  // Once the card has ended the button is listed again, so the cover does not outlast the advert.
  EXPECT_EQ(g.Run("controls\n"), "{\"controls\":[\"Test/Button\"]}\n");
}
