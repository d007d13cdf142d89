// What the builders wire is checked once, at start: the real builds pass,
// and each reference left unwired is named, alone.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "engine/app.h"
#include "engine/wiring.h"
#include "screens/chest_room.h"
#include "screens/clear_popup.h"
#include "screens/fail_popup.h"
#include "tests/common/game_session.h"

namespace {
struct Unwire {
  const char* name;
  std::function<void(GameSystem&)> clear;
};

std::string WiringMessage(const std::function<void()>& check) {
  try {
    check();
  } catch (const engine::WiringError& e) {
    return e.what();
  }
  return "";
}
}  // namespace

TEST(Wiring, TheBuildsWireEverythingAndEachMissingReferenceIsNamed) {
  GameSession session("wiring", Build::PlayScreens);
  session.Start();
  GameSystem& game = session.Game();
  EXPECT_EQ(WiringMessage([&] { game.CheckPlayWiring(); }), "");
  EXPECT_EQ(WiringMessage([&] { game.CheckScreensWiring(); }), "");

  const Unwire play[] = {
      {"GameSystem.Needle", [](GameSystem& g) { g.Needle = {}; }},
      {"GameSystem.Timer.BG", [](GameSystem& g) { g.Timer->BG = {}; }},
      {"GameSystem.KeyImages[1]", [](GameSystem& g) { g.KeyImages[1] = {}; }},
      {"GameSystem.KeyImages (empty)", [](GameSystem& g) { g.KeyImages.clear(); }},
      {"GameSystem.DalgonaPrefabs[3]", [](GameSystem& g) { g.DalgonaPrefabs[3] = {}; }},
      {"GameSystem.SaveNotice", [](GameSystem& g) { g.SaveNotice = {}; }},
  };
  for (const Unwire& u : play) {
    session.Start();  // a fresh build for each
    GameSystem& g = session.Game();
    u.clear(g);
    EXPECT_EQ(WiringMessage([&] { g.CheckPlayWiring(); }), std::string("the scene is not wired: ") + u.name);
  }
  session.Start();
  session.Game().FailPopup = {};
  EXPECT_EQ(WiringMessage([&] { session.Game().CheckScreensWiring(); }),
            "the scene is not wired: GameSystem.FailPopup");

  // The screens check their own, and name themselves.
  session.Start();
  auto* clear = session.Tree().FindComponent<ClearPopup>(true);
  auto* fail = session.Tree().FindComponent<FailPopup>(true);
  ASSERT_TRUE(clear && fail);
  EXPECT_EQ(WiringMessage([&] { clear->CheckWiring(); }), "");
  clear->NextObj = {};
  clear->StageObjs[2] = {};
  fail->ShootList.clear();
  EXPECT_EQ(WiringMessage([&] { clear->CheckWiring(); }),
            "the scene is not wired: ClearPopup.StageObjs[2], ClearPopup.NextObj");
  EXPECT_EQ(WiringMessage([&] { fail->CheckWiring(); }), "the scene is not wired: FailPopup.ShootList (empty)");

  session.Start();
  auto* room = session.Tree().FindComponent<CHESTROOMPopup>(true);
  ASSERT_TRUE(room);
  EXPECT_EQ(WiringMessage([&] { room->CheckWiring(); }), "");
  room->Boxes[4]->Lock = {};
  EXPECT_EQ(WiringMessage([&] { room->CheckWiring(); }), "the scene is not wired: CHESTROOMPopup.Boxes[4].Lock");
}

TEST(Wiring, AnUnwiredBuildStopsTheGameAtStartWithItsName) {
  // The headless game would read standard input once built: it never gets there.
  const std::string dir = (std::filesystem::temp_directory_path() / ("dalgona-wiring-" + std::to_string(::getpid()))).string();
  char* argv[] = {const_cast<char*>("dalgona"), const_cast<char*>("--headless"), const_cast<char*>("--save-dir"),
                  const_cast<char*>(dir.c_str())};
  static const content::Art flat = content::FlatArt();
  bool after_build = false;
  testing::internal::CaptureStderr();
  const int status = engine::RunApp(4, argv, {[&](engine::SceneTree& tree) {
                                      GameScene scene = BuildSessionScene(tree, Build::Play, flat);
                                      scene.game->Plate = {};
                                      scene.game->CheckPlayWiring();
                                      after_build = true;
                                    }});
  const std::string err = testing::internal::GetCapturedStderr();
  std::filesystem::remove_all(dir);
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(after_build);
  EXPECT_NE(err.find("the scene is not wired: GameSystem.Plate"), std::string::npos) << err;
}
