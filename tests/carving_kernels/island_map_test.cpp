/*
 * Checks that an IslandMap, which holds a mask's edge-connected groups of solid pixels and the
 * runs that make them up in each row, stays right while pixels are cleared. The mask is edited
 * first; UpdateIslandMap then gets the map from before the edit, the edited mask and a rectangle
 * around the edits. SameAsFlood judges the outcome against a flood fill. The random test chains
 * cuts, updates and checks, and after some splits goes on with the mask and map of one piece in
 * place of the layer's.
 */
#include "carving/kernels/island_map.h"

#include <gtest/gtest.h>

#include <random>

#include "carving/kernels/brush_cut.h"
#include "carving/kernels/piece.h"
#include "carving/kernels/solid.h"
#include "masks.h"

namespace {

using namespace carving::kernels;
using carving_test::FloodIslands;
using carving_test::FromArt;
using carving_test::MaskKind;

// The map must agree with a full search of the mask (ValidateIslandMap), and
// the full search must say exactly what a flood fill says: its runs are the
// mask's solid pixels with each run's id naming its island.
::testing::AssertionResult SameAsFlood(const IslandMap& updated, const engine::Image& mask) {
  // Only this call looks at `updated`; everything below examines a map built afresh from the mask.
  // A wrong update is therefore caught by ValidateIslandMap alone, and the comparison with the
  // flood fill shows that the full search it is held to is right.
  if (std::string why = ValidateIslandMap(updated, mask); !why.empty()) return ::testing::AssertionFailure() << why;
  const IslandMap map = BuildIslandMap(mask);
  std::vector<int> labels;
  const auto plain = FloodIslands(mask, &labels);
  if (map.islands.size() != plain.size())
    return ::testing::AssertionFailure() << map.islands.size() << " islands, flood fill finds " << plain.size();
  int total = 0;
  // Islands are compared index by index, so both sides must number them in the same order: by
  // lowest row, then by leftmost pixel in that row.
  for (size_t i = 0; i < plain.size(); ++i) {
    const Island& a = map.islands[i];
    const auto& b = plain[i];
    if (a.bounds != b.bounds || a.pixels != b.pixels || a.first_x != b.first_x)
      return ::testing::AssertionFailure()
             << "island " << i << ": bounds " << a.bounds.x0 << "," << a.bounds.y0 << "," << a.bounds.x1 << ","
             << a.bounds.y1 << " pixels " << a.pixels << " first_x " << a.first_x << "; flood fill: " << b.bounds.x0
             << "," << b.bounds.y0 << "," << b.bounds.x1 << "," << b.bounds.y1 << " pixels " << b.pixels
             << " first_x " << b.first_x;
    // Runs carry an island's id, not its place in `islands`; number_of_id turns the one into the
    // other.
    if (map.number_of_id[a.id] != (int)i) return ::testing::AssertionFailure() << "id table wrong for " << i;
    total += b.pixels;
  }
  if (map.solid != total) return ::testing::AssertionFailure() << "solid " << map.solid << " vs " << total;
  for (int y = 0; y < mask.height; ++y) {
    int x = 0;
    for (const Run& run : map.rows[(size_t)y]) {
      // Here x is the end of the previous run, or 0 before the first. After a run ending at 3, a
      // start at 2 overlaps and a start at 3 touches, which should have been one run; 4 is fine.
      // The x > 0 test lets the first run start at column 0.
      if (run.x0 >= run.x1 || run.x0 < x || (x > 0 && run.x0 == x))
        return ::testing::AssertionFailure() << "row " << y << " runs out of order or touching";
      // Pixels between runs must carry no label, or a solid pixel was left out. The loop after the
      // last run checks the rest of the row the same way.
      for (; x < run.x0; ++x)
        if (labels[(size_t)y * mask.width + x] >= 0) return ::testing::AssertionFailure() << "missed " << x << "," << y;
      for (; x < run.x1; ++x)
        if (labels[(size_t)y * mask.width + x] != map.number_of_id[run.id])
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << " in the wrong run";
    }
    for (; x < mask.width; ++x)
      if (labels[(size_t)y * mask.width + x] >= 0) return ::testing::AssertionFailure() << "missed " << x << "," << y;
  }
  return ::testing::AssertionSuccess();
}

TEST(IslandMap, ValidationNamesEveryKindOfWrongMap) {
  // The last string is row 0, so the right-hand shape, which reaches down to it, is island 0 and
  // the left block is island 1.
  const engine::Image m = FromArt({
      "##..#",
      "##..#",
      "...##",
  });
  const IslandMap good = BuildIslandMap(m);
  ASSERT_EQ(good.islands.size(), 2u);
  // The unspoilt map has to pass first, or the failures expected below would prove nothing.
  ASSERT_EQ(ValidateIslandMap(good, m), "");
  struct Case {
    const char* what;
    void (*spoil)(IslandMap&);
  } cases[] = {
      {"a pixel count", [](IslandMap& w) { w.islands[0].pixels -= 1; }},
      {"the solid total", [](IslandMap& w) { w.solid += 1; }},
      {"bounds", [](IslandMap& w) { w.islands[1].bounds.x1 += 1; }},
      {"a first pixel", [](IslandMap& w) { w.islands[0].first_x += 1; }},
      {"the numbering", [](IslandMap& w) { std::swap(w.islands[0], w.islands[1]); }},
      {"the id table", [](IslandMap& w) { std::swap(w.number_of_id[0], w.number_of_id[1]); }},
      {"a run's island", [](IslandMap& w) { w.rows[2][0].id = w.rows[0][0].id; }},  // left block, named as the right
      {"a run's extent", [](IslandMap& w) { w.rows[1][0].x1 -= 1; }},
      {"a lost island", [](IslandMap& w) { w.islands.pop_back(); }},
      {"the size", [](IslandMap& w) { w.rows.pop_back(); }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one fault from hiding or undoing another.
    IslandMap wrong = good;
    c.spoil(wrong);
    EXPECT_NE(ValidateIslandMap(wrong, m), "") << c.what;
  }
}

TEST(IslandMap, NumbersIslandsFromTheBottomRowAndNeverJoinDiagonals) {
  const engine::Image m = FromArt({
      "##....#",  // row 4
      "##...#.",  // row 3: touches row 4's pixel only at a corner
      ".......",  // row 2
      "....###",  // row 1
      ".#.....",  // row 0
  });
  const IslandMap map = BuildIslandMap(m);
  ASSERT_EQ(map.islands.size(), 5u);
  // Each entry starts with bounds, pixel count and first x. The block at x = 0 and the pixel at x
  // = 5 both start on row 3, so the smaller x is numbered first.
  const std::vector<Island> expect = {
      {{1, 0, 2, 1}, 1, 1, 0}, {{4, 1, 7, 2}, 3, 4, 1}, {{0, 3, 2, 5}, 4, 0, 2},
      {{5, 3, 6, 4}, 1, 5, 3}, {{6, 4, 7, 5}, 1, 6, 4}};
  EXPECT_EQ(map.islands, expect);
  EXPECT_EQ(map.solid, 10);
  EXPECT_TRUE(SameAsFlood(map, m));
}

// Clears the pixels of `cut` by hand and updates over the union of them.
IslandUpdate ClearAndUpdate(IslandMap& map, engine::Image& m, const std::vector<engine::IntRect>& cut) {
  engine::IntRect all;
  for (const auto& r : cut) {
    // There is no clipping here, so the rectangles passed in must lie inside the mask.
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) m.Pixel(x, y)[3] = 0;
    all.Include(r);
  }
  // The map still describes the mask before the clearing; the union may also take in pixels that
  // no rectangle touched.
  return UpdateIslandMap(map, m, all);
}

engine::Image Disc(int size, float radius, float inner = 0) {
  engine::Image m(size, size, {1, 1, 1, 0});
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float d = std::hypot(x + 0.5f - size / 2.f, y + 0.5f - size / 2.f);
      if (d < radius && d >= inner) m.Pixel(x, y)[3] = 255;
    }
  return m;
}

