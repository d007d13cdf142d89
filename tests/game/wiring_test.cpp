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
// Clears references in freshly built scenes and compares the text of the resulting wiring error
// with the exact name expected. The checks throw, WiringMessage turns the exception into a string,
// and the tests compare whole strings, so an extra name fails as surely as a missing one. Clearing
// damages the scene, so a new session start comes before the next group of cases, and objects are
// looked up again after it. The last test takes the same failure through the application's entry
// point, where it must become an exit status and a line on standard error.
struct Unwire {
  const char* name;
  std::function<void(GameSystem&)> clear;
};

// Gives the error's text, or an empty string when the check passes. Another kind of exception is
// not caught here and fails the test by itself.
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

  // A cleared element is named with its index, a cleared list as "(empty)": without that second
  // form a loop over no elements would find nothing missing and pass.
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
    // Fetched after the start, because the reference taken at the top of the test belongs to an
    // earlier build.
    GameSystem& g = session.Game();
    u.clear(g);
    EXPECT_EQ(WiringMessage([&] { g.CheckPlayWiring(); }), std::string("the scene is not wired: ") + u.name);
  }
  session.Start();
  // A popup the controller refers to is reported by the screens' check, not by the play check used
  // above.
  session.Game().FailPopup = {};
  EXPECT_EQ(WiringMessage([&] { session.Game().CheckScreensWiring(); }),
            "the scene is not wired: GameSystem.FailPopup");

  // The screens check their own, and name themselves.
  session.Start();
  auto* clear = session.Tree().FindComponent<ClearPopup>(true);
  auto* fail = session.Tree().FindComponent<FailPopup>(true);
  ASSERT_TRUE(clear && fail);
  EXPECT_EQ(WiringMessage([&] { clear->CheckWiring(); }), "");
  // Three references go at once, and the message lists them in the check's own order: StageObjs[2]
  // comes first although NextObj is cleared before it. The fail popup's list is emptied before
  // either check runs, yet it must not appear in the clear popup's message.
  clear->NextObj = {};
  clear->StageObjs[2] = {};
  clear->ChestRoomPopup = {};
  fail->ShootList.clear();
  EXPECT_EQ(WiringMessage([&] { clear->CheckWiring(); }),
            "the scene is not wired: ClearPopup.StageObjs[2], ClearPopup.NextObj, ClearPopup.ChestRoomPopup");
  EXPECT_EQ(WiringMessage([&] { fail->CheckWiring(); }), "the scene is not wired: FailPopup.ShootList (empty)");

  session.Start();
  auto* room = session.Tree().FindComponent<CHESTROOMPopup>(true);
  ASSERT_TRUE(room);
  EXPECT_EQ(WiringMessage([&] { room->CheckWiring(); }), "");
  // The fault is in a cell, so the name has to lead there from the screen: list, index, then the
  // cell's own field.
  room->Boxes[4]->Lock = {};
  EXPECT_EQ(WiringMessage([&] { room->CheckWiring(); }), "the scene is not wired: CHESTROOMPopup.Boxes[4].Lock");
}

