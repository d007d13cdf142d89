#pragma once
// The stages: parsed from the stage data file built into the game (or a
// designer's stages file), and the candy templates made from them.
#include <optional>
#include <string>
#include <vector>

#include "content/shapes.h"
#include "engine/math.h"
#include "engine/settings.h"

namespace engine {
class Node;
class SceneTree;
}  // namespace engine

namespace content {
struct Art;

struct StagePlan {
  Outline outline;                  // the pressed line's centre, world units
  std::string shape;               // the outline's key (ShapeKey)
  float line = 0.12f;               // width of the pressed line
  float margin = 0.25f;             // distance from the line's centre to the inner layer
  std::optional<engine::Vec2> key;  // key item position
  std::vector<engine::Vec2> gems;   // gem item positions
  bool special = false;
};

struct StageBook {
  float candy_radius = 2.4f;
  float pixels_per_unit = 110;
  std::vector<StagePlan> stages;
  StagePlan special;
};

// How far a stage document is checked. Trusted: only what building its
// candies needs. The built-in document is checked in full when the game is
// built (stage_check), so a start need not do it again.
enum class StageChecks { Full, Trusted };

// Parses a stage document; throws std::invalid_argument naming the stage
// and the bad value.
StageBook ParseStages(const std::string& json_text, StageChecks checks = StageChecks::Full);

// A stages file from outside the game: read within bounds (size, nesting),
// parsed and checked in full. Throws std::invalid_argument starting with the
// path ("mine.json: stage 3 (boat): ...").
StageBook LoadStageFile(const std::string& path);

// A stages file to play instead of the built-in stages; empty for those.
inline engine::Setting<std::string> kStagesFile{"stages.file", ""};

// The stages the game plays: kStagesFile's, or the built-in ones. Loaded once;
// throws as LoadStageFile.
const StageBook& Stages();
const std::string& BuiltInStageText();

// Paints the whole-disc pictures every candy template shares (the first
// template paints them otherwise); safe on any thread.
void PaintCandyDiscs(const StageBook& book);

// Makes a candy template for one stage: root with the Dalgona component, the
// outer, inner and line layers, and the items (their sprites from `art`).
engine::Node& BuildCandyTemplate(engine::SceneTree& tree, const StageBook& book, const StagePlan& plan, int index,
                                 const Art& art);

// The path a careful player's needle follows to carve the line: the outline
// resampled every `step` world units.
Outline CarvingPath(const StagePlan& plan, float step);

}  // namespace content
