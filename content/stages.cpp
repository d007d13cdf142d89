#include "content/stages.h"

#include <cmath>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "carving/dalgona.h"
#include "carving/destructible_layer.h"
#include "content/art.h"
#include "content/layer_cache.h"
#include "content/paint.h"
#include "engine/physics2d.h"
#include "engine/render2d.h"
#include "engine/scene_tree.h"

namespace content {
using engine::Node;
using engine::Vec2;
namespace {
constexpr float kPi = 3.14159265358979f;

float Number(const nlohmann::json& j, const char* key, float def, const std::string& where) {
  if (!j.contains(key)) return def;
  if (!j[key].is_number()) throw std::invalid_argument(where + ": \"" + key + "\" must be a number");
  return j[key].get<float>();
}

// Farthest distance from the centre, along the direction `deg`, of the line
// band or anything inside the shape.
float ShapeReach(const Outline& o, float deg, float band) {
  Vec2 dir{std::cos(deg * kPi / 180), std::sin(deg * kPi / 180)};
  float reach = 0;
  for (float t = 0; t < 4; t += 0.01f) {
    Vec2 p = dir * t;
    float d = 1e9f;
    for (size_t i = 0; i < o.size(); ++i) d = std::min(d, SegmentDistance(p, o[i], o[(i + 1) % o.size()]));
    if (d <= band || Inside(o, p)) reach = t;
  }
  return reach;
}

// An item on the outer ring: between the shape and the candy's edge.
Vec2 RingPoint(const Outline& o, float deg, float radius, float band) {
  float inner = ShapeReach(o, deg, band) + 0.25f;
  float outer = radius - 0.3f;
  float r = inner < outer ? (inner + outer) / 2 : outer;
  return Vec2{std::cos(deg * kPi / 180), std::sin(deg * kPi / 180)} * r;
}

StagePlan ParseStage(const nlohmann::json& j, const std::string& where, float radius) {
  if (!j.is_object()) throw std::invalid_argument(where + " is not an object");
  StagePlan s;
  try {
    s.outline = MakeShape(j);
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(where + ": " + e.what());
  }
  s.shape = ShapeKey(j);
  s.line = Number(j, "line", 0.12f, where);
  s.margin = Number(j, "margin", 0.25f, where);
  if (s.line <= 0 || s.margin <= s.line / 2) throw std::invalid_argument(where + ": the margin must exceed half the line");
  float band = std::max(s.line / 2, s.margin) + 0.1f;
  if (j.contains("key")) s.key = RingPoint(s.outline, Number(j, "key", 0, where), radius, band);
  if (j.contains("gems")) {
    if (!j["gems"].is_array()) throw std::invalid_argument(where + ": \"gems\" must be a list of angles");
    for (auto& g : j["gems"]) {
      if (!g.is_number()) throw std::invalid_argument(where + ": gem angles must be numbers");
      s.gems.push_back(RingPoint(s.outline, g.get<float>(), radius, band));
    }
  }
  if (j.contains("gems_on_line")) {
    int n = (int)Number(j, "gems_on_line", 0, where);
    Outline path = Resample(s.outline, Perimeter(s.outline) / std::max(1, n * 8));
    for (int i = 0; i < n; ++i) s.gems.push_back(path[(size_t)i * path.size() / n]);
  }
  return s;
}

// ---- layer pictures, painted when a candy of the stage is built

enum class Which { Inner, Line };

engine::ImagePtr PaintLayer(const StageBook& book, const StagePlan& plan, Which which) {
  const float ppu = book.pixels_per_unit;
  const int n = (int)std::ceil(book.candy_radius * 2 * ppu);
  auto img = std::make_shared<Image>(n, n);
  const Vec2 c{n / 2.f, n / 2.f};
  Polygon px;
  for (Vec2 v : plan.outline) px.push_back(c + v * ppu);
  // Distance to the line, only near it (everything farther stays "far").
  const float reach = (which == Which::Line ? plan.line / 2 : plan.margin) * ppu + 2;
  std::vector<float> dist((size_t)n * n, 1e9f);
  for (size_t i = 0; i < px.size(); ++i) {
    Vec2 a = px[i], b = px[(i + 1) % px.size()];
    int x0 = std::max(0, (int)std::floor(std::min(a.x, b.x) - reach)), x1 = std::min(n, (int)std::ceil(std::max(a.x, b.x) + reach) + 1);
    int y0 = std::max(0, (int)std::floor(std::min(a.y, b.y) - reach)), y1 = std::min(n, (int)std::ceil(std::max(a.y, b.y) + reach) + 1);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        float d = SegmentDistance({x + 0.5f, y + 0.5f}, a, b);
        float& slot = dist[(size_t)y * n + x];
        if (d < slot) slot = d;
      }
  }
  const Color honey{0.9f, 0.64f, 0.3f, 1}, pressed{0.6f, 0.36f, 0.13f, 1};
  for (int y = 0; y < n; ++y) {
    // Scanline crossings for the inside test.
    std::vector<float> xs;
    float py = y + 0.5f;
    for (size_t i = 0, j = px.size() - 1; i < px.size(); j = i++)
      if ((px[i].y > py) != (px[j].y > py)) xs.push_back(px[i].x + (py - px[i].y) * (px[j].x - px[i].x) / (px[j].y - px[i].y));
    std::sort(xs.begin(), xs.end());
    size_t k = 0;
    bool inside = false;
    for (int x = 0; x < n; ++x) {
      float pxc = x + 0.5f;
      while (k < xs.size() && xs[k] < pxc) inside = !inside, ++k;
      float d = dist[(size_t)y * n + x];
      float cover = 0;
      Color col = honey;
      if (which == Which::Line) {
        cover = Coverage(d - plan.line / 2 * ppu);
        col = pressed;
      } else if (inside) {
        cover = Coverage(plan.margin * ppu - d);
        float shade = 0.94f + 0.06f * Noise(x / 3, y / 3, 11);
        col = {honey.r * shade, honey.g * shade, honey.b * shade, 1};
      }
      if (cover > 0) {
        uint8_t* p = img->Pixel(x, y);
        p[0] = (uint8_t)(col.r * 255), p[1] = (uint8_t)(col.g * 255), p[2] = (uint8_t)(col.b * 255);
        p[3] = (uint8_t)std::lround(cover * 255);
      }
    }
  }
  return img;
}

engine::ImagePtr OuterDisc(const StageBook& book) {
  static std::map<std::pair<float, float>, engine::ImagePtr> cache;
  auto key = std::pair{book.candy_radius, book.pixels_per_unit};
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const float ppu = book.pixels_per_unit;
  const int n = (int)std::ceil(book.candy_radius * 2 * ppu);
  auto img = std::make_shared<Image>(n, n);
  const Vec2 c{n / 2.f, n / 2.f};
  const float r = book.candy_radius * ppu - 1;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      Vec2 p{x + 0.5f, y + 0.5f};
      float cover = Coverage((p - c).Length() - r);
      if (cover <= 0) continue;
      // Honeycomb: warm base, lighter centre, a few bubbles.
      float t = (p - c).Length() / r;
      float bubble = Noise(x / 6, y / 6, 3) > 0.93f ? 0.08f : 0.f;
      float shade = 1.02f - 0.12f * t * t + bubble;
      uint8_t* px = img->Pixel(x, y);
      px[0] = (uint8_t)std::min(255.f, 0.92f * shade * 255);
      px[1] = (uint8_t)std::min(255.f, 0.66f * shade * 255);
      px[2] = (uint8_t)std::min(255.f, 0.3f * shade * 255);
      px[3] = (uint8_t)std::lround(cover * 255);
    }
  cache[key] = img;
  return img;
}

