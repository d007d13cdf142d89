// The life of a stage, played through the driver the way a player's input
// reaches the game.
#include "tests/game/game_fixture.h"

#include <algorithm>
#include <cmath>

#include "carving/destructible_layer.h"
#include "content/stages.h"

using nlohmann::json;

namespace {
int Count(const json& list, const std::string& what) {
  return (int)std::count(list.begin(), list.end(), what);
}
bool Has(const json& list, const std::string& what) { return Count(list, what) > 0; }
}  // namespace

TEST_F(GameFixture, FreshStartShowsTheFirstStageAndWaitsForTheFirstPress) {
  auto out = Run("frames 2\ndump\nseconds 3\ndump\npress\nframes 1\nrelease\nseconds 2\ndump");
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0]["Index"], 0);
  EXPECT_EQ(out[0]["StageText"], "LEVEL\n1");
  EXPECT_EQ(out[0]["Timer"], "2:00");
  EXPECT_EQ(out[0]["Line"], 100.0);
  EXPECT_EQ(out[0]["Damage"], 0.0);
  EXPECT_EQ(out[0]["Broken"], false);
  EXPECT_EQ(out[1]["GameTime"], 120.0);  // still until the first press
  EXPECT_EQ(out[1]["TouchFlag"], false);
  EXPECT_EQ(out[2]["TouchFlag"], true);
  EXPECT_NEAR(out[2]["GameTime"].get<double>(), 118.0, 0.05);  // runs on after release
  EXPECT_EQ(out[2]["Timer"], "1:57");
  json rec = out[0]["Record"];
  EXPECT_EQ(rec["HaveNeedle"], json::parse(R"([[0,true]])"));  // skin 0 of each kind granted
}

TEST_F(GameFixture, CountdownAtZeroLosesTheStage) {
  auto& fail = Tree().CreateNode("fail").Add<CountingFail>();
  Game().FailPopup = &fail;
  auto first = Run("frames 1\npress\nframes 1\nrelease\nframes 2\ndump");
  // The frame that brings the countdown to 0 loses the stage.
  int left = (int)std::ceil(first[0]["GameTime"].get<double>() * 60 - 1e-3);
  auto before = Run("frames " + std::to_string(left - 1) + "\ndump");
  EXPECT_EQ(before[0]["GameLife"], true);
  auto lost = Run("frames 1\ndump");
  EXPECT_EQ(lost[0]["GameLife"], false);
  EXPECT_EQ(lost[0]["Timer"], "0:00");
  EXPECT_EQ(lost[0]["TimerRed"], true);
  EXPECT_EQ(Count(lost[0]["Sounds"], "break"), 1);
  EXPECT_GT(lost[0]["Damage"].get<double>(), 1.0);  // the cracks cut the candy
  EXPECT_EQ(lost[0]["Needle"]["shown"], false);
  EXPECT_TRUE(Game().Plate->node().ActiveInHierarchy());  // the plate stays in view for a second
  auto waiting = Run("seconds 0.95\ndump");
  EXPECT_EQ(fail.opened, 0);
  EXPECT_TRUE(waiting[0]["Sounds"].empty());
  auto after = Run("seconds 0.1\ndump");
  EXPECT_EQ(fail.opened, 1);
  EXPECT_EQ(after[0]["Result"], "fail");
  EXPECT_EQ(after[0]["Broken"], true);
  EXPECT_FALSE(Game().Plate->node().ActiveInHierarchy());
}

TEST_F(GameFixture, FinishPressedTwiceGradesOnce) {
  auto& fail = Tree().CreateNode("fail").Add<CountingFail>();
  auto& clear = Tree().CreateNode("clear").Add<CountingClear>();
  Game().FailPopup = &fail;
  Game().ClearPopup = &clear;
  // From stage index 1 on the finish control shows at once; an uncut line fails.
  Run("stage 1\nframes 2\ntap GameSystem/ClearObj\ntap GameSystem/ClearObj\nseconds 1");
  EXPECT_EQ(fail.opened, 1);
  EXPECT_TRUE(clear.opened.empty());
  auto out = Run("dump");
  EXPECT_EQ(Count(out[0]["Sounds"], "break"), 0);  // a failed finish cracks nothing
}

