/*
 * Finds which polygon colliders overlap and turns changes in that set into trigger events. Step
 * drops empty or inactive colliders, rules out pairs by their world bounds, tests the rest exactly
 * as Boost multi-polygons, then compares the result with contacts_ from the previous pass.
 * Touching only looks up contacts_, so it doesn't see moves made since the last Step. Created and
 * OnDestroy join and leave the tree's group, and OnDestroy also removes the collider's pairs.
 */
#include "engine/physics2d.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>

#include "engine/scene_tree.h"

namespace engine {
namespace bg = boost::geometry;
namespace {
using Point = bg::model::d2::point_xy<double>;
using Polygon = bg::model::polygon<Point>;
using MultiPolygon = bg::model::multi_polygon<Polygon>;

// Shoelace sum, positive for counter-clockwise rings: the unit square (0,0), (1,0), (1,1), (0,1)
// gives 1.
double SignedArea(const Ring& r) {
  double a = 0;
  for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) a += (double)r[j].x * r[i].y - (double)r[i].x * r[j].y;
  return a / 2;
}

// Even-odd test: flips for each edge crossed by a ray from p towards +x. The first condition also
// skips horizontal edges, which would divide by zero.
bool PointInRing(Vec2 p, const Ring& r) {
  bool in = false;
  for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
    if ((r[i].y > p.y) != (r[j].y > p.y) &&
        p.x < (r[j].x - r[i].x) * (p.y - r[i].y) / (r[j].y - r[i].y) + r[i].x)
      in = !in;
  }
  return in;
}

// Rings nested an even number of times are outer rings, odd ones holes.
MultiPolygon ToMultiPolygon(const std::vector<Ring>& rings) {
  MultiPolygon mp;
  std::vector<int> depth(rings.size(), 0);
  // Only a ring's first point is tested, which assumes outlines don't cross. Three concentric
  // squares get depths 0, 1 and 2: outer, hole, and a separate outer inside the hole.
  for (size_t i = 0; i < rings.size(); ++i)
    for (size_t j = 0; j < rings.size(); ++j)
      if (i != j && rings[i].size() >= 3 && rings[j].size() >= 3 && PointInRing(rings[i][0], rings[j]) &&
          std::abs(SignedArea(rings[j])) > std::abs(SignedArea(rings[i])))
        ++depth[i];
  std::vector<int> owner(rings.size(), -1);
  for (size_t i = 0; i < rings.size(); ++i) {
    if (rings[i].size() < 3 || depth[i] % 2) continue;
    Polygon poly;
    for (Vec2 v : rings[i]) bg::append(poly.outer(), Point(v.x, v.y));
    owner[i] = (int)mp.size();
    mp.push_back(poly);
  }
  for (size_t i = 0; i < rings.size(); ++i) {
    if (rings[i].size() < 3 || depth[i] % 2 == 0) continue;
    // The hole belongs to the smallest outer ring one level up that holds it.
    int best = -1;
    double best_area = 0;
    for (size_t j = 0; j < rings.size(); ++j) {
      if (owner[j] < 0 || depth[j] != depth[i] - 1 || !PointInRing(rings[i][0], rings[j])) continue;
      double a = std::abs(SignedArea(rings[j]));
      if (best < 0 || a < best_area) best = (int)j, best_area = a;
    }
    if (best < 0) continue;
    Polygon::ring_type hole;
    for (Vec2 v : rings[i]) bg::append(hole, Point(v.x, v.y));
    mp[owner[best]].inners().push_back(hole);
  }
  // Boost expects closed rings with outers and holes wound opposite ways; this fixes both, so
  // rings may come in either winding and without repeating their first point.
  bg::correct(mp);
  return mp;
}

std::vector<Ring> WorldRings(const Collider2D& c) {
  Affine2 m = c.node().WorldMatrix();
  std::vector<Ring> out = c.rings;
  for (auto& r : out)
    for (auto& v : r) v = m.Apply(v);
  return out;
}

std::pair<uint64_t, uint64_t> Key(uint64_t a, uint64_t b) { return a < b ? std::pair{a, b} : std::pair{b, a}; }
}  // namespace

