/*
 * Checks brush cuts by comparing the alpha bytes they leave and the CutResult they report with
 * values worked out by hand or by a plain recount. StampCut and SliceCut take their strength from
 * the alpha of the colour argument, while CutWithBrush takes a ready placement, a strength and a
 * repeat count. Cuts edit the layer in place, so tests that compare before and after keep a copy
 * first. A pixel is solid from alpha 128 up: `changed` bounds the pixels whose alpha moved,
 * `cleared` those that stopped being solid.
 */
#include "carving/kernels/brush_cut.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "carving/kernels/solid.h"
#include "masks.h"

namespace {

using namespace carving::kernels;
using carving_test::DiscBrush;
using carving_test::NoiseBrush;

engine::Image Opaque(int w, int h) { return engine::Image(w, h, {0.5f, 0.5f, 0.5f, 1.f}); }

// Exactly the pixels whose centres fall inside the placed square are cut.
struct CoverCase {
  const char* name;
  bool slice;
  engine::Vec2 a, b;  // stamp: centre, size; slice: start, end
  // Degrees for a stamp, so 90 turns the 6 by 4 footprint into 4 by 6. For a slice it is the full
  // width across the line, so 2 along y = 5 covers rows 4 and 5.
  float angle_or_thickness;
  // Half open: centre 10 with size 6 spans 7 to 13 and cuts columns 7 to 12. The corner case spans
  // -2 to 4 and is clipped to 0 to 4.
  engine::IntRect expect;
};

TEST(BrushCut, HardBrushCutsExactlyThePixelCentresItCovers) {
  const CoverCase cases[] = {
      {"stamp", false, {10, 10}, {6, 4}, 0, {7, 8, 13, 12}},
      {"stamp turned a quarter", false, {10, 10}, {6, 4}, 90, {8, 7, 12, 13}},
      {"stamp on a pixel centre", false, {10.5f, 10.5f}, {3, 3}, 0, {9, 9, 12, 12}},
      {"stamp past the corner", false, {1, 1}, {6, 6}, 0, {0, 0, 4, 4}},
      {"slice along x", true, {2, 5}, {12, 5}, 2, {2, 4, 12, 6}},
      {"slice along -y", true, {6, 15}, {6, 3}, 4, {4, 3, 8, 15}},
  };
  const engine::Image brush(8, 8, {1, 1, 1, 1});
  for (const CoverCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Image layer = Opaque(20, 20);
    const CutResult r = c.slice ? SliceCut(layer, brush, c.a, c.b, c.angle_or_thickness, engine::Color::White())
                                : StampCut(layer, brush, c.a, c.b, c.angle_or_thickness, engine::Color::White());
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const bool inside = x >= c.expect.x0 && x < c.expect.x1 && y >= c.expect.y0 && y < c.expect.y1;
        ASSERT_EQ(layer.Alpha(x, y), inside ? 0 : 255) << x << "," << y;
      }
    EXPECT_EQ(r.changed, c.expect);
    EXPECT_EQ(r.cleared, c.expect);
    // The layer starts at alpha 255 and the cut pixels end at 0, so each of them is a solid pixel
    // lost and the count equals the area.
    EXPECT_EQ(r.solid_lost, (int)c.expect.Area());
  }
}

// The expected byte is layer alpha * (1 - brush alpha / 255 * strength), rounded to nearest: 1
// under a brush of 10 leaves 0.96 and stays 1, while 3 at strength 0.9 leaves 0.3 and drops to 0.
TEST(BrushCut, AlphaScalesByBrushAlphaTimesStrength) {
  struct Case {
    uint8_t layer_alpha, brush_alpha;
    float strength;
    uint8_t expect;
  };
  const Case cases[] = {
      {200, 255, 1.f, 0},   {200, 255, 0.5f, 100}, {255, 128, 1.f, 127}, {200, 0, 1.f, 200},
      {200, 255, 0.f, 200}, {1, 10, 1.f, 1},       {3, 255, 0.9f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (int)c.layer_alpha << " " << (int)c.brush_alpha << " " << c.strength);
    engine::Image layer(5, 5, {1, 1, 1, c.layer_alpha / 255.f});
    const engine::Image brush(4, 4, {1, 1, 1, c.brush_alpha / 255.f});
    StampCut(layer, brush, {2.5f, 2.5f}, {5, 5}, 0, {1, 1, 1, c.strength});
    EXPECT_EQ(layer.Alpha(2, 2), c.expect);
  }
}

