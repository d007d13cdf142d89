#include "carving/kernels/piece.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "carving/kernels/brush_cut.h"
#include "carving/kernels/solid.h"
#include "masks.h"

namespace {

using namespace carving::kernels;
using carving_test::FloodIslands;
using carving_test::FromArt;

// A layer with several islands of every size and a soft, partly cut fringe.
engine::Image CutUpLayer(std::mt19937& rng) {
  engine::Image m = carving_test::RandomMask(carving_test::MaskKind::kBlobs, 90, 70, rng);
  std::uniform_real_distribution<float> u(0, 1);
  const engine::Image brush = carving_test::DiscBrush(10, 0.5f);
  for (int k = 0; k < 12; ++k)
    SliceCut(m, brush, {u(rng) * 90, u(rng) * 70}, {u(rng) * 90, u(rng) * 70}, 2 + u(rng) * 4, {1, 1, 1, 1});
  for (int k = 0; k < 40; ++k) m.Pixel((int)(u(rng) * 90), (int)(u(rng) * 70))[3] = (uint8_t)(u(rng) * 255);
  return m;
}

// Each piece holds exactly its island's solid pixels, copied unchanged;
// nothing else in it is solid, its fringe stays within reach of the island
// and never exceeds the layer's alpha.
TEST(Pieces, HoldExactlyTheirIslandAndConserveSolidPixels) {
  const PieceOptions options[] = {{0, -1}, {1, -1}, {3, -1}, {6, -1}, {3, 0}, {2, 200}};
  for (int seed = 0; seed < 12; ++seed) {
    std::mt19937 rng(50 + seed);
    const engine::Image layer = CutUpLayer(rng);
    std::vector<int> labels;
    const auto plain = FloodIslands(layer, &labels);
    const IslandMap map = BuildIslandMap(layer);
    ASSERT_GE(map.islands.size(), 2u) << seed;
    for (const PieceOptions& o : options) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " feather " << o.feather << " heal " << o.heal_threshold);
      const std::vector<Piece> pieces = SplitIntoPieces(layer, map, o);
      ASSERT_EQ(pieces.size(), plain.size());
      int total = 0;
      for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        ASSERT_EQ(p.rect, PieceRect(map.islands[i], layer.width, layer.height, o));
        ASSERT_EQ(p.mask.width, p.rect.Width());
        ASSERT_EQ(p.mask.height, p.rect.Height());
        const int solid = CountSolid(p.mask);
        EXPECT_EQ(solid, plain[i].pixels);
        EXPECT_EQ(p.solid, plain[i].pixels);
        total += solid;
        for (int y = 0; y < p.mask.height; ++y)
          for (int x = 0; x < p.mask.width; ++x) {
            const int lx = x + p.rect.x0, ly = y + p.rect.y0;
            const uint8_t* got = p.mask.Pixel(x, y);
            const uint8_t* src = layer.Pixel(lx, ly);
            if (labels[(size_t)ly * layer.width + lx] == (int)i) {
              ASSERT_TRUE(std::equal(got, got + 4, src)) << lx << "," << ly;
              continue;
            }
            ASSERT_LT(got[3], 128) << lx << "," << ly;
            ASSERT_LE(got[3], src[3]);
            if (got[3] == 0) continue;
            ASSERT_GE(o.feather, 1) << "the plain split has no fringe";
            ASSERT_TRUE(std::equal(got, got + 3, src));
            // Within f + 1 of some island pixel.
            bool near = false;
            const int f = o.feather;
            for (int dy = -f; dy <= f && !near; ++dy)
              for (int dx = -f; dx <= f && !near; ++dx) {
                const int qx = lx + dx, qy = ly + dy;
                near = qx >= 0 && qy >= 0 && qx < layer.width && qy < layer.height && dx * dx + dy * dy < (f + 1) * (f + 1) &&
                       labels[(size_t)qy * layer.width + qx] == (int)i;
              }
            ASSERT_TRUE(near) << lx << "," << ly;
          }
      }
      EXPECT_EQ(total, CountSolid(layer));
    }
  }
}