TEST(IslandMap, GrooveInsideTheCandyIsSettledNearTheCut) {
  engine::Image m = Disc(200, 90);
  IslandMap map = BuildIslandMap(m);
  // A groove grown step by step, like the needle's.
  for (int x = 60; x < 140; x += 4) {
    // Each rectangle is 6 wide but moves on by 4, so it overlaps the last by 2 columns and removes
    // 32 new pixels. The groove ends at x = 142, well inside a disc that spans 10 to 190, so
    // material remains all round it.
    const IslandUpdate u = ClearAndUpdate(map, m, {{x, 96, x + 6, 104}});
    ASSERT_GT(u.removed, 0);
    EXPECT_FALSE(u.separated);
    EXPECT_FALSE(u.whole) << x;
  }
  EXPECT_TRUE(SameAsFlood(map, m));
}

TEST(IslandMap, RingCutOnceStaysWholeCutTwiceSeparates) {
  engine::Image m = Disc(120, 50, 40);
  IslandMap map = BuildIslandMap(m);
  // At this height the ring's left side lies at about x = 10 to 20, so the cut goes right through
  // it and leaves an open C. The second cut does the same on the right and parts the upper half
  // from the lower.
  IslandUpdate u = ClearAndUpdate(map, m, {{0, 55, 30, 65}});
  EXPECT_FALSE(u.separated);
  EXPECT_TRUE(u.whole);  // the two ends meet only round the far side
  EXPECT_EQ(map.islands.size(), 1u);
  EXPECT_TRUE(SameAsFlood(map, m));
  u = ClearAndUpdate(map, m, {{90, 55, 120, 65}});
  EXPECT_TRUE(u.separated);
  EXPECT_EQ(map.islands.size(), 2u);
  EXPECT_TRUE(SameAsFlood(map, m));
}

