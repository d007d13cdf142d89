/*
 * Checks TraceOutlines against independent measures of the same masks: a flood fill gives the
 * island count, order and pixel totals, and Boost tells whether holes lie inside their outer ring.
 * The exact and the simplified test share one table of shapes. Signed areas tie it together, since
 * outer rings must come out positive and holes negative.
 */
#include "carving/kernels/outline.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <cmath>

#include "carving/kernels/solid.h"
#include "masks.h"

namespace {

using namespace carving::kernels;
using carving_test::FromArt;
namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false>;  // counter-clockwise outer

// bg::correct closes the ring and turns it counter-clockwise if needed, so the polygon says
// nothing of the winding; the tests check that with SignedArea on the original ring.
BPolygon ToPolygon(const engine::Ring& ring) {
  BPolygon poly;
  for (auto p : ring) bg::append(poly.outer(), BPoint(p.x, p.y));
  bg::correct(poly);
  return poly;
}

// Samples `inside` at pixel centres, hence the 0.5: the L's x > 4 && x < 14 takes columns 4 to 13,
// ten of them.
engine::Image Shape(int w, int h, auto inside) {
  engine::Image m(w, h, {1, 1, 1, 0});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (inside(x + 0.5, y + 0.5)) m.Pixel(x, y)[3] = 255;
  return m;
}

struct ShapeCase {
  const char* name;
  engine::Image mask;
  std::vector<size_t> holes;  // per island, in scan order
};

std::vector<ShapeCase> Shapes() {
  auto ring = [](double x, double y) {
    const double d = std::hypot(x - 32, y - 32);
    return d < 28 && d >= 15;
  };
  auto disc_two_holes = [](double x, double y) {
    return std::hypot(x - 40, y - 30) < 27 && std::hypot(x - 28, y - 32) >= 7 && std::hypot(x - 52, y - 26) >= 6;
  };
  auto el = [](double x, double y) { return (x > 4 && x < 14 && y > 4 && y < 40) || (x > 4 && x < 34 && y > 4 && y < 14); };
  // The dot is an island of its own, met by the scan after the ring's top, so the expected holes
  // are {1, 0}.
  auto ring_and_dot = [](double x, double y) {
    const double d = std::hypot(x - 20, y - 20);
    return (d < 18 && d >= 10) || d < 4;
  };
  return {
      {"ring", Shape(64, 64, ring), {1}},
      {"disc with two holes", Shape(80, 60, disc_two_holes), {2}},
      {"L shape", Shape(40, 44, el), {0}},
      {"ring with a dot inside", Shape(40, 40, ring_and_dot), {1, 0}},
      {"corner-touching pixels", FromArt({"#.#", ".#.", "#.#"}), {0, 0, 0, 0, 0}},
      {"closed hole", FromArt({"####.", "#..#.", "#..##", "####."}), {1}},
      // Solid pixels meeting at a corner do not close the hole: one ring
      // touching itself at that corner.
      {"hole open at a corner", FromArt({"###..", "#..#.", "#..#.", "####."}), {0}},
  };
}

// Holes are negative, so adding subtracts them: "closed hole" gives 17 for the outer ring and -4
// for the hole, its 13 solid pixels.
double OutlineArea(const Outline& o) {
  double a = SignedArea(o.outer);
  for (const auto& h : o.holes) a += SignedArea(h);
  return a;
}

TEST(Outlines, ExactTraceMatchesEachIslandWithHolesAsHoles) {
  for (const ShapeCase& c : Shapes()) {
    SCOPED_TRACE(c.name);
    const auto islands = carving_test::FloodIslands(c.mask);
    const auto outlines = TraceOutlines(c.mask, 0.f);
    ASSERT_EQ(outlines.size(), islands.size());
    ASSERT_EQ(outlines.size(), c.holes.size());
    for (size_t i = 0; i < outlines.size(); ++i) {
      const Outline& o = outlines[i];
      EXPECT_EQ(OutlineArea(o), islands[i].pixels);
      EXPECT_GT(SignedArea(o.outer), 0);
      ASSERT_EQ(o.holes.size(), c.holes[i]);
      const BPolygon outer = ToPolygon(o.outer);
      for (const auto& h : o.holes) {
        EXPECT_LT(SignedArea(h), 0);
        for (auto p : h) EXPECT_TRUE(bg::covered_by(BPoint(p.x, p.y), outer));
      }
      for (auto p : o.outer) {
        EXPECT_GE(p.x, islands[i].bounds.x0);
        EXPECT_LE(p.x, islands[i].bounds.x1);
        EXPECT_GE(p.y, islands[i].bounds.y0);
        EXPECT_LE(p.y, islands[i].bounds.y1);
      }
    }
  }
}

// Measures to the ring's edges, the last joining back to the first point. Clamping t stops at an
// edge's ends: for (0,0) to (10,0), the point (12,0) gives t 1.2, held at 1, so distance 2.
double DistanceToRing(engine::Vec2 p, const engine::Ring& ring) {
  double best = 1e30;
  for (size_t i = 0; i < ring.size(); ++i) {
    const engine::Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y));
  }
  return best;
}