// A piece's map can be made from the layer's, without searching its mask.
TEST(Pieces, PieceMapMatchesASearchOfThePieceMask) {
  for (int seed = 0; seed < 6; ++seed) {
    std::mt19937 rng(90 + seed);
    const engine::Image layer = CutUpLayer(rng);
    const IslandMap map = BuildIslandMap(layer);
    for (const Island& island : map.islands) {
      const Piece p = MakePiece(layer, map, island, {3, -1});
      const IslandMap direct = PieceIslandMap(map, island, p.rect);
      const IslandMap searched = BuildIslandMap(p.mask);
      ASSERT_EQ(direct.islands, searched.islands);
      ASSERT_EQ(direct.solid, searched.solid);
      ASSERT_EQ(direct.rows.size(), searched.rows.size());
      for (size_t y = 0; y < direct.rows.size(); ++y) {
        ASSERT_EQ(direct.rows[y].size(), searched.rows[y].size());
        for (size_t k = 0; k < direct.rows[y].size(); ++k) {
          ASSERT_EQ(direct.rows[y][k].x0, searched.rows[y][k].x0);
          ASSERT_EQ(direct.rows[y][k].x1, searched.rows[y][k].x1);
        }
      }
    }
  }
}

TEST(Pieces, RectangleRule) {
  const Island big{{10, 20, 30, 40}, 300, 12, 0};
  const Island edge{{0, 0, 5, 5}, 20, 0, 0};
  struct Case {
    const Island* island;
    PieceOptions o;
    engine::IntRect expect;
  };
  const Case cases[] = {
      {&big, {0, -1}, {10, 20, 30, 40}},    // plain: the bounds
      {&big, {0, 10}, {10, 20, 30, 40}},    // plain ignores healing
      {&big, {3, -1}, {7, 17, 33, 43}},     // grown by the feather
      {&edge, {3, -1}, {0, 0, 8, 8}},       // clamped to the mask
      {&big, {3, 300}, {0, 0, 100, 50}},    // healed: the whole mask
      {&big, {3, 301}, {7, 17, 33, 43}},    // too small to heal
      {&edge, {2, 0}, {0, 0, 100, 50}},     // a threshold of 0 heals all
  };
  for (const Case& c : cases) EXPECT_EQ(PieceRect(*c.island, 100, 50, c.o), c.expect);
}

// Softening follows the distance to the island: strong next to it, fading
// further out; the other island's solid pixels close by drop below solid.
TEST(Pieces, FringeFallsOffWithDistance) {
  const engine::Image layer = FromArt({
      "#######",
      ".######",
      "#.#####",
      "#.#####",
  });
  const IslandMap map = BuildIslandMap(layer);
  ASSERT_EQ(map.islands.size(), 2u);  // column 0 of rows 0..1, and the rest
  const Piece p = MakePiece(layer, map, map.islands[0], {2, -1});
  ASSERT_EQ(p.rect, (engine::IntRect{0, 0, 3, 4}));
  auto ramp = [](double d) { return (uint8_t)std::lround(127.0 * (3 - d) / 2); };
  EXPECT_EQ(p.mask.Alpha(0, 0), 255);
  EXPECT_EQ(p.mask.Alpha(0, 1), 255);
  EXPECT_EQ(p.mask.Alpha(1, 0), 0);                   // empty in the layer
  EXPECT_EQ(p.mask.Alpha(1, 2), ramp(std::sqrt(2.0)));  // touches the island at a corner
  EXPECT_EQ(p.mask.Alpha(2, 1), ramp(2));
  EXPECT_EQ(p.mask.Alpha(2, 3), ramp(std::sqrt(8.0)));
  EXPECT_EQ(CountSolid(p.mask), 2);
}

// A piece's pixels change hands when it moves (an Image's own move copies
// them, a megabyte for a candy's big piece), and the one moved from is left
// empty rather than holding another's pixels.
TEST(Pieces, ChangeHandsWithoutCopyingTheirPixels) {
  std::mt19937 rng(7);
  const engine::Image layer = CutUpLayer(rng);
  const IslandMap map = BuildIslandMap(layer);
  std::vector<Piece> pieces = SplitIntoPieces(layer, map, {3, -1});
  ASSERT_GE(pieces.size(), 2u);
  std::vector<const uint8_t*> at;
  for (const Piece& p : pieces) at.push_back(p.mask.rgba.data());
  std::vector<Piece> moved;  // grows as it goes: moved again on the way
  for (Piece& p : pieces) moved.push_back(std::move(p));
  Piece assigned;
  assigned = std::move(moved.back());
  moved.back() = std::move(assigned);
  for (size_t i = 0; i < moved.size(); ++i) {
    EXPECT_EQ(moved[i].mask.rgba.data(), at[i]) << i;
    EXPECT_EQ(moved[i].mask.width, moved[i].rect.Width()) << i;
    EXPECT_EQ(moved[i].mask.height, moved[i].rect.Height()) << i;
    EXPECT_EQ(moved[i].mask.rgba.size(), (size_t)moved[i].rect.Area() * 4) << i;
    EXPECT_EQ(pieces[i].mask.width, 0) << i;
    EXPECT_TRUE(pieces[i].mask.rgba.empty()) << i;
  }
}

}  // namespace