bool RingsOverlap(const std::vector<Ring>& a, const std::vector<Ring>& b) {
  MultiPolygon pa = ToMultiPolygon(a), pb = ToMultiPolygon(b);
  if (pa.empty() || pb.empty()) return false;
  return bg::intersects(pa, pb);
}

Rect Collider2D::WorldBounds() const {
  Affine2 m = node().WorldMatrix();
  bool any = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (auto& r : rings)
    for (auto& v : r) {
      Vec2 w = m.Apply(v);
      if (!any) x0 = x1 = w.x, y0 = y1 = w.y, any = true;
      x0 = std::min(x0, w.x), x1 = std::max(x1, w.x), y0 = std::min(y0, w.y), y1 = std::max(y1, w.y);
    }
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Collider2D::IsTouching(const Collider2D& other) const { return tree().physics().Touching(*this, other); }

void Collider2D::Created() { tree().JoinGroup(*this); }

void Collider2D::OnDestroy() {
  tree().LeaveGroup(*this);
  // Drops the pairs at once, so Touching turns false and the next Step has no ended pair to report
  // for it.
  tree().physics().Forget(*this);
}

void Physics2D::Step(std::vector<Collider2D*> all) {
  std::erase_if(all, [](Collider2D* c) { return c->rings.empty() || !c->Active(); });
  std::vector<Rect> bounds;
  bounds.reserve(all.size());
  for (auto* c : all) bounds.push_back(c->WorldBounds());
  std::vector<MultiPolygon> shapes(all.size());
  std::vector<bool> built(all.size(), false);
  // Builds a collider's polygons on first use, so those whose bounds meet nothing cost no polygon
  // work. shapes never grows, which keeps the returned references valid.
  auto shape = [&](size_t i) -> const MultiPolygon& {
    if (!built[i]) shapes[i] = ToMultiPolygon(WorldRings(*all[i])), built[i] = true;
    return shapes[i];
  };
  std::set<std::pair<uint64_t, uint64_t>> now;
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      if (&all[i]->node() == &all[j]->node()) continue;
      const Rect &a = bounds[i], &b = bounds[j];
      // Strict comparisons let boxes that share just an edge through, since bg::intersects counts
      // touching as overlap.
      if (a.x > b.x + b.w || b.x > a.x + a.w || a.y > b.y + b.h || b.y > a.y + a.h) continue;
      if (!shape(i).empty() && !shape(j).empty() && bg::intersects(shape(i), shape(j)))
        now.insert(Key(all[i]->serial(), all[j]->serial()));
    }
  // Trigger events for pairs that began or ended touching.
  auto find = [&](uint64_t s) -> Collider2D* {
    // Searches the filtered list, so a pair that ended because one collider was hidden or disabled
    // sends no exit.
    for (auto* c : all)
      if (c->serial() == s) return c;
    return nullptr;
  };
  auto notify = [&](uint64_t sa, uint64_t sb, bool enter) {
    Collider2D *a = find(sa), *b = find(sb);
    if (!a || !b || !(a->is_trigger || b->is_trigger)) return;
    for (auto pair : {std::pair{a, b}, std::pair{b, a}}) {
      Collider2D* other = pair.second;  // a plain name: clang 14 cannot capture a structured binding
      for (auto& comp : pair.first->node().Components()) {
        Component* cp = comp.get();
        SceneTree::Guard("Trigger", [&] { enter ? cp->OnTriggerEnter(*other) : cp->OnTriggerExit(*other); });
      }
    }
  };
  auto old = std::move(contacts_);
  // Stored before any handler runs, so Touching called from one sees the new contacts. The loops
  // walk the local sets, which a Forget made meanwhile can't disturb.
  contacts_ = now;
  for (auto& k : now)
    if (!old.count(k)) notify(k.first, k.second, true);
  for (auto& k : old)
    if (!now.count(k)) notify(k.first, k.second, false);
}

bool Physics2D::Touching(const Collider2D& a, const Collider2D& b) const {
  return contacts_.count(Key(a.serial(), b.serial())) > 0;
}

void Physics2D::Forget(const Collider2D& c) {
  std::erase_if(contacts_, [&](auto& k) { return k.first == c.serial() || k.second == c.serial(); });
}

}  // namespace engine
