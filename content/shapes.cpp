/*
 * Turns a stage's JSON description into a closed outline. MakeShape looks the name up in a table
 * of makers, and the chosen maker reads its own parameters, with defaults, and returns the points
 * in order round the loop. The last point joins back to the first without being repeated, and
 * Perimeter and Resample count on that closing edge. Outlines come about in three ways: from a
 * formula swept round a turn, from a list of corners, or by Trace, which finds the edge of an
 * inside test. Bad input surfaces as std::invalid_argument from the parameter readers or from
 * MakeShape itself.
 */
#include "content/shapes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <stdexcept>

namespace content {
using engine::Vec2;
namespace {
constexpr float kPi = std::numbers::pi_v<float>;
using Params = nlohmann::json;

// A missing key gives the default, but a key that is there with another type, null included,
// throws.
float Num(const Params& p, const char* key, float def) {
  if (!p.contains(key)) return def;
  if (!p[key].is_number()) throw std::invalid_argument(std::string("shape parameter \"") + key + "\" must be a number");
  // Past a float's range it would be infinity, and the outline NaN.
  const double v = p[key].get<double>();
  // Written as a negated <= so that a NaN is refused too, since every comparison with NaN is
  // false. A value such as 1e39 is a fine double but lies past a float's range and ends here.
  if (!(std::fabs(v) <= std::numeric_limits<float>::max()))
    throw std::invalid_argument(std::string("shape parameter \"") + key + "\" is too large a number");
  return (float)v;
}

// A count of sides, points, petals or bumps: a whole number in reason (a
// stage file may come from outside the game).
int Count(const Params& p, const char* key, int def) {
  // Read as a number rather than an integer, so 5.0 is accepted as 5 while 5.5 is refused below.
  const float v = Num(p, key, (float)def);
  if (!(v >= 3 && v <= 48) || v != std::floor(v))
    throw std::invalid_argument(std::string("shape parameter \"") + key + "\" must be a whole number from 3 to 48");
  return (int)v;
}

// `r` gets the angle before `rot` is added, so with the default its t = 0 is the top of the shape,
// and the points run counter-clockwise. The radius must come out the same at t = 0 and after a
// full turn, or the closing edge would show a jump.
Outline Polar(int samples, const std::function<float(float)>& r, float rot = kPi / 2) {
  Outline o;
  for (int i = 0; i < samples; ++i) {
    float t = 2 * kPi * i / samples;
    float rr = r(t);
    o.push_back({rr * std::cos(t + rot), rr * std::sin(t + rot)});
  }
  return o;
}

// `size` runs from the centre to a corner, and the first corner is at the top. Four sides
// therefore stand on a corner, and a rotation of 45 makes the sides level.
Outline Regular(int n, float size, float rot_deg) {
  Outline o;
  for (int i = 0; i < n; ++i) {
    float t = 2 * kPi * i / n + kPi / 2 + rot_deg * kPi / 180;
    o.push_back({size * std::cos(t), size * std::sin(t)});
  }
  return o;
}

// Tips and notches alternate, tips at even steps. Five points give ten corners 36 degrees apart;
// with size 1.6 and inner 0.5 they lie 1.6 and 0.8 from the centre.
Outline Star(int points, float size, float inner, float rot_deg) {
  Outline o;
  for (int i = 0; i < points * 2; ++i) {
    float t = kPi * i / points + kPi / 2 + rot_deg * kPi / 180;
    float r = i % 2 ? size * inner : size;
    o.push_back({r * std::cos(t), r * std::sin(t)});
  }
  return o;
}

Outline Heart(float size) {
  Outline o;
  for (int i = 0; i < 240; ++i) {
    float t = 2 * kPi * i / 240;
    // The sine is negative for half the turn; pow accepts that only because the exponent is a
    // whole number.
    float x = 16 * std::pow(std::sin(t), 3.f);
    float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
    // The raw curve is lowest at y = -17 and highest near 12, so adding 2 roughly centres it: the
    // bottom lands at -15/17 of the size. Width reaches 16/17 to each side.
    o.push_back({x * size / 17, (y + 2) * size / 17});
  }
  return o;
}

// A dome with a scalloped rim and a handle hooked to the left, as one
// closed outline.
Outline Umbrella(float size) {
  Outline o;
  const int scallops = 4;
  const float R = size, rim = -0.05f * size, bulge = 0.16f * size;
  const float hs = 0.13f * size;          // half the handle's width
  const float hook_r = 0.28f * size;      // radius of the hook's centre line
  const float bottom = -0.95f * size;     // where the hook's turn begins
  const float cx = -hook_r;               // hook centre: the handle is its right end
  const float in = hook_r - hs, out = hook_r + hs;
  const float w = 2 * R / scallops;
  // Each scallop is an arch that starts and ends at `rim` and rises by `bulge` in its middle, so
  // the cusps between them are the low points. With four scallops each is half of `size` wide.
  auto rim_y = [&](float x) {
    float u = std::fmod(x + R, w) / w;
    return rim + bulge * std::sin(kPi * u);
  };
  for (int i = 0; i <= 60; ++i) {  // dome, right to left over the top
    float t = kPi * i / 60;
    o.push_back({R * std::cos(t), rim + R * 0.95f * std::sin(t)});
  }
  const int steps = 64;
  bool handle_done = false;
  for (int i = 1; i < steps; ++i) {  // scalloped rim, left to right
    float x = -R + 2 * R * i / steps;
    // The handle is spliced in once, at the first step past its left side. For size 1 the steps
    // are 0.03125 apart, so this happens at x = -0.125, just beyond -0.13.
    if (!handle_done && x > -hs) {
      o.push_back({-hs, rim_y(-hs)});
      o.push_back({-hs, bottom});
      // The inner arc's right end is cx + in = -hs, the handle corner just added, so k starts at 1
      // to avoid a double point.
      for (int k = 1; k <= 20; ++k) {  // inner edge of the hook, right to left
        float t = -kPi * k / 20;
        o.push_back({cx + in * std::cos(t), bottom + in * std::sin(t)});
      }
      // These two points carry the hook's free end a little way up and close it off square.
      o.push_back({cx - in, bottom + 0.18f * size});
      o.push_back({cx - out, bottom + 0.18f * size});
      // Stops before k = 20, because cx + out = hs and that point is added next as the handle's
      // right side.
      for (int k = 0; k < 20; ++k) {  // outer edge, left to right underneath
        float t = -kPi + kPi * k / 20;
        o.push_back({cx + out * std::cos(t), bottom + out * std::sin(t)});
      }
      o.push_back({hs, bottom});
      o.push_back({hs, rim_y(hs)});
      handle_done = true;
    }
    // Rim points between the handle's two sides are dropped; otherwise the outline would run back
    // across the handle.
    if (x > -hs && x < hs) continue;
    o.push_back({x, rim_y(x)});
  }
  // Before the lift the top is at 0.9 and the hook's lowest point at -1.36 of the size; after it
  // they are at 1.1 and -1.16, about even round the centre.
  for (auto& v : o) v.y += 0.2f * size;
  return o;
}

// The part of a disc left when an offset disc is taken out of it.
Outline Crescent(float size) {
  Outline o;
  const float R = size, r = size * 0.8f, off = size * 0.45f;
  // The law of cosines on the two radii and the offset. For size 1 the cosine is 0.5625 / 0.9 =
  // 0.625, an angle of about 51 degrees; the same point seen from the inner centre is at about 77
  // degrees.
  const float a = std::acos((R * R + off * off - r * r) / (2 * R * off));  // where the circles cross
  const float b = std::atan2(R * std::sin(a), R * std::cos(a) - off);      // the same point, seen from the inner centre
  for (int i = 0; i <= 80; ++i) {  // outer arc, away from the bite
    float t = a + (2 * kPi - 2 * a) * i / 80;
    o.push_back({R * std::cos(t), R * std::sin(t)});
  }
  // Runs against the outer arc's direction so the loop closes. Both end points are the crossings
  // the outer arc already holds, so i = 0 and i = 80 are left out.
  for (int i = 1; i < 80; ++i) {  // the bite's edge, back through its far side
    float t = (2 * kPi - b) - (2 * kPi - 2 * b) * i / 80;
    o.push_back({off + r * std::cos(t), r * std::sin(t)});
  }
  // A turn of 45 degrees; both new coordinates are worked out from the old ones before v is
  // assigned.
  for (auto& v : o) v = {v.x * 0.707f - v.y * 0.707f, v.x * 0.707f + v.y * 0.707f};  // horns up and right
  return o;
}

// `arm` is the bars' half-width as a fraction of `size`: size 1.5 and arm 0.35 give 0.525. At 1
// the notches vanish and a square is left.
Outline Cross(float size, float arm) {
  float a = size, w = size * arm;
  return {{w, a}, {-w, a}, {-w, w}, {-a, w}, {-a, -w}, {-w, -w}, {-w, -a}, {w, -a}, {w, -w}, {a, -w}, {a, w}, {w, w}};
}

Outline House(float size) {
  float s = size;
  return {{0, s}, {-s, 0.1f * s}, {-0.75f * s, 0.1f * s}, {-0.75f * s, -s}, {0.75f * s, -s}, {0.75f * s, 0.1f * s}, {s, 0.1f * s}};
}

Outline Bolt(float size) {
  float s = size;
  return {{0.25f * s, s}, {-0.55f * s, -0.1f * s}, {-0.05f * s, -0.1f * s}, {-0.3f * s, -s},
          {0.55f * s, 0.15f * s}, {0.05f * s, 0.15f * s}, {0.4f * s, s}};
}

// The corners go from the tip down the left side and up the right, each side mirroring the other,
// so a change to one side needs its twin changed as well.
Outline Tree(float size) {
  float s = size;
  return {{0, s},          {-0.45f * s, 0.45f * s}, {-0.25f * s, 0.45f * s}, {-0.7f * s, -0.2f * s},
          {-0.5f * s, -0.2f * s}, {-0.9f * s, -0.65f * s}, {-0.15f * s, -0.65f * s}, {-0.15f * s, -s},
          {0.15f * s, -s}, {0.15f * s, -0.65f * s}, {0.9f * s, -0.65f * s},  {0.5f * s, -0.2f * s},
          {0.7f * s, -0.2f * s}, {0.25f * s, 0.45f * s}, {0.45f * s, 0.45f * s}};
}

Outline Fish(float size) {
  Outline o;
  float s = size;
  // The angle covers -2.5 to 2.5 radians, about 143 degrees either way, which leaves a gap at the
  // left where the two tail corners join on.
  for (int i = 0; i <= 70; ++i) {  // body, from the lower tail joint round the head
    float t = -2.5f + 5.0f * i / 70;
    o.push_back({0.15f * s + 0.7f * s * std::cos(t), 0.48f * s * std::sin(t)});
  }
  o.push_back({-0.85f * s, 0.5f * s});  // tail
  o.push_back({-0.85f * s, -0.5f * s});
  return o;
}


// ---- shapes traced from an inside test: for each direction from `centre`
// the farthest point still inside. Every such outline is a simple loop, and
// corners come out as sharp as the sampling allows.
using InsideFn = std::function<bool(Vec2)>;

// Walks each ray inwards from `reach` until it meets the shape, then halves the last step.
// `centre` must be inside the shape, or a ray may find nothing and end near the centre. Hollows
// behind the outermost edge on a ray are lost, and a part thinner than `step` along the ray can be
// missed.
Outline Trace(const InsideFn& inside, Vec2 centre, float reach, int samples = 360) {
  Outline o;
  const float step = 0.02f;
  for (int i = 0; i < samples; ++i) {
    float t = kPi / 2 + 2 * kPi * i / samples;
    Vec2 dir{std::cos(t), std::sin(t)};
    float r = reach;
    while (r > step && !inside(centre + dir * r)) r -= step;
    // If the point at `reach` is already inside, lo and hi are equal and the shape is cut off
    // there. Otherwise ten halvings narrow 0.02 down to about 0.00002.
    float lo = r, hi = std::min(reach, r + step);  // lo inside, hi outside
    for (int k = 0; k < 10; ++k) {
      float mid = (lo + hi) / 2;
      (inside(centre + dir * mid) ? lo : hi) = mid;
    }
    o.push_back(centre + dir * lo);
  }
  return o;
}

bool InCircle(Vec2 p, Vec2 c, float r) { return (p - c).Length() < r; }
// Turns the point into the ellipse's own axes instead of turning the ellipse; a positive angle
// tilts the ellipse counter-clockwise.
bool InEllipse(Vec2 p, Vec2 c, float rx, float ry, float rot_deg = 0) {
  float a = rot_deg * kPi / 180, dx = p.x - c.x, dy = p.y - c.y;
  float u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
  return (u * u) / (rx * rx) + (v * v) / (ry * ry) < 1;
}
// The point is outside only if it lies left of one side and right of another, so the corners may
// be given in either order, and a point on an edge counts as inside.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  auto side = [](Vec2 q, Vec2 u, Vec2 w) { return (w.x - u.x) * (q.y - u.y) - (w.y - u.y) * (q.x - u.x); };
  float d1 = side(p, a, b), d2 = side(p, b, c), d3 = side(p, c, a);
  return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}
// The bounds must be given low before high; the other way round nothing is inside.
bool InBox(Vec2 p, float x0, float y0, float x1, float y1) { return p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1; }

Outline Scaled(Outline o, float s) {
  for (auto& v : o) v = v * s;
  return o;
}
// Positive degrees turn counter-clockwise with y up.
Outline Rotated(Outline o, float deg) {
  float a = deg * kPi / 180, c = std::cos(a), sn = std::sin(a);
  for (auto& v : o) v = {v.x * c - v.y * sn, v.x * sn + v.y * c};
  return o;
}

// The rest are drawn on a unit scale (about -1..1) and scaled by `size`.
Outline Egg() {
  Outline o;
  for (int i = 0; i < 240; ++i) {
    float t = kPi / 2 + 2 * kPi * i / 240;
    // The sine term narrows the upper half and widens the lower: at height 0.5 the half-width is
    // about 0.59, at -0.5 about 0.69.
    o.push_back({0.74f * std::cos(t) * (1 - 0.16f * std::sin(t)), std::sin(t)});
  }
  return o;
}

Outline Drop() {  // the point up
  Outline o;
  for (int i = 0; i < 240; ++i) {
    float t = 2 * kPi * i / 240;
    // The second factor pinches the width to nothing at t = 0, which makes the point. Since t
    // stays within one turn, sin(t / 2) is not negative and the fractional power is defined.
    float x = std::cos(t), y = std::sin(t) * std::pow(std::sin(t / 2), 1.3f);
    o.push_back({0.78f * y, 0.95f * x + 0.05f});
  }
  return o;
}

// Drawn pointing straight up, then turned clockwise to point up and right.
Outline Arrow() {
  return Rotated({{0, 1.1f}, {-0.7f, 0.3f}, {-0.28f, 0.3f}, {-0.28f, -1.0f}, {0.28f, -1.0f}, {0.28f, 0.3f}, {0.7f, 0.3f}}, -45);
}

Outline Mushroom() {
  // The stem reaches up to 0.1, into the cap, because the cap's own test leaves out y = 0 and
  // would otherwise part from it.
  return Trace([](Vec2 p) { return (p.y > 0 && InEllipse(p, {0, 0}, 1, 0.9f)) || InBox(p, -0.34f, -0.95f, 0.34f, 0.1f); },
               {0, 0.05f}, 2);
}

Outline Cat() {
  return Trace(
      [](Vec2 p) {
        // Taking |x| folds the left half onto the right, so one triangle serves for both ears.
        // Other symmetric shapes below use the same trick.
        bool ear = InTriangle({std::abs(p.x), p.y}, {0.8f, 0.0f}, {0.15f, 0.55f}, {0.72f, 0.98f});
        return ear || InEllipse(p, {0, -0.15f}, 0.85f, 0.78f);
      },
      {0, -0.1f}, 2);
}

Outline Bear() {
  return Trace([](Vec2 p) { return InCircle(p, {0, -0.15f}, 0.8f) || InCircle({std::abs(p.x), p.y}, {0.62f, 0.58f}, 0.32f); },
               {0, -0.1f}, 2);
}

Outline Snowman() {
  return Trace(
      [](Vec2 p) {
        // The hat starts at 0.85, below the top of the head at 0.9, so the two overlap without a
        // gap.
        bool hat = InBox(p, -0.28f, 0.85f, 0.28f, 1.2f) || InBox(p, -0.46f, 0.85f, 0.46f, 0.97f);
        return hat || InCircle(p, {0, -0.45f}, 0.6f) || InCircle(p, {0, 0.48f}, 0.42f);
      },
      {0, 0.1f}, 2);
}

Outline Keyhole() {
  return Trace(
      [](Vec2 p) {
        // The half-width grows from 0.22 at y = 0.2 to 0.52 at y = -1.
        bool foot = p.y > -1 && p.y < 0.2f && std::abs(p.x) < 0.22f + (0.2f - p.y) / 1.2f * 0.3f;
        return foot || InCircle(p, {0, 0.38f}, 0.58f);
      },
      {0, 0.15f}, 2);
}

Outline Ghost() {
  return Trace(
      [](Vec2 p) {
        if (p.y >= 0.2f) return InCircle(p, {0, 0.2f}, 0.78f);
        // One wave is 0.52 wide and the body 1.56, so exactly three fit: the hem hangs lowest, at
        // -0.94, at x = 0 and 0.52 to either side, and is at its highest, -0.62, at the outer
        // edges.
        float bottom = -0.78f - 0.16f * std::cos(2 * kPi * p.x / 0.52f);
        return std::abs(p.x) < 0.78f && p.y > bottom;
      },
      {0, 0}, 2);
}

Outline Bell() {
  return Trace(
      [](Vec2 p) {
        // The knob and the clapper stick out past the heights allowed by the next line, so they
        // have to be tested first.
        if (InCircle(p, {0, 0.9f}, 0.16f) || InCircle(p, {0, -0.78f}, 0.2f)) return true;
        if (p.y > 0.8f || p.y < -0.65f) return false;
        // The two curves meet at y = 0.25 with a half-width of 0.58; the lower one flares to 1.0
        // at y = -0.65. The height check above keeps the base of the power from going negative.
        float w = p.y > 0.25f ? 0.58f * std::sqrt(std::max(0.f, (0.8f - p.y) / 0.55f))
                              : 0.58f + 0.42f * std::pow((0.25f - p.y) / 0.9f, 1.8f);
        return std::abs(p.x) < w;
      },
      {0, 0}, 2);
}

Outline Apple() {
  return Trace(
      [](Vec2 p) {
        if (InEllipse(p, {0.24f, 0.98f}, 0.3f, 0.13f, 35)) return true;  // the leaf
        float t = std::atan2(p.y, p.x);
        // A radius by direction, with a dip at the top (0.9 to 0.68) and a shallower one at the
        // bottom (0.9 to 0.8). Both have faded to almost nothing at the left, where atan2 jumps
        // from pi to -pi, so no step shows there.
        float r = 0.9f - 0.22f * std::exp(-std::pow((t - kPi / 2) / 0.32f, 2.f)) -
                  0.1f * std::exp(-std::pow((t + kPi / 2) / 0.35f, 2.f));
        return std::hypot(p.x / 1.06f, p.y) < r;
      },
      {0, 0}, 2);
}

Outline Crown() {
  return {{-0.85f, -0.6f}, {0.85f, -0.6f}, {1.0f, 0.65f}, {0.5f, 0.05f}, {0, 0.85f}, {-0.5f, 0.05f}, {-1.0f, 0.65f}};
}

Outline Sweet() {  // a wrapped sweet, twisted at both ends
  return Trace(
      [](Vec2 p) {
        return InEllipse(p, {0, 0}, 0.55f, 0.46f) || InTriangle({std::abs(p.x), p.y}, {0.3f, 0}, {1.05f, 0.5f}, {1.05f, -0.5f});
      },
      {0, 0}, 2);
}

Outline Spade() {
  return Trace(
      [](Vec2 p) {
        // v is measured downwards, which stands the heart curve tested below on its head: its
        // point comes out on top, at 0.3 + 0.74 = 1.04.
        float u = p.x / 0.74f, v = -(p.y - 0.3f) / 0.74f;
        float a = u * u + v * v - 1;
        return a * a * a - u * u * v * v * v < 0 || InTriangle(p, {0, -0.2f}, {-0.4f, -1.05f}, {0.4f, -1.05f});
      },
      {0, 0.1f}, 2);
}

Outline Club() {
  return Trace(
      [](Vec2 p) {
        // The small middle disc fills the space between the three leaves. The trace's centre lies
        // in none of the leaves, so the disc also keeps that centre well inside the shape.
        return InCircle(p, {0, 0.5f}, 0.38f) || InCircle({std::abs(p.x), p.y}, {0.46f, -0.05f}, 0.38f) ||
               InCircle(p, {0, 0.12f}, 0.28f) || InTriangle(p, {0, 0.1f}, {-0.3f, -1}, {0.3f, -1});
      },
      {0, 0.1f}, 2);
}

Outline Leaf() {
  return Rotated(Trace(
                     [](Vec2 p) {
                       // The overlap of two unit circles set apart: half-width 0.45, with tips at
                       // about 0.84 up and down. The stalk's box starts inside the lower tip.
                       bool blade = InCircle(p, {-0.55f, 0}, 1) && InCircle(p, {0.55f, 0}, 1);
                       return blade || InBox(p, -0.07f, -1.12f, 0.07f, -0.6f);
                     },
                     {0, 0}, 2),
                 -35);
}

Outline Shield() {
  return Trace(
      [](Vec2 p) {
        // The top edge sags in the middle, from 0.82 at the sides to 0.68 at x = 0.
        float top = 0.82f - 0.14f * (1 - (p.x / 0.8f) * (p.x / 0.8f));
        if (p.y > top || p.y < -1) return false;
        // Straight sides down to y = 0.1, then a curve that reaches zero width at y = -1.
        float w = p.y > 0.1f ? 0.8f : 0.8f * (1 - std::pow((0.1f - p.y) / 1.1f, 1.7f));
        return std::abs(p.x) < w;
      },
      {0, 0}, 2);
}

Outline Shirt() {
  return {{-0.36f, 0.8f}, {-0.98f, 0.48f}, {-0.76f, 0.06f}, {-0.55f, 0.18f}, {-0.55f, -0.85f}, {0.55f, -0.85f},
          {0.55f, 0.18f}, {0.76f, 0.06f},  {0.98f, 0.48f},  {0.36f, 0.8f},   {0.18f, 0.62f},  {0, 0.57f},
          {-0.18f, 0.62f}};
}

Outline Rocket() {
  return Trace(
      [](Vec2 p) {
        // The fins reach down to -0.9, below the hull's end at -0.72, so they are tested before
        // the height limits.
        bool fin = InTriangle({std::abs(p.x), p.y}, {0.25f, -0.05f}, {0.72f, -0.9f}, {0.25f, -0.62f});
        if (fin) return true;
        if (p.y < -0.72f || p.y > 1.05f) return false;
        float w = p.y > 0.15f ? 0.38f * (1 - std::pow((p.y - 0.15f) / 0.9f, 1.8f)) : 0.38f;
        return std::abs(p.x) < w;
      },
      {0, 0}, 2);
}

// The slot between the two sails ends at -0.08, above the deck at -0.35, so sails and hull stay
// one outline.
Outline Boat() {
  return {{-1.0f, -0.35f}, {-0.62f, -0.85f}, {0.62f, -0.85f}, {1.0f, -0.35f},  {0.82f, -0.35f},
          {0.13f, 1.0f},   {0.13f, -0.08f},  {-0.13f, -0.08f}, {-0.13f, 0.78f}, {-0.7f, -0.35f}};
}

Outline Butterfly() {
  return Trace(
      [](Vec2 p) {
        Vec2 m{std::abs(p.x), p.y};
        return InEllipse(m, {0.5f, 0.32f}, 0.52f, 0.42f, 25) || InEllipse(m, {0.38f, -0.42f}, 0.36f, 0.3f, -20) ||
               InEllipse(p, {0, 0}, 0.13f, 0.72f);
      },
      {0, 0}, 2);
}

Outline IceCream() {
  return Trace(
      [](Vec2 p) {
        bool scoop = InCircle(p, {0, 0.42f}, 0.56f) || InCircle({std::abs(p.x), p.y}, {0.45f, 0.2f}, 0.16f);
        return scoop || InTriangle(p, {-0.5f, 0.25f}, {0.5f, 0.25f}, {0, -1.05f});
      },
      {0, 0.2f}, 2);
}

Outline Hourglass() {
  return {{-0.72f, 1.0f}, {0.72f, 1.0f},   {0.72f, 0.84f},  {0.26f, 0},      {0.72f, -0.84f},
          {0.72f, -1.0f}, {-0.72f, -1.0f}, {-0.72f, -0.84f}, {-0.26f, 0}, {-0.72f, 0.84f}};
}

Outline Gem() { return {{-0.55f, 0.62f}, {0.55f, 0.62f}, {1.0f, 0.12f}, {0, -1.0f}, {-1.0f, 0.12f}}; }

using Maker = std::function<Outline(const Params&)>;
// Built on the first call and shared, unchanged, from then on. A new shape needs an entry here,
// and also a case in ShapeKey if a count of its parts should make it a different object.
const std::map<std::string, Maker>& Makers() {
  static const std::map<std::string, Maker> m = {
      {"circle", [](const Params& p) { return Polar(240, [&](float) { return Num(p, "size", 1.4f); }); }},
      {"ellipse",
       [](const Params& p) {
         // `squash` scales the height only, so 1 gives a circle.
         float s = Num(p, "size", 1.4f), k = Num(p, "squash", 0.7f);
         Outline o = Polar(240, [&](float) { return s; });
         for (auto& v : o) v.y *= k;
         return o;
       }},
      {"polygon",
       [](const Params& p) { return Regular(Count(p, "sides", 3), Num(p, "size", 1.5f), Num(p, "rotation", 0)); }},
      {"star",
       [](const Params& p) {
         return Star(Count(p, "points", 5), Num(p, "size", 1.6f), Num(p, "inner", 0.5f), Num(p, "rotation", 0));
       }},
      {"heart", [](const Params& p) { return Heart(Num(p, "size", 1.5f)); }},
      {"umbrella", [](const Params& p) { return Umbrella(Num(p, "size", 1.5f)); }},
      {"flower",
       [](const Params& p) {
         float s = Num(p, "size", 1.5f), depth = Num(p, "depth", 0.2f);
         int k = Count(p, "petals", 6);
         // The radius swings between s and s * (1 - 2 * depth): with the defaults 1.5 at a petal's
         // tip and 0.9 between petals. A whole `k` makes the ends of the turn meet.
         return Polar(360, [=](float t) { return s * (1 - depth + depth * std::cos(k * t)); });
       }},
      {"cloud",
       [](const Params& p) {
         float s = Num(p, "size", 1.5f), depth = Num(p, "depth", 0.18f);
         int k = Count(p, "bumps", 5);
         // The absolute value gives `k` round bumps with sharp creases, 1.5 down to 1.23 with the
         // defaults. It also closes the loop for odd counts, where the bare cosine would change
         // sign over the turn.
         return Polar(360, [=](float t) { return s * (1 - depth + depth * std::abs(std::cos(k * t / 2))); });
       }},
      {"crescent", [](const Params& p) { return Crescent(Num(p, "size", 1.5f)); }},
      {"cross", [](const Params& p) { return Cross(Num(p, "size", 1.5f), Num(p, "arm", 0.35f)); }},
      {"house", [](const Params& p) { return House(Num(p, "size", 1.5f)); }},
      {"bolt", [](const Params& p) { return Bolt(Num(p, "size", 1.6f)); }},
      {"tree", [](const Params& p) { return Tree(Num(p, "size", 1.6f)); }},
      {"fish", [](const Params& p) { return Fish(Num(p, "size", 1.6f)); }},
      {"egg", [](const Params& p) { return Scaled(Egg(), Num(p, "size", 1.5f)); }},
      {"drop", [](const Params& p) { return Scaled(Drop(), Num(p, "size", 1.5f)); }},
      {"arrow", [](const Params& p) { return Scaled(Arrow(), Num(p, "size", 1.5f)); }},
      {"mushroom", [](const Params& p) { return Scaled(Mushroom(), Num(p, "size", 1.5f)); }},
      {"cat", [](const Params& p) { return Scaled(Cat(), Num(p, "size", 1.5f)); }},
      {"bear", [](const Params& p) { return Scaled(Bear(), Num(p, "size", 1.5f)); }},
      {"snowman", [](const Params& p) { return Scaled(Snowman(), Num(p, "size", 1.5f)); }},
      {"keyhole", [](const Params& p) { return Scaled(Keyhole(), Num(p, "size", 1.5f)); }},
      {"ghost", [](const Params& p) { return Scaled(Ghost(), Num(p, "size", 1.5f)); }},
      {"bell", [](const Params& p) { return Scaled(Bell(), Num(p, "size", 1.5f)); }},
      {"apple", [](const Params& p) { return Scaled(Apple(), Num(p, "size", 1.5f)); }},
      {"crown", [](const Params& p) { return Scaled(Crown(), Num(p, "size", 1.5f)); }},
      {"sweet", [](const Params& p) { return Scaled(Sweet(), Num(p, "size", 1.5f)); }},
      {"spade", [](const Params& p) { return Scaled(Spade(), Num(p, "size", 1.5f)); }},
      {"club", [](const Params& p) { return Scaled(Club(), Num(p, "size", 1.5f)); }},
      {"leaf", [](const Params& p) { return Scaled(Leaf(), Num(p, "size", 1.5f)); }},
      {"shield", [](const Params& p) { return Scaled(Shield(), Num(p, "size", 1.5f)); }},
      {"shirt", [](const Params& p) { return Scaled(Shirt(), Num(p, "size", 1.5f)); }},
      {"rocket", [](const Params& p) { return Scaled(Rocket(), Num(p, "size", 1.5f)); }},
      {"boat", [](const Params& p) { return Scaled(Boat(), Num(p, "size", 1.5f)); }},
      {"butterfly", [](const Params& p) { return Scaled(Butterfly(), Num(p, "size", 1.5f)); }},
      {"icecream", [](const Params& p) { return Scaled(IceCream(), Num(p, "size", 1.5f)); }},
      {"hourglass", [](const Params& p) { return Scaled(Hourglass(), Num(p, "size", 1.5f)); }},
      {"gem", [](const Params& p) { return Scaled(Gem(), Num(p, "size", 1.5f)); }},
  };
  return m;
}
}  // namespace