class StageLayerArt : public engine::ComponentOf<StageLayerArt, LayerArtSource> {
 public:
  std::shared_ptr<const StageBook> book;
  std::shared_ptr<const StagePlan> plan;
  Which which = Which::Line;
  // Painted once, then kept or painted ahead (content/layer_cache.h).
  engine::ImagePtr MakeImage() override { return LayerPicture(Key(), Painter(), plan->special); }
  void PaintAhead() override { PaintLayerAhead(Key(), Painter(), plan->special); }

 private:
  LayerKey Key() const {
    return {book->pixels_per_unit, book->candy_radius, (int)which, plan->line, plan->margin, plan->outline};
  }
  LayerPainter Painter() const {
    return [book = book, plan = plan, which = which] { return PaintLayer(*book, *plan, which); };
  }
};

Node& MakeLayer(engine::SceneTree& tree, Node& parent, const char* name, int order) {
  Node& n = tree.CreateNode(name, &parent);
  auto& sr = n.Add<engine::SpriteRenderer>();
  sr.sorting_order = order;
  return n;
}
}  // namespace

StageBook ParseStages(const std::string& text) {
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw std::invalid_argument("the stage file is not a JSON object");
  StageBook book;
  book.candy_radius = Number(doc, "candy_radius", 2.4f, "the stage file");
  book.pixels_per_unit = Number(doc, "pixels_per_unit", 110, "the stage file");
  if (book.candy_radius <= 0.5f || book.pixels_per_unit < 10 || book.pixels_per_unit > 600)
    throw std::invalid_argument("the stage file: candy_radius or pixels_per_unit out of range");
  if (!doc.contains("stages") || !doc["stages"].is_array() || doc["stages"].empty())
    throw std::invalid_argument("the stage file needs a non-empty \"stages\" list");
  int i = 0;
  for (auto& st : doc["stages"]) {
    book.stages.push_back(ParseStage(st, "stage " + std::to_string(i), book.candy_radius));
    ++i;
  }
  if (!doc.contains("special")) throw std::invalid_argument("the stage file needs a \"special\" stage");
  book.special = ParseStage(doc["special"], "the special stage", book.candy_radius);
  book.special.special = true;
  return book;
}