TEST_F(GameFixture, FirstStageFinishNeedsTheLineCarvedAndTheShapeFree) {
  // A chord across the outer ring frees a piece but leaves the line.
  auto out = Run(
      "frames 2\npress\nneedle-to -2.6 -1.1\nframes 20\nneedle-to -1.25 -1.85\nframes 3\nneedle-to 0.1 -2.6\n"
      "frames 3\nrelease\nframes 2\ndump");
  EXPECT_GE(out[0]["OutFractures"].get<int>(), 2) << out[0].dump();
  EXPECT_EQ(out[0]["Line"], 100.0);
  EXPECT_FALSE(Has(out[0]["Shown"], "GameSystem/ClearObj"));
  // Carving the whole line frees the shape: now it may finish.
  Run("stage 0");
  out = Run("autoplay\nframes 10\ndump");
  EXPECT_EQ(out.back()["Result"], "clear 3");
}

TEST_F(GameFixture, FirstStageWithTheLineNearlyDoneButNotClosedCannotFinish) {
  // Everything but the last stretch of the loop: the shape is still joined.
  const auto& plan = content::Stages().stages[0];
  content::Outline path = content::CarvingPath(plan, 0.04f);
  std::string script = "frames 2\npress\n";
  char buf[64];
  std::snprintf(buf, sizeof buf, "needle-to %.4f %.4f\nframes 20\n", path[0].x, path[0].y);
  script += buf;
  for (size_t i = 1; i + 4 < path.size(); ++i) {
    std::snprintf(buf, sizeof buf, "needle-to %.4f %.4f\nframes 1\n", path[i].x, path[i].y);
    script += buf;
  }
  script += "release\nframes 3\ndump";
  auto out = Run(script);
  EXPECT_LE(out[0]["Line"].get<double>(), 15.0);
  EXPECT_LE(out[0]["OutFractures"].get<int>(), 1);
  EXPECT_FALSE(Has(out[0]["Shown"], "GameSystem/ClearObj"));
}

// Every stage, in a few runs of stages in a row that the tests play side by
// side (in a row, so each next stage is painted ahead as in the game).
class EveryStage : public GameFixture, public ::testing::WithParamInterface<int> {};
constexpr int kStageShares = 6;

TEST_P(EveryStage, AutoplayClearsItWithThreeStars) {
  const int stages = (int)Game().DalgonaPrefabs.size();
  ASSERT_GE(stages, 45);
  const int share = GetParam(), first = share * stages / kStageShares, end = (share + 1) * stages / kStageShares;
  for (int i = first; i < end; ++i) {
    auto out = Run("stage " + std::to_string(i) + "\nautoplay\nframes 60\ndump");
    ASSERT_FALSE(out.empty());
    const json& d = out.back();
    EXPECT_EQ(d["Result"], "clear 3") << "stage " << i << ": line " << d["Line"] << " damage " << d["Damage"];
    EXPECT_TRUE(d["Items"].empty()) << "stage " << i << " left items behind";
  }
  if (share != kStageShares - 1) return;
  auto out = Run("stage special\nautoplay\nframes 60\ndump");
  EXPECT_EQ(out.back()["Special"], true);
  EXPECT_EQ(out.back()["Result"], "clear 3");
  EXPECT_EQ(out.back()["StageText"], "LEVEL\nSPECIAL");
  EXPECT_GT(out.back()["GameTime"].get<double>(), 400);  // 414 s, little of it used
}
INSTANTIATE_TEST_SUITE_P(Share, EveryStage, ::testing::Range(0, kStageShares));

TEST_F(GameFixture, StrayingIntoTheShapeBreaksTheCandy) {
  auto out = Run("stage 2\nautoplay stray\nframes 2\ndump\nseconds 1.2\ndump");
  EXPECT_EQ(out[0]["Broken"], true);
  EXPECT_EQ(out[0]["GameLife"], false);
  EXPECT_EQ(Count(out[0]["Sounds"], "break"), 1);
  EXPECT_EQ(out[1]["Result"], "fail");
}