TEST(BrushCut, ZeroLengthSliceAndEmptyBrushCutNothing) {
  engine::Image layer = Opaque(16, 16);
  const engine::Image before = layer;
  const engine::Image brush(4, 4, {1, 1, 1, 1});
  EXPECT_EQ(SliceCut(layer, brush, {8, 8}, {8, 8}, 6, engine::Color::White()).changed, engine::IntRect{});
  EXPECT_EQ(StampCut(layer, engine::Image(), {8, 8}, {6, 6}, 0, engine::Color::White()).changed, engine::IntRect{});
  EXPECT_EQ(StampCut(layer, brush, {8, 8}, {0, 6}, 0, engine::Color::White()).changed, engine::IntRect{});
  EXPECT_EQ(layer.rgba, before.rgba);
}

// Random cuts on random alpha: never adds alpha, never touches colour, the
// reported bounds are the tight bounds of what changed, and the solid loss
// matches a recount.
TEST(BrushCut, RandomCutsOnlyRemoveAndReportExactly) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> u(0, 1);
  const engine::Image brushes[] = {DiscBrush(16, 0.4f), DiscBrush(9, 0), NoiseBrush(7, 5, rng),
                                   engine::Image(3, 3, {1, 1, 1, 1})};
  for (int round = 0; round < 300; ++round) {
    const int w = 8 + (int)(u(rng) * 60), h = 8 + (int)(u(rng) * 60);
    engine::Image layer = carving_test::RandomMask(carving_test::MaskKind::kNoise, w, h, rng);
    const engine::Image before = layer;
    // The kind of cut below follows round % 2, so slices run with the soft disc and the noise
    // brush, stamps with the hard disc and the full square.
    const engine::Image& brush = brushes[round % 4];
    const engine::Color colour{1, 1, 1, u(rng) < 0.3f ? u(rng) : 1.f};
    // Ranges from -0.2 to 1.2 times the layer size, -10 to 60 for w = 50, so that some cuts hang
    // over the edge and have to be clipped.
    const engine::Vec2 p{u(rng) * w * 1.4f - w * 0.2f, u(rng) * h * 1.4f - h * 0.2f};
    CutResult r;
    if (round % 2)
      r = StampCut(layer, brush, p, {1 + u(rng) * w, 1 + u(rng) * h}, u(rng) * 360, colour);
    else
      r = SliceCut(layer, brush, p, {u(rng) * w, u(rng) * h}, 1 + u(rng) * 12, colour);

    engine::IntRect changed, cleared;
    int lost = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* a = before.Pixel(x, y);
        const uint8_t* b = layer.Pixel(x, y);
        ASSERT_LE(b[3], a[3]);
        ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]);
        if (b[3] != a[3]) changed.Include({x, y, x + 1, y + 1});
        // Going from 200 to 150, or from 100 to 0, changes a pixel without clearing it; only a
        // fall through 128 is solid loss.
        if (a[3] >= 128 && b[3] < 128) {
          cleared.Include({x, y, x + 1, y + 1});
          ++lost;
        }
      }
    ASSERT_EQ(r.changed, changed) << "round " << round;
    ASSERT_EQ(r.cleared, cleared) << "round " << round;
    ASSERT_EQ(r.solid_lost, lost);
    ASSERT_EQ(CountSolid(before) - r.solid_lost, CountSolid(layer));
    ASSERT_EQ(CountSolid(layer), carving_test::PlainCount(layer));
  }
}

TEST(SolidCount, MatchesAPlainCountOnOddWidthsAndRectangles) {
  std::mt19937 rng(7);
  // 63, 64, 65 and 130 sit at or next to multiples of 64, where a count that works in blocks would
  // slip at the row ends.
  for (int w : {1, 63, 64, 65, 130}) {
    engine::Image m = carving_test::RandomMask(carving_test::MaskKind::kNoise, w, 9, rng);
    EXPECT_EQ(CountSolid(m), carving_test::PlainCount(m)) << w;
    int in_rect = 0;
    for (int y = 2; y < 7; ++y)
      for (int x = w / 3; x < w; ++x) in_rect += m.Alpha(x, y) >= 128;
    // The right edge lies 5 past the mask, so the count must clip it and agree with the loop
    // above, which stops at w.
    EXPECT_EQ(CountSolid(m, {w / 3, 2, w + 5, 7}), in_rect) << w;
  }
}

}  // namespace

