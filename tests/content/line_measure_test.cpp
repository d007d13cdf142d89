// A stage's three layers are painted from one measure of its line, taken to
// the farthest of their reaches: a layer painted from a measure that reaches
// farther than it reads must be the same picture, pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "content/art.h"
#include "content/paint.h"
#include "content/stages.h"

namespace {
using content::LineField;

struct Layer {
  const char* name;
  float reach;  // as far as the painter reads, in pixels
  std::function<engine::ImagePtr(const LineField&)> paint;
};

TEST(LineMeasure, ALayerPaintedFromAFartherMeasureIsTheSamePicture) {
  const content::StageBook& book = content::Stages();
  const float ppu = book.pixels_per_unit;
  const int n = (int)std::ceil(book.candy_radius * 2 * ppu);
  const engine::ImagePtr disc = content::PaintCandyDisc(n, book.candy_radius * ppu);
  // The stages at the ends of what a layer's reach depends on, and the special candy.
  auto most = [&](auto key) {
    return &*std::max_element(book.stages.begin(), book.stages.end(),
                              [&](const auto& a, const auto& b) { return key(a) < key(b); });
  };
  const struct {
    const char* why;
    const content::StagePlan* plan;
  } stages[] = {
      {"widest line", most([](const content::StagePlan& p) { return p.line; })},
      {"narrowest line", most([](const content::StagePlan& p) { return -p.line; })},
      {"widest margin", most([](const content::StagePlan& p) { return p.margin; })},
      {"narrowest margin", most([](const content::StagePlan& p) { return -p.margin; })},
      {"special candy", &book.special},
  };
  for (const auto& st : stages) {
    SCOPED_TRACE(st.why);
    const content::StagePlan& plan = *st.plan;
    const float half = plan.line / 2 * ppu, broken = std::max(plan.line / 2, 0.09f) * ppu;
    const Layer layers[] = {
        {"inside", plan.margin * ppu + 2, [&](const LineField& f) { return content::PaintInnerPiece(f, *disc, plan.margin * ppu); }},
        {"line", half + 6, [&](const LineField& f) { return content::PaintPressedLine(f, *disc, half); }},
        {"broken", broken * 1.9f + 2, [&](const LineField& f) { return content::PaintBrokenInterior(f, broken); }},
    };
    std::vector<engine::Vec2> px;
    for (engine::Vec2 v : plan.outline) px.push_back(engine::Vec2{n / 2.f, n / 2.f} + v * ppu);
    float farthest = 0;
    for (const Layer& l : layers) farthest = std::max(farthest, l.reach);
    const LineField far = content::MeasureLine(px, n, farthest + 8);
    for (const Layer& l : layers) {
      SCOPED_TRACE(l.name);
      const engine::ImagePtr own = l.paint(content::MeasureLine(px, n, l.reach));
      const engine::ImagePtr shared = l.paint(far);
      ASSERT_EQ(own->rgba.size(), shared->rgba.size());
      size_t differ = 0;
      for (size_t i = 0; i < own->rgba.size(); ++i) differ += own->rgba[i] != shared->rgba[i];
      EXPECT_EQ(differ, 0u) << "bytes that differ";
    }
  }
}
}  // namespace