// Simplified rings use fewer points, stay within the tolerance of the traced
// ones and keep the area close.
TEST(Outlines, SimplifiedRingsStayWithinTolerance) {
  for (const ShapeCase& c : Shapes()) {
    SCOPED_TRACE(c.name);
    const auto exact = TraceOutlines(c.mask, 0.f);
    const auto simple = TraceOutlines(c.mask, 1.f);
    ASSERT_EQ(exact.size(), simple.size());
    for (size_t i = 0; i < exact.size(); ++i) {
      ASSERT_EQ(exact[i].holes.size(), simple[i].holes.size());
      const double area = OutlineArea(exact[i]);
      // The floor of 1.5 governs areas under 100, such as the single pixels; the L's area of 560
      // is allowed 8.4.
      EXPECT_NEAR(OutlineArea(simple[i]), area, std::max(1.5, 0.015 * area));
      EXPECT_LE(simple[i].outer.size(), exact[i].outer.size());
      for (auto p : exact[i].outer) EXPECT_LE(DistanceToRing(p, simple[i].outer), 1.5 + 1e-6);
      for (size_t k = 0; k < exact[i].holes.size(); ++k) {
        EXPECT_LT(SignedArea(simple[i].holes[k]), 0);
        for (auto p : exact[i].holes[k]) EXPECT_LE(DistanceToRing(p, simple[i].holes[k]), 1.5 + 1e-6);
      }
    }
  }
  const auto ring = TraceOutlines(Shapes()[0].mask, 1.f);
  const auto ring_exact = TraceOutlines(Shapes()[0].mask, 0.f);
  // Exact rings returned unchanged would pass every check in the loop; this one demands that
  // simplifying more than halves the points.
  EXPECT_LT(ring[0].outer.size() * 2, ring_exact[0].outer.size());
}

TEST(Outlines, SubRectangleTracesOnlyWhatIsInside) {
  const engine::Image m = Shapes()[1].mask;
  const engine::IntRect rect{30, 10, 70, 35};
  const auto outlines = TraceOutlines(m, rect, 0.f);
  double area = 0;
  for (const auto& o : outlines) {
    area += OutlineArea(o);
    for (auto p : o.outer) {
      EXPECT_TRUE(p.x >= rect.x0 && p.x <= rect.x1 && p.y >= rect.y0 && p.y <= rect.y1);
    }
  }
  // The rectangle cuts through the disc and a hole, so no outline count is expected, only that the
  // areas sum to the solid pixels inside.
  EXPECT_EQ(area, CountSolid(m, rect));
  // Zero width, as x0 equals x1: no outlines.
  EXPECT_TRUE(TraceOutlines(m, {5, 5, 5, 40}, 0.f).empty());
}

}  // namespace