// One pass that cuts `times` over leaves the same pixels and reports the
// same result as that many separate cuts (the candy's crack is ten).
TEST(BrushCut, RepeatedCutInOnePassEqualsSeparateCuts) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> u(0, 1);
  const engine::Image brushes[] = {DiscBrush(16, 0.4f), NoiseBrush(9, 7, rng)};
  for (int round = 0; round < 60; ++round) {
    const int w = 10 + (int)(u(rng) * 50), h = 10 + (int)(u(rng) * 50);
    const engine::Image start = carving_test::RandomMask(carving_test::MaskKind::kNoise, w, h, rng);
    const engine::Image& brush = brushes[round % 2];
    // At 0.15 an opaque brush takes alpha 255 through about 217, 184, 156 and 133 to 113, so the
    // pixel is cleared only by the fifth cut.
    const float strength = round % 3 ? 0.15f + 0.3f * u(rng) : 1.f;  // weak cuts need several passes
    const int times = 1 + round % 12;
    const engine::Affine2 placement = StampPlacement({u(rng) * w, u(rng) * h}, {4 + u(rng) * w, 4 + u(rng) * h}, u(rng) * 360);

    engine::Image one_by_one = start, batched = start;
    CutResult separate;
    for (int k = 0; k < times; ++k) separate.Include(CutWithBrush(one_by_one, brush, placement, strength));
    // The batched pass has to round after each repeat as separate cuts do. At strength 0.15, alpha
    // 3 gives 2.55 and rounds back to 3 every time, whereas one multiplication by 0.85 to the
    // tenth would give 0.59 and leave 1.
    const CutResult together = CutWithBrush(batched, brush, placement, strength, times);
    ASSERT_EQ(batched.rgba, one_by_one.rgba) << "round " << round;
    ASSERT_EQ(together.changed, separate.changed) << "round " << round;
    ASSERT_EQ(together.cleared, separate.cleared) << "round " << round;
    ASSERT_EQ(together.solid_lost, separate.solid_lost) << "round " << round;
  }
  engine::Image layer = Opaque(8, 8);
  EXPECT_EQ(CutWithBrush(layer, DiscBrush(8, 0), StampPlacement({4, 4}, {8, 8}, 0), 1, 0).changed, engine::IntRect{});
}

// A brush sampled ahead on another thread cuts as one sampled at the cut,
// and once its pixels are marked changed it is sampled again: the samples
// kept for all threads never serve a changed brush.
TEST(BrushCut, ABrushPreparedBesideCutsAsAFreshOneAndIsSampledAgainOnceChanged) {
  std::mt19937 rng(5);
  engine::Image brush = NoiseBrush(9, 7, rng);
  // Joining at once means the samples are complete before the first cut, and the brush is not
  // edited while the thread reads it.
  std::thread([&] { PrepareBrush(brush); }).join();
  const engine::Image start = carving_test::RandomMask(carving_test::MaskKind::kNoise, 40, 30, rng);
  const engine::Affine2 placement = StampPlacement({20, 15}, {30, 30}, 25);
  auto cut_with = [&](const engine::Image& b) {
    engine::Image m = start;
    CutWithBrush(m, b, placement, 0.7f, 3);
    return m.rgba;
  };
  const engine::Image twin = brush;  // a copy is a picture of its own, sampled at its cut
  EXPECT_EQ(cut_with(brush), cut_with(twin));
  for (size_t i = 3; i < brush.rgba.size(); i += 4) brush.rgba[i] = (uint8_t)(255 - brush.rgba[i]);
  // Must follow the direct write to the bytes and come before the next cut, or the kept samples
  // would still be those of the old alpha.
  brush.MarkAllChanged();
  const engine::Image changed_twin = brush;
  EXPECT_EQ(cut_with(brush), cut_with(changed_twin));
  // `twin` still has the old alpha. Without this check the equality above could also hold if both
  // brushes were cut with the same stale samples.
  EXPECT_NE(cut_with(brush), cut_with(twin));
}
