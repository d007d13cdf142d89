#include "game/save_notice.h"

#include <nlohmann/json.hpp>

#include "engine/driver.h"
#include "engine/ui_build.h"
#include "game/game_system.h"

using namespace engine;

Node& BuildSaveNotice(Node& canvas) {
  // Just below the top bar, where the wallet is: progress is what it is about.
  Node& notice = Area(canvas, "SaveNotice", {0, -167}, {700, 46}, {0.5f, 1});
  auto& back = notice.Add<UiImage>();
  back.color = {0.1f, 0.06f, 0.08f, 0.85f};
  back.raycast_target = false;
  Label(notice, "Text", "Progress not saved - will retry", 32, {0, 0}, {680, 44}, {1, 0.8f, 0.45f, 1});
  notice.SetActive(false);
  Driver::AddDumpField("SaveNotice", [] {
    GameSystem* g = GameSystem::Instance();
    Node* n = g ? g->SaveNotice.get() : nullptr;
    return nlohmann::json(n && n->ActiveInHierarchy());
  });
  return notice;
}