TEST(IslandMap, LosingItsFirstPixelsCanRenumberAnIsland) {
  engine::Image m = FromArt({
      "##...##",
      "##...##",
      "##...##",
      "##.....",
  });
  IslandMap map = BuildIslandMap(m);
  ASSERT_EQ(map.islands[0].bounds.x0, 0);  // the left block starts lower
  // The left block now starts on row 2 and the right one on row 1, so the two swap numbers
  // although neither was split.
  const IslandUpdate u = ClearAndUpdate(map, m, {{0, 0, 2, 2}});
  EXPECT_FALSE(u.separated);
  ASSERT_EQ(map.islands.size(), 2u);
  EXPECT_EQ(map.islands[0].bounds, (engine::IntRect{5, 1, 7, 4}));
  EXPECT_EQ(map.islands[1].bounds, (engine::IntRect{0, 2, 2, 4}));
  EXPECT_TRUE(SameAsFlood(map, m));
}

TEST(IslandMap, VanishedIslandsAreDroppedAndAddedPixelsRebuild) {
  engine::Image m = FromArt({
      "#.#.#",
      ".....",
      "#.#.#",
  });
  IslandMap map = BuildIslandMap(m);
  ASSERT_EQ(map.islands.size(), 6u);
  IslandUpdate u = ClearAndUpdate(map, m, {{0, 0, 3, 1}});
  EXPECT_FALSE(u.rebuilt);
  // The rectangle also covers the empty pixel at x = 1, which is not counted.
  EXPECT_EQ(u.removed, 2);
  EXPECT_TRUE(SameAsFlood(map, m));
  // Alpha 200 makes a solid pixel where there was none. An update that only takes pixels away
  // cannot describe that, so the map is built again.
  m.Pixel(1, 1)[3] = 200;
  m.Pixel(3, 1)[3] = 0;
  u = UpdateIslandMap(map, m, {1, 1, 4, 2});
  EXPECT_TRUE(u.rebuilt);
  EXPECT_TRUE(SameAsFlood(map, m));
}