TEST_F(GameFixture, AStageLoadedWhileTheCrackShowsIsNotFailed) {
  // Stage selection may load another stage during the second the broken
  // candy stays in view; the new stage plays on.
  auto broke = Run("stage 2\nautoplay stray\nframes 2\ndump");
  ASSERT_EQ(broke[0]["Broken"], true);
  auto out = Run("stage 3\nseconds 1.5\ndump");
  EXPECT_EQ(out[0]["Index"], 3);
  EXPECT_EQ(out[0]["GameLife"], true);
  EXPECT_EQ(out[0]["Broken"], false);
  EXPECT_EQ(out[0]["Damage"], 0.0);
  EXPECT_EQ(fail_->opened, 0);
  EXPECT_EQ(Count(out[0]["Sounds"], "break"), 0);
}

TEST_F(GameFixture, TheBrokenCandyIsFailedOnlyWhileItIsStillTheLiveOne) {
  // How many frames after the break the fail screen opens.
  Run("stage 2\nautoplay stray");
  int wait = 0;
  while (fail_->opened == 0 && wait < 120) Run("frames 1"), ++wait;
  ASSERT_EQ(fail_->opened, 1);
  struct Case {
    const char* what;
    const char* load;  // run between two frames
    int frames_before;  // after the break
  } cases[] = {
      // Just before the wait ends: the broken candy still exists in the
      // frame the wait ends (it goes at that frame's end) but is not live.
      {"another stage loaded", "stage 3", wait - 1},
      // A load that fails after taking the broken candy away: by the end of
      // the wait neither it nor any other candy is there.
      {"a load that leaves no candy", "stage 4", wait / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run("stage 2\nautoplay stray");
    ASSERT_EQ(Dump()["Broken"], true);
    fail_->opened = 0;
    Game().DalgonaPrefabs[4] = {};  // stage 4 has no template left
    Run("frames " + std::to_string(c.frames_before));
    ASSERT_EQ(fail_->opened, 0);
    Run(c.load);
    Run("frames " + std::to_string(wait - c.frames_before + 2));
    EXPECT_EQ(fail_->opened, 0);
  }
}

TEST_F(GameFixture, ClearingTheLastStageLoadsItAgain) {
  int last = (int)Game().DalgonaPrefabs.size() - 1;
  Run("stage " + std::to_string(last) + "\nframes 1");
  Game().ClearDalgona(2);
  auto out = Run("frames 1\ndump");
  EXPECT_EQ(out[0]["Index"], last);
  EXPECT_EQ(out[0]["Record"]["StageClearDatas"].size(), (size_t)last + 1);
  EXPECT_EQ(out[0]["GameLife"], true);
  Game().ClearDalgona(3);
  EXPECT_EQ(Game().Data.StageClearDatas.size(), (size_t)last + 1);
  EXPECT_EQ(Game().Data.StageClearStars[last], 3);
}

TEST_F(GameFixture, ItemsNeedTheNeedleDownAndCloserThanTheirRadius) {
  // Stage 1 has a key, stage 2 gems. The needle goes down at the origin and
  // the item is put at an exact distance from its tip.
  auto item_of = [&](const char* kind) -> engine::Node* {
    for (engine::Node* c : Game().LiveDalgona()->node().Children())
      if (c->ActiveInHierarchy() && (std::string(kind) == "key" ? (bool)c->Get<DalgonaGem>() : (bool)c->Get<DalgonaRealGem>()))
        return c;
    return nullptr;
  };
  struct Case {
    int stage;
    const char* kind;
    float radius;
  } cases[] = {{1, "key", 0.4f}, {2, "gem", 0.35f}};
  for (auto c : cases) {
    Run("release\nstage " + std::to_string(c.stage) + "\nframes 2");
    engine::Node* item = item_of(c.kind);
    ASSERT_NE(item, nullptr) << c.kind;
    engine::NodeRef ref = item;
    // Needle raised right over the item: nothing.
    item->SetWorldPosition({0, 0, 0});
    Run("press\nframes 3\nrelease\nframes 30");
    ASSERT_TRUE(ref && ref->ActiveInHierarchy()) << c.kind << " taken by a raised needle";
    int gems = Game().Data.Gem, keys = Game().Data.Key;
    item->SetWorldPosition({c.radius, 0, 0});
    Run("press\nframes 30");
    ASSERT_TRUE(ref && ref->ActiveInHierarchy()) << c.kind << " taken from exactly its radius";
    item->SetWorldPosition({c.radius - 0.001f, 0, 0});
    Run("frames 2");
    EXPECT_FALSE(ref && ref->ActiveInHierarchy()) << c.kind << " not taken from inside its radius";
    if (std::string(c.kind) == "key") {
      EXPECT_EQ(Game().Data.Key, keys + 1);
      EXPECT_TRUE(Game().Data.KeyFlags[1]);
      auto out = Run("release\nstage 1\nframes 1\ndump");  // taken once, gone for good
      EXPECT_TRUE(out[0]["Items"].empty());
    } else {
      EXPECT_EQ(Game().Data.Gem, gems + 10);
    }
  }
}

TEST_F(GameFixture, PlayCountAsksForAnInterstitialAtFour) {
  int shown = 0;
  AdHooks::ShowInterstitial = [&] { return ++shown, false; };  // none ready: counted down all the same
  struct Case {
    int start, add, shown, after;
  } cases[] = {{0, 2, 0, 2}, {2, 2, 1, 0}, {3, 4, 1, 3}, {0, 1, 0, 1}, {3, 1, 1, 0}};
  for (auto c : cases) {
    shown = 0;
    GameSystem::PlayCount = c.start;
    GameSystem::UpPlayCount(c.add);
    EXPECT_EQ(shown, c.shown) << c.start << "+" << c.add;
    EXPECT_EQ(GameSystem::PlayCount, c.after) << c.start << "+" << c.add;
  }
}

TEST_F(GameFixture, WalletKeysAndSkins) {
  Run("frames 1");
  GameSystem& g = Game();
  g.Data.Gem = 95;
  g.AddGem(10);
  EXPECT_EQ(g.Data.Gem, 105);
  EXPECT_EQ(g.GemText->text, "105");
  int needles = (int)g.NeedleImages.size();
  g.ChangeNeedleSkin(99);
  EXPECT_EQ(g.Data.NeedleIndex, needles - 1);
  EXPECT_EQ(g.Needle->NeedleImage->sprite.image, g.NeedleImages[needles - 1].image);
  g.ChangeNeedleSkin(-3);
  EXPECT_EQ(g.Data.NeedleIndex, 0);
  g.ChangePlateSkin(2);
  EXPECT_EQ(g.Plate->sprite.image, g.PlateImages[2].image);
  g.ChangeTimerSkin(1000);
  EXPECT_EQ(g.Data.TimerIndex, (int)g.TimerImages.size() - 1);
  for (int keys : {2, 4}) {
    g.Data.Key = keys;
    g.UpdateKeyUI();
    int lit = 0;
    for (auto& img : g.KeyImages) lit += img->sprite.image == g.Key_On.image;
    EXPECT_EQ(lit, std::min(keys, 3)) << keys;
  }
  auto& popup = Tree().CreateNode("new").Add<CountingNewItem>();
  g.NewItemPopup = &popup;
  g.Data.RedPlate.clear();
  g.GetNewPlate(0);  // already owned: marked new again and shown
  EXPECT_TRUE(g.Data.RedPlate[0]);
  EXPECT_EQ(popup.opened, std::vector<std::string>{"plate 0"});
  g.Data.SoundMuteFlag = true;
  g.ChangeSoundMute();
  EXPECT_TRUE(g.BGM->Mute());
}

namespace {
// The whole game as the executable builds it: its screens, adverts and art.
class WholeGame : public GameFixture {
 protected:
  WholeGame() : GameFixture(Build::Whole) {}
};
}  // namespace

TEST_F(WholeGame, ProgressIsSavedAndLoadedByTheNextRun) {
  Run("stage 1\nautoplay\nframes 10");
  EXPECT_EQ(Game().Data.Key, 1);
  EXPECT_TRUE(std::filesystem::exists(SaveDir() / "Data" / "PlayerData"));
  Stop();
  Start();
  auto out = Run("frames 1\ndump");
  EXPECT_EQ(out[0]["Record"]["Key"], 1);
  EXPECT_EQ(out[0]["Record"]["KeyFlags"], json::parse("[[1,true]]"));
}