Outline MakeShape(const nlohmann::json& plan) {
  if (!plan.is_object() || !plan.contains("shape") || !plan["shape"].is_string())
    throw std::invalid_argument("a stage needs a \"shape\" name");
  std::string name = plan["shape"];
  auto it = Makers().find(name);
  if (it == Makers().end()) throw std::invalid_argument("unknown shape \"" + name + "\"");
  // The whole plan is handed on, so parameters sit beside "shape" in the same object; keys the
  // maker does not ask for are ignored.
  Outline o = it->second(plan);
  // The makers in the table all give at least three points, a three-sided polygon exactly three,
  // so this catches only one added later.
  if (o.size() < 3) throw std::invalid_argument("shape \"" + name + "\" has too few points");
  return o;
}

// Does not check that the name is known: a plan without "shape" gives an empty key. The default
// counts here must match those in Makers, so that a star with no "points" and one with 5 both give
// "star5".
std::string ShapeKey(const nlohmann::json& plan) {
  std::string name = plan.value("shape", std::string());
  // The number of sides or points makes another object; sizes and depths do not.
  if (name == "polygon") return name + std::to_string(Count(plan, "sides", 3));
  if (name == "star") return name + std::to_string(Count(plan, "points", 5));
  return name;
}

// The modulo adds the edge from the last point back to the first. An empty outline gives 0, as the
// loop never runs.
float Perimeter(const Outline& o) {
  float total = 0;
  for (size_t i = 0; i < o.size(); ++i) total += (o[(i + 1) % o.size()] - o[i]).Length();
  return total;
}

// Splits each edge on its own, so points are at most `step` apart rather than exactly: an edge of
// 1.0 with step 0.3 becomes four pieces of 0.25. `step` must be above zero.
Outline Resample(const Outline& o, float step) {
  Outline out;
  for (size_t i = 0; i < o.size(); ++i) {
    Vec2 a = o[i], b = o[(i + 1) % o.size()];
    float len = (b - a).Length();
    int n = std::max(1, (int)std::ceil(len / step));
    // Stops short of b, which the next edge adds as its own start, so shared corners are not
    // doubled.
    for (int k = 0; k < n; ++k) out.push_back(a + (b - a) * ((float)k / n));
  }
  return out;
}

}  // namespace content
