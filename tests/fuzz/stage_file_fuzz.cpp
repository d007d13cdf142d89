// A stages file as a designer might break it, read as the game reads one it
// is given: every check. Whatever it holds, the load gives an answer, and a
// file it lets through is one the game can build its candies from.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "content/outline_check.h"
#include "content/stages.h"

namespace {
bool OnCandy(engine::Vec2 p, float radius) { return std::isfinite(p.x) && std::isfinite(p.y) && p.Length() < radius; }

void CheckPlan(const content::StagePlan& plan, float radius) {
  if (plan.outline.size() < 3 || !(plan.line > 0) || !(plan.margin > plan.line / 2)) __builtin_trap();
  for (engine::Vec2 p : plan.outline)
    if (!OnCandy(p, radius - content::kRim)) __builtin_trap();
  if (plan.key && !OnCandy(*plan.key, radius)) __builtin_trap();
  for (engine::Vec2 g : plan.gems)
    if (!OnCandy(g, radius)) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  content::StageBook book;
  try {
    book = content::ParseStages(std::string((const char*)data, size), content::StageChecks::Full);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  if (book.stages.empty()) __builtin_trap();
  for (const content::StagePlan& plan : book.stages) CheckPlan(plan, book.candy_radius);
  CheckPlan(book.special, book.candy_radius);
  return 0;
}
