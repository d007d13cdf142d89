// What the builders wire is checked once, at start: the real builds pass,
// and each reference left unwired is named, alone.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "carving/dalgona.h"
#include "engine/app.h"
#include "engine/wiring.h"
#include "screens/chest_room.h"
#include "screens/clear_popup.h"
#include "screens/fail_popup.h"
#include "screens/new_item_popup.h"
#include "screens/options.h"
#include "screens/skin_shop.h"
#include "screens/stage_select.h"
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

// Each menu and reward screen names what its build left out, its cells' too;
// each case unwires one thing in a fresh build and runs that screen's check.
TEST(Wiring, TheMenusAndRewardScreensNameWhatIsMissing) {
  GameSession session("wiring-menus", Build::PlayScreens);
  struct Case {
    const char* message;
    std::function<void(engine::SceneTree&)> unwire_and_check;
  };
  auto shop = [](engine::SceneTree& t) { return t.FindComponent<ChooseSkin_Needle>(true); };
  auto stages = [](engine::SceneTree& t) { return t.FindComponent<SelectPopup>(true); };
  const Case cases[] = {
      {"", [&](engine::SceneTree& t) { shop(t)->CheckWiring(); }},
      {"", [&](engine::SceneTree& t) { stages(t)->CheckWiring(); }},
      {"", [](engine::SceneTree& t) { t.FindComponent<OptionUI>(true)->CheckWiring(); }},
      {"", [](engine::SceneTree& t) { t.FindComponent<NewItemPopup>(true)->CheckWiring(); }},
      {"", [](engine::SceneTree& t) { t.FindComponent<NewPlatePopup>(true)->CheckWiring(); }},
      {"ChooseSkin_Needle.GemBtn",
       [&](engine::SceneTree& t) {
         shop(t)->GemBtn = {};
         shop(t)->CheckWiring();
       }},
      {"ChooseSkin_Needle.Page[1]",
       [&](engine::SceneTree& t) {
         shop(t)->Page[1] = {};
         shop(t)->CheckWiring();
       }},
      {"ChooseSkin_Needle.Boxes[4].Face",
       [&](engine::SceneTree& t) {
         shop(t)->Boxes[4]->Face = {};
         shop(t)->CheckWiring();
       }},
      {"SelectPopup.Boxes[7].Stars[2]",
       [&](engine::SceneTree& t) {
         stages(t)->Boxes[7]->Stars[2] = {};
         stages(t)->CheckWiring();
       }},
      {"SelectPopup.snap",
       [&](engine::SceneTree& t) {
         stages(t)->snap = {};
         stages(t)->CheckWiring();
       }},
      {"OptionUI.VibrationImage",
       [](engine::SceneTree& t) {
         auto* o = t.FindComponent<OptionUI>(true);
         o->VibrationImage = {};
         o->CheckWiring();
       }},
      {"NewItemPopup.KindText",
       [](engine::SceneTree& t) {
         auto* p = t.FindComponent<NewItemPopup>(true);
         p->KindText = {};
         p->CheckWiring();
       }},
      {"NewPlatePopup.LoseBtn",
       [](engine::SceneTree& t) {
         auto* p = t.FindComponent<NewPlatePopup>(true);
         p->LoseBtn = {};
         p->CheckWiring();
       }},
      {"GameSystem.DalgonaPrefabs[5].Dalgona.LineSprite",
       [](engine::SceneTree& t) {
         GameSystem* g = t.FindComponent<GameSystem>(true);
         g->DalgonaPrefabs[5]->Get<Dalgona>()->LineSprite = {};
         g->CheckPlayWiring();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    session.Start();
    const std::string expected = *c.message ? std::string("the scene is not wired: ") + c.message : "";
    EXPECT_EQ(WiringMessage([&] { c.unwire_and_check(session.Tree()); }), expected);
  }
}

TEST(Wiring, AnUnwiredBuildStopsTheGameAtStartWithItsName) {
  // The headless game would read standard input once built: it never gets there.
  const std::string dir = (std::filesystem::temp_directory_path() / ("dalgona-wiring-" + std::to_string(::getpid()))).string();
  char* argv[] = {const_cast<char*>("dalgona"), const_cast<char*>("--headless"), const_cast<char*>("--save-dir"),
                  const_cast<char*>(dir.c_str())};
  static const content::Art flat = content::FlatArt();
  struct Case {
    const char* missing;
    Build build;
    std::function<void(engine::SceneTree&, GameScene&)> unwire_and_check;
  };
  const Case cases[] = {
      {"GameSystem.Plate", Build::Play,
       [](engine::SceneTree&, GameScene& scene) {
         scene.game->Plate = {};
         scene.game->CheckPlayWiring();
       }},
      {"ChooseSkin_Needle.AdsBtn", Build::PlayScreens,
       [](engine::SceneTree& tree, GameScene&) {
         auto* shop = tree.FindComponent<ChooseSkin_Needle>(true);
         shop->AdsBtn = {};
         shop->CheckWiring();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    bool after_build = false;
    testing::internal::CaptureStderr();
    const int status = engine::RunApp(4, argv, {[&](engine::SceneTree& tree) {
                                        GameScene scene = BuildSessionScene(tree, c.build, flat);
                                        c.unwire_and_check(tree, scene);
                                        after_build = true;
                                      }});
    const std::string err = testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(dir);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(after_build);
    EXPECT_NE(err.find(std::string("the scene is not wired: ") + c.missing), std::string::npos) << err;
  }
}
