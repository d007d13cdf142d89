// The headless driver's view of the game: dump fields, needle-to, autoplay.
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/game_scene.h"
#include "app/near_miss.h"
#include "content/layer_cache.h"
#include "content/stages.h"
#include "data/file_io.h"
#include "engine/driver.h"
#include "engine/scene_tree.h"
#include "engine/strict_number.h"
#include "game/game_system.h"

using namespace engine;

namespace {
// Bounds for the numbers a script may give (a stage past the last one is
// answered at run time, when the stage count is known).
constexpr float kMaxWorld = 1000;
constexpr int64_t kMaxStage = 1'000'000;

double R3(double v) { return std::round(v * 1000) / 1000; }
double R2(double v) { return std::round(v * 100) / 100; }

Needle* TheNeedle() {
  GameSystem* g = GameSystem::Instance();
  return g ? g->Needle.get() : nullptr;
}

// The drag, in screen pixels, that moves the needle by `world` units.
Vec2 DragFor(Vec2 world) {
  Needle* n = TheNeedle();
  float k = (float)Time::kFixedStep * (n ? n->MoveSpeed : 1) * 0.5f;
  return world / k;
}

void NeedleTo(Driver& d, Vec2 target) {
  Needle* n = TheNeedle();
  if (!n) return;
  d.Drag(DragFor(target - n->node().WorldPosition().xy()));
}

nlohmann::json Items() {
  nlohmann::json out = nlohmann::json::array();
  GameSystem* g = GameSystem::Instance();
  Dalgona* d = g ? g->LiveDalgona() : nullptr;
  if (!d) return out;
  for (Node* child : d->node().Children()) {
    if (!child->ActiveInHierarchy()) continue;
    const char* kind = child->Get<DalgonaGem>() ? "key" : child->Get<DalgonaRealGem>() ? "gem" : nullptr;
    if (!kind) continue;
    Vec3 p = child->WorldPosition();
    out.push_back({{"kind", kind}, {"x", R3(p.x)}, {"y", R3(p.y)}});
  }
  return out;
}

const content::StagePlan* CurrentPlan() {
  GameSystem* g = GameSystem::Instance();
  if (!g) return nullptr;
  const auto& book = content::Stages();
  if (g->IsSpecial()) return &book.special;
  if (g->Index < 0 || g->Index >= (int)book.stages.size()) return nullptr;
  return &book.stages[g->Index];
}

// Carves the current stage as a careful player would, only through pointer
// input: down on the line, along it and back to the start, then each item,
// then the finish control. With `stray`, it cuts straight across the shape.
void Autoplay(Driver& d, bool stray) {
  const content::StagePlan* plan = CurrentPlan();
  Needle* n = TheNeedle();
  if (!plan || !n) {
    d.Print({{"autoplay", "no stage to play"}});
    return;
  }
  const int sink_frames = (int)std::ceil(Needle::MaxNeedleY / n->DownSpeed * 60) + 6;
  auto stroke = [&](const std::vector<Vec2>& path) {
    d.Press(Driver::PlayPoint());  // a fresh touch; the needle moves by the drag alone
    NeedleTo(d, path.front());  // quick, before the needle reaches the candy
    d.RunFrames(sink_frames);
    for (size_t i = 1; i < path.size(); ++i) {
      NeedleTo(d, path[i]);
      d.RunFrames(1);
    }
    d.RunFrames(3);
    d.Release();
    d.RunFrames(2);
  };
  if (stray) {
    stroke({{-2.2f, 0.05f}, {-1, 0.05f}, {0, 0.05f}, {1, 0.05f}, {2.2f, 0.05f}});
    d.RunFrames(5);
    return;
  }
  content::Outline path = content::CarvingPath(*plan, 0.04f);
  path.push_back(path.front());
  path.push_back(path[1]);  // a little past the start, so the loop is closed
  stroke(path);
  // Items left on the candy: down on each, briefly.
  for (auto& item : Items()) {
    Vec2 at{item["x"].get<float>(), item["y"].get<float>()};
    stroke({at, at});
  }
  d.RunFrames(2);
  GameSystem* g = GameSystem::Instance();
  std::string control = g && g->IsSpecial() ? "GameSystem/SpecialBtnObj" : "GameSystem/ClearObj";
  std::string why;
  if (!d.FindPressable(control, &why)) {
    d.Print({{"autoplay", "cannot finish"}, {"why", why}});
    return;
  }
  d.Execute({0, "tap", {control}});
}
void AddNeedleCommands() {
  Driver::AddCommand(
      "needle-to",
      [](const std::vector<std::string>& a) -> std::string {
        if (a.size() != 2) return "usage: needle-to X Y";
        for (auto& s : a)
          if (!ParseFloat(s, -kMaxWorld, kMaxWorld))
            return "needle-to needs " + RealRangeText(-kMaxWorld, kMaxWorld) + " (world units), got \"" + s + "\"";
        return "";
      },
      [](Driver& d, const std::vector<std::string>& a) {
        NeedleTo(d, {*ParseFloat(a[0], -kMaxWorld, kMaxWorld), *ParseFloat(a[1], -kMaxWorld, kMaxWorld)});
      });
  Driver::AddCommand(
      "autoplay",
      [](const std::vector<std::string>& a) -> std::string {
        if (a.empty() || (a.size() == 1 && a[0] == "stray")) return "";
        return "usage: autoplay [stray]";
      },
      [](Driver& d, const std::vector<std::string>& a) { Autoplay(d, !a.empty()); });
}

// A stage jumped to was painted ahead by nobody: it is painted beside
// first, so that its load finds its pictures as NEXT's does. In a window
// the frames go on meanwhile (its load would otherwise stall one frame for
// the whole painting); headless the wait runs no frame, so a script's
// output does not depend on how fast the painting was.
void PaintBeforeLoading(Driver& d, GameSystem& g, int stage_index) {
  SceneTree::Guard("stage", [&] { g.PaintAhead(stage_index); });
  if (!d.Windowed()) {
    content::WaitForLayersAhead();
    return;
  }
  constexpr int kMostFrames = 600;  // a load paints what is left itself
  for (int n = 0; n < kMostFrames && !content::LayersAheadPainted(); ++n) d.RunFrames(1);
}

// Loads a stage the way stage selection does (or the special candy).
void AddStageCommand() {
  Driver::AddCommand(
      "stage",
      [](const std::vector<std::string>& a) -> std::string {
        if (a.size() != 1) return "usage: stage N | stage special";
        if (a[0] == "special") return "";
        if (!ParseWhole(a[0], 0, kMaxStage))
          return "stage needs a stage index (" + WholeRangeText(0, kMaxStage) + ") or \"special\"";
        return "";
      },
      [](Driver& d, const std::vector<std::string>& a) {
        // Stage selection exists only once the scene has started.
        if (d.tree().time().frame == 0) d.RunFrames(1);
        GameSystem* g = GameSystem::Instance();
        if (!g) return;
        const bool special = a[0] == "special";
        const int i = special ? -1 : (int)*ParseWhole(a[0], 0, kMaxStage);
        if (i >= (int)g->DalgonaPrefabs.size()) {
          d.Print({{"stage", i}, {"error", "there are only " + std::to_string(g->DalgonaPrefabs.size()) + " stages"}});
          return;
        }
        PaintBeforeLoading(d, *g, i);
        if (special) SceneTree::Guard("stage", [g] { g->LoadSpecial(); });
        else SceneTree::Guard("stage", [g, i] { g->LoadDalgona(i); });
      });
}

GameSystem* Game() { return GameSystem::Instance(); }

// The stage under way: which, its countdown, how far it is carved.
void AddStageDumpFields() {
  auto game = Game;
  Driver::AddDumpField("Index", [=]() -> nlohmann::json { return game() ? game()->Index : -1; });
  Driver::AddDumpField("Special", [=]() -> nlohmann::json { return game() && game()->IsSpecial(); });
  Driver::AddDumpField("GameLife", [=]() -> nlohmann::json { return game() && game()->GetGameFlag(); });
  Driver::AddDumpField("TouchFlag", [=]() -> nlohmann::json { return game() && game()->GetTouchFlag(); });
  Driver::AddDumpField("GameTime", [=]() -> nlohmann::json { return game() ? R3(game()->GetGameTime()) : 0; });
  Driver::AddDumpField("StageText", [=]() -> nlohmann::json {
    return game() && game()->StageText ? game()->StageText->text : "";
  });
  Driver::AddDumpField("Timer", [=]() -> nlohmann::json { return game() && game()->Timer ? game()->Timer->Shown() : ""; });
  Driver::AddDumpField("TimerRed", [=]() -> nlohmann::json { return game() && game()->Timer && game()->Timer->Red(); });
  Driver::AddDumpField("Line", [=]() -> nlohmann::json {
    Dalgona* d = game() ? game()->LiveDalgona() : nullptr;
    return d ? R2(d->GetLineClearPercent()) : 0;
  });
  Driver::AddDumpField("Damage", [=]() -> nlohmann::json {
    Dalgona* d = game() ? game()->LiveDalgona() : nullptr;
    return d ? R2(d->GetDalgonaDamagePercent()) : 0;
  });
  Driver::AddDumpField("Result", [=]() -> nlohmann::json { return game() ? game()->LastResult() : ""; });
}

// The candy's pieces and items, and the needle.
void AddCarvingDumpFields() {
  Driver::AddDumpField("Broken", [] { return nlohmann::json(LayerSplitter::GameOverFlag); });
  Driver::AddDumpField("OutFractures", [] { return nlohmann::json(LayerSplitter::OutFractures.size()); });
  Driver::AddDumpField("Needle", []() -> nlohmann::json {
    Needle* n = TheNeedle();
    if (!n) return nullptr;
    Vec3 p = n->node().WorldPosition();
    return {{"x", R3(p.x)}, {"y", R3(p.y)}, {"height", R3(n->Height())}, {"Down", n->DownState()},
            {"shown", n->node().ActiveInHierarchy()}};
  });
  Driver::AddDumpField("Items", [] { return Items(); });
  // How close the cut is to cracking the candy, and the warning it gives.
  Driver::AddDumpField("NearMiss", []() -> nlohmann::json {
    SceneTree* tree = SceneTree::Current();
    NearMissView* v = tree ? tree->FindComponent<NearMissView>() : nullptr;
    if (!v) return nullptr;
    return {{"measure", R3(v->Measure())}, {"shown", R3(v->Shown())}, {"peak", R3(v->Peak())}, {"hairlines", v->Hairlines()}};
  });
}

void AddRecordDumpFields() {
  auto game = Game;
  Driver::AddDumpField("Record", [=]() -> nlohmann::json {
    if (!game()) return nullptr;
    return nlohmann::json::parse(Quorv_FileIO::Func::ToJson(game()->Data).dump());
  });
  Driver::AddDumpField("PlayCount", [] { return nlohmann::json(GameSystem::PlayCount); });
}
}  // namespace

void RegisterGameDriver() {
  AddNeedleCommands();
  AddStageCommand();
  AddStageDumpFields();
  AddCarvingDumpFields();
  AddRecordDumpFields();
}