// Long random runs of stamps and slices, a few per frame, each frame followed
// by an update over the frame's cleared bounds; after a split the layer
// sometimes carries on as its first piece, as the game does.
TEST(IslandMap, RandomCutsAgreeWithAFloodFillEveryFrame) {
  const MaskKind kinds[] = {MaskKind::kBlobs, MaskKind::kLines, MaskKind::kRings, MaskKind::kNoise,
                            MaskKind::kCheckerNoise};
  // Totals over all seeds, checked at the end so that the test fails if the random cuts stop
  // reaching splits or locally settled updates.
  int frames = 0, separations = 0, local = 0;
  for (int seed = 0; seed < 30; ++seed) {
    std::mt19937 rng(1000 + seed);
    std::uniform_real_distribution<float> u(0, 1);
    const MaskKind kind = kinds[seed % 5];
    int w = 20 + (int)(u(rng) * 70), h = 20 + (int)(u(rng) * 70);
    engine::Image m = carving_test::RandomMask(kind, w, h, rng);
    const engine::Image brushes[] = {carving_test::DiscBrush(12, 0.3f), carving_test::DiscBrush(5, 0),
                                     carving_test::NoiseBrush(6, 6, rng)};
    IslandMap map = BuildIslandMap(m);
    ASSERT_TRUE(SameAsFlood(map, m)) << "seed " << seed;
    engine::Vec2 needle{u(rng) * w, u(rng) * h};
    for (int frame = 0; frame < 150 && map.solid > 0; ++frame, ++frames) {
      CutResult cuts;
      const int n = 1 + (int)(u(rng) * 3);
      for (int k = 0; k < n; ++k) {
        // The distribution may round up to exactly 1, which would give index 3; the remainder
        // brings it back to 0.
        const engine::Image& brush = brushes[(size_t)(u(rng) * 3) % 3];
        // Usually up to 15% of the shorter side, and in about 3% of cuts up to 80%: for a side of
        // 50, at most 8.5 or 41.
        const float size = 1 + u(rng) * std::min(w, h) * (u(rng) < 0.03f ? 0.8f : 0.15f);
        const engine::Vec2 next{std::clamp(needle.x + (u(rng) - 0.5f) * 12, 0.f, (float)w),
                                std::clamp(needle.y + (u(rng) - 0.5f) * 12, 0.f, (float)h)};
        if (u(rng) < 0.5f)
          cuts.Include(StampCut(m, brush, next, {size, size * (0.5f + u(rng))}, u(rng) * 360, {1, 1, 1, 1}));
        else
          cuts.Include(SliceCut(m, brush, needle, next, 1 + u(rng) * 5, {1, 1, 1, 0.5f + u(rng) / 2}));
        needle = next;
      }
      // Either rectangle must do: the tight one or the wider changed one.
      const IslandUpdate up = UpdateIslandMap(map, m, frame % 2 ? cuts.cleared : cuts.changed);
      // Several cuts share one update, yet the sums agree: cuts never add alpha, so a pixel can
      // stop being solid only once.
      ASSERT_EQ(up.removed, cuts.solid_lost);
      ASSERT_TRUE(SameAsFlood(map, m)) << "seed " << seed << " frame " << frame;
      ASSERT_EQ(map.solid, CountSolid(m));
      separations += up.separated;
      local += up.windows > 0 && !up.whole;
      if (up.separated && map.islands[0].pixels >= 100 && u(rng) < 0.5f) {
        const PieceOptions opt{(int)(u(rng) * 4), -1};
        // The order matters: the piece is made while `m` and `map` still describe the whole layer,
        // the map is then reduced to the piece's rectangle, and the mask is replaced last.
        Piece first = MakePiece(m, map, map.islands[0], opt);
        map = PieceIslandMap(map, map.islands[0], first.rect);
        m = std::move(first.mask);
        w = m.width;
        h = m.height;
        // The piece has its own size and origin, so the old needle position means nothing in it.
        needle = {u(rng) * w, u(rng) * h};
        ASSERT_TRUE(SameAsFlood(map, m)) << "piece, seed " << seed << " frame " << frame;
      }
    }
  }
  // The run must have gone through the interesting paths.
  EXPECT_GT(separations, 100);
  EXPECT_GT(local, 100);
  EXPECT_GT(frames, 3000);
}

}  // namespace