const StageBook& Stages() {
  static const StageBook book = ParseStages(BuiltInStageText());
  return book;
}

Outline CarvingPath(const StagePlan& plan, float step) { return Resample(plan.outline, step); }

Node& BuildCandyTemplate(engine::SceneTree& tree, const StageBook& book, const StagePlan& plan, int index,
                         const Art& art) {
  auto shared_book = std::make_shared<const StageBook>(StageBook{book.candy_radius, book.pixels_per_unit, {}, {}});
  auto shared_plan = std::make_shared<const StagePlan>(plan);
  Node& root = tree.CreateTemplate(plan.special ? "SpecialCandy" : "Candy " + std::to_string(index + 1));
  auto& candy = root.Add<Dalgona>();

  Node& out = MakeLayer(tree, root, "Out", 10);
  engine::Sprite disc;
  disc.image = OuterDisc(book);
  disc.pixels_per_unit = book.pixels_per_unit;
  out.Get<engine::SpriteRenderer>()->sprite = disc;
  auto& out_layer = out.Add<DestructibleLayer>();
  if (!plan.special) out.Add<LayerSplitter>();  // carving the line through frees the shape
  out.Add<LayerColliderBuilder>();
  tree.CreateNode("Colliders", &out).Add<engine::Collider2D>();

  auto layer_with_art = [&](const char* name, int order, Which which) -> Node& {
    Node& n = MakeLayer(tree, root, name, order);
    n.Get<engine::SpriteRenderer>()->sprite.pixels_per_unit = book.pixels_per_unit;
    auto& a = n.Add<StageLayerArt>();
    a.book = shared_book;
    a.plan = shared_plan;
    a.which = which;
    return n;
  };
  Node& in = layer_with_art("In", 11, Which::Inner);
  auto& in_layer = in.Add<DestructibleLayer>();
  in_layer.GameOverFlag = true;  // cracking the shape's inside breaks the candy
  in.Add<LayerSplitter>();
  in.Add<LayerColliderBuilder>();
  tree.CreateNode("Colliders", &in).Add<engine::Collider2D>();

  Node& line = layer_with_art("Line", 12, Which::Line);
  auto& line_layer = line.Add<DestructibleLayer>();

  candy.InSprite = &in_layer;
  candy.OutSprite = &out_layer;
  candy.LineSprite = &line_layer;
  if (plan.key) {
    Node& key = tree.CreateNode("Key", &root);
    key.local_position = {plan.key->x, plan.key->y, 0};
    auto& sr = key.Add<engine::SpriteRenderer>();
    sr.sprite = art.key_item;
    sr.sorting_order = 20;
    candy.Key = &key.Add<DalgonaGem>();
  }
  int g = 0;
  for (Vec2 p : plan.gems) {
    Node& gem = tree.CreateNode("Gem " + std::to_string(++g), &root);
    gem.local_position = {p.x, p.y, 0};
    auto& sr = gem.Add<engine::SpriteRenderer>();
    sr.sprite = art.gem_item;
    sr.sorting_order = 20;
    gem.Add<DalgonaRealGem>();
  }
  return root;
}

}  // namespace content
