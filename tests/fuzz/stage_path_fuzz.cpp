// A stage's path as a designer might mistype it: read, placed on the candy
// and checked. Whatever it holds, the reader and the checks give an answer,
// and an outline they let through is one a candy can be made of.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/outline_check.h"
#include "content/svg_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text((const char*)data, size);
  content::Outline o;
  try {
    o = content::PlaceUnitBox(content::ReadPath(text), 1.5f);
  } catch (const content::PathError&) {
    return 0;
  }
  if (o.size() < 3) __builtin_trap();
  if (!content::OutlineProblem(o, 0.12f, 0.25f, 2.4f).empty()) return 0;
  for (engine::Vec2 p : o)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.Length() > 2.4f - content::kRim) __builtin_trap();
  return 0;
}