// Each menu and reward screen names what its build left out, its cells' too;
// each case unwires one thing (or nothing) in a fresh build and runs that
// screen's check.
TEST(Wiring, TheMenusAndRewardScreensNameWhatIsMissing) {
  GameSession session("wiring-menus", Build::PlayScreens);
  using engine::SceneTree;
  // These look the screen up in the tree they are given at each call. A pointer kept from one case
  // would refer to the build that the next start replaces.
  auto shop = [](SceneTree& t) { return t.FindComponent<ChooseSkin_Needle>(true); };
  auto stages = [](SceneTree& t) { return t.FindComponent<SelectPopup>(true); };
  auto options = [](SceneTree& t) { return t.FindComponent<OptionUI>(true); };
  auto item = [](SceneTree& t) { return t.FindComponent<NewItemPopup>(true); };
  auto plate = [](SceneTree& t) { return t.FindComponent<NewPlatePopup>(true); };
  auto game = [](SceneTree& t) { return t.FindComponent<GameSystem>(true); };
  // Kept as named functions so that table rows can share them. They capture the lookups by
  // reference, so both must stay in scope while the table runs.
  const std::function<void(SceneTree&)> check_shop = [&](SceneTree& t) { shop(t)->CheckWiring(); },
                                         check_stages = [&](SceneTree& t) { stages(t)->CheckWiring(); },
                                         check_options = [&](SceneTree& t) { options(t)->CheckWiring(); },
                                         check_item = [&](SceneTree& t) { item(t)->CheckWiring(); },
                                         check_plate = [&](SceneTree& t) { plate(t)->CheckWiring(); },
                                         check_play = [&](SceneTree& t) { game(t)->CheckPlayWiring(); };
  struct Case {
    const char* missing;  // "" when nothing is unwired
    std::function<void(SceneTree&)> unwire, check;
  };
  const auto nothing = [](SceneTree&) {};
  // The first five rows expect no message, which proves that the later names come from the
  // clearing and not from the build. The last row goes through a prefab to its Dalgona component,
  // so the play check must look inside prefabs and not just at the references to them.
  const Case cases[] = {
      {"", nothing, check_shop},
      {"", nothing, check_stages},
      {"", nothing, check_options},
      {"", nothing, check_item},
      {"", nothing, check_plate},
      {"ChooseSkin_Needle.GemBtn", [&](SceneTree& t) { shop(t)->GemBtn = {}; }, check_shop},
      {"ChooseSkin_Needle.Page[1]", [&](SceneTree& t) { shop(t)->Page[1] = {}; }, check_shop},
      {"ChooseSkin_Needle.Boxes[4].Face", [&](SceneTree& t) { shop(t)->Boxes[4]->Face = {}; }, check_shop},
      {"SelectPopup.Boxes[7].Stars[2]", [&](SceneTree& t) { stages(t)->Boxes[7]->Stars[2] = {}; }, check_stages},
      {"SelectPopup.snap", [&](SceneTree& t) { stages(t)->snap = {}; }, check_stages},
      {"OptionUI.VibrationImage", [&](SceneTree& t) { options(t)->VibrationImage = {}; }, check_options},
      {"NewItemPopup.KindText", [&](SceneTree& t) { item(t)->KindText = {}; }, check_item},
      {"NewPlatePopup.LoseBtn", [&](SceneTree& t) { plate(t)->LoseBtn = {}; }, check_plate},
      {"GameSystem.DalgonaPrefabs[5].Dalgona.LineSprite",
       [&](SceneTree& t) { game(t)->DalgonaPrefabs[5]->Get<Dalgona>()->LineSprite = {}; }, check_play},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    session.Start();
    c.unwire(session.Tree());
    // An empty name means that no exception is expected, so the prefix is left out as well.
    const std::string expected = *c.missing ? std::string("the scene is not wired: ") + c.missing : "";
    EXPECT_EQ(WiringMessage([&] { c.check(session.Tree()); }), expected);
  }
}

TEST(Wiring, AnUnwiredBuildStopsTheGameAtStartWithItsName) {
  // The headless game would read standard input once built: it never gets there.
  const std::string dir = (std::filesystem::temp_directory_path() / ("dalgona-wiring-" + std::to_string(::getpid()))).string();
  // The array points into dir's own buffer, so dir must stay alive and unchanged until the last
  // run is over. The process id in its name keeps test processes running side by side out of each
  // other's saves.
  char* argv[] = {const_cast<char*>("dalgona"), const_cast<char*>("--headless"), const_cast<char*>("--save-dir"),
                  const_cast<char*>(dir.c_str())};
  static const content::Art flat = content::FlatArt();
  struct Case {
    const char* missing;
    // The second case looks up the skin shop, so it takes the build with the screens; the first
    // needs only the controller.
    Build build;
    // Runs inside the scene builder and has to throw there; returning normally would let the game
    // go on to its input loop.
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
    // Set only behind the throwing call, so it stays false when the error really cut the build
    // short.
    bool after_build = false;
    testing::internal::CaptureStderr();
    // The exception leaves the builder and is turned into a status inside RunApp; if it came
    // through, the test would fail here instead of reading a status.
    const int status = engine::RunApp(4, argv, {[&](engine::SceneTree& tree) {
                                        GameScene scene = BuildSessionScene(tree, c.build, flat);
                                        c.unwire_and_check(tree, scene);
                                        after_build = true;
                                      }});
    const std::string err = testing::internal::GetCapturedStderr();
    // Removed in each pass, before the checks; a directory that was never made is no error for
    // remove_all.
    std::filesystem::remove_all(dir);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(after_build);
    // Searched for rather than compared whole, as other text may stand around the message on
    // standard error.
    EXPECT_NE(err.find(std::string("the scene is not wired: ") + c.missing), std::string::npos) << err;
  }
}
