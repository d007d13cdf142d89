#include "content/stages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "carving/dalgona.h"
#include "carving/destructible_layer.h"
#include "carving/side_work.h"
#include "carving/kernels/island_map.h"
#include "content/art.h"
#include "content/layer_cache.h"
#include "content/outline_check.h"
#include "content/paint.h"
#include "content/svg_path.h"
#include "engine/kept_picture.h"
#include "engine/physics2d.h"
#include "engine/render2d.h"
#include "engine/scene_tree.h"

namespace content {
using engine::Node;
using engine::Vec2;
namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// The needle picks an item up within 0.4 of its tip.
constexpr float kItemClearance = 0.4f;
// Bounds on what a stage file may ask for: far more than any stage needs,
// far less than would stall a start.
constexpr size_t kMostGems = 8;
constexpr int kMostGemsOnLine = 64;
constexpr size_t kMostStages = 1000;
constexpr size_t kMostFileBytes = 1 << 20;
constexpr int kDeepestNesting = 8;

// A number of the file as the game keeps it (a float): one too large for
// that (1e39) would turn to infinity, and what is made from it to NaN, which
// slips through every distance check, so it is refused here.
float FiniteNumber(const nlohmann::json& v, const std::string& what) {
  if (!v.is_number()) throw std::invalid_argument(what + " must be a number");
  const double d = v.get<double>();
  if (!(std::fabs(d) <= std::numeric_limits<float>::max())) throw std::invalid_argument(what + " is too large a number");
  return (float)d;
}

float Number(const nlohmann::json& j, const char* key, float def, const std::string& where) {
  if (!j.contains(key)) return def;
  return FiniteNumber(j[key], where + ": \"" + key + "\"");
}

// Item angles, in degrees; a turn either way is plenty, and past a few
// turns a float no longer holds a whole degree.
constexpr float kMostDegrees = 360;
float Angle(const nlohmann::json& v, const std::string& what) {
  const float deg = FiniteNumber(v, what);
  if (!(std::fabs(deg) <= kMostDegrees))
    throw std::invalid_argument(what + " must be an angle from -360 to 360 degrees");
  return deg;
}

// Farthest distance from the centre, along the direction `deg`, of the line
// band or anything inside the shape: the last of the ray's samples, 0.01
// apart, that is within `band` of the line or inside it.
float ShapeReach(const Outline& o, float deg, float band) {
  Vec2 dir{std::cos(deg * kPi / 180), std::sin(deg * kPi / 180)};
  std::vector<float> ts;  // the samples, summed as the item positions always were
  for (float t = 0; t < 4; t += 0.01f) ts.push_back(t);
  // Walked from the outside in. A miss at distance `d` from the line has no
  // hit within `d - band` of it (the distance changes no faster than the
  // position, and the shape's edge is farther still), so those samples are
  // skipped; a small allowance keeps rounding on the safe side.
  for (size_t k = ts.size(); k-- > 0;) {
    Vec2 p = dir * ts[k];
    float d = 1e9f;
    for (size_t i = 0; i < o.size(); ++i) d = std::min(d, SegmentDistance(p, o[i], o[(i + 1) % o.size()]));
    if (d <= band || Inside(o, p)) return ts[k];
    const float no_hit_above = ts[k] - ((d - band) * 0.99f - 1e-4f);
    while (k > 0 && ts[k - 1] > no_hit_above) --k;
  }
  return 0;
}

// An item on the outer ring: between the shape and the candy's edge.
Vec2 RingPoint(const Outline& o, float deg, float radius, float band) {
  float inner = ShapeReach(o, deg, band) + 0.25f;
  float outer = radius - 0.3f;
  float r = inner < outer ? (inner + outer) / 2 : outer;
  return Vec2{std::cos(deg * kPi / 180), std::sin(deg * kPi / 180)} * r;
}

// The outline a stage gives: a path drawn in the unit box, or one of the
// named presets.
void ReadOutline(const nlohmann::json& j, const std::string& where, StagePlan& s) {
  if (!j.contains("path")) {
    try {
      s.outline = MakeShape(j);
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument(where + ": " + e.what());
    }
    s.shape = ShapeKey(j);
    return;
  }
  if (!j["path"].is_string()) throw std::invalid_argument(where + ": \"path\" must be a string of SVG path data");
  if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
    throw std::invalid_argument(where + ": a drawn stage needs a \"name\" for its object");
  if (j.contains("shape")) throw std::invalid_argument(where + ": give a \"path\" or a \"shape\", not both");
  s.shape = j["name"];
  const float size = Number(j, "size", 1.5f, where);
  if (!(size > 0.2f && size < 3)) throw std::invalid_argument(where + ": \"size\" must be between 0.2 and 3");
  try {
    s.outline = PlaceUnitBox(ReadPath(j["path"].get<std::string>()), size);
  } catch (const PathError& e) {
    throw std::invalid_argument(where + " (" + s.shape + "): path: " + e.what());
  }
}

// Every outline runs anticlockwise, whichever way it was drawn, so its
// inside is always on its left.
void Anticlockwise(Outline& o) {
  double twice_area = 0;
  for (size_t i = 0; i < o.size(); ++i) {
    const Vec2 p = o[i], q = o[(i + 1) % o.size()];
    twice_area += (double)p.x * q.y - (double)q.x * p.y;
  }
  if (twice_area < 0) std::reverse(o.begin(), o.end());
}

StagePlan ParseStage(const nlohmann::json& j, const std::string& where, float radius, StageChecks checks) {
  if (!j.is_object()) throw std::invalid_argument(where + " is not an object");
  StagePlan s;
  ReadOutline(j, where, s);
  Anticlockwise(s.outline);
  const std::string named = where + " (" + s.shape + ")";
  s.line = Number(j, "line", 0.12f, where);
  s.margin = Number(j, "margin", 0.25f, where);
  if (!(s.line > 0) || !(s.margin > s.line / 2)) throw std::invalid_argument(named + ": the margin must exceed half the line");
  if (checks == StageChecks::Full)
    if (std::string why = OutlineProblem(s.outline, s.line, s.margin, radius); !why.empty())
      throw std::invalid_argument(named + ": " + why);
  float band = std::max(s.line / 2, s.margin) + 0.1f;
  // Items sit on the plain candy between the line and the rim, out of the
  // needle's reach while it carves the line.
  auto ring_item = [&](float deg, const char* what) {
    Vec2 p = RingPoint(s.outline, deg, radius, band);
    if (DistanceToOutline(p, s.outline) < kItemClearance)
      throw std::invalid_argument(named + ": no room for the " + what + " at " + std::to_string((int)deg) +
                                  " degrees between the line and the rim");
    return p;
  };
  if (j.contains("key")) s.key = ring_item(Angle(j["key"], named + ": \"key\""), "key");
  if (j.contains("gems")) {
    if (!j["gems"].is_array()) throw std::invalid_argument(where + ": \"gems\" must be a list of angles");
    if (j["gems"].size() > kMostGems)
      throw std::invalid_argument(where + ": at most " + std::to_string(kMostGems) + " gems a stage");
    for (auto& g : j["gems"]) {
      if (!g.is_number()) throw std::invalid_argument(where + ": gem angles must be numbers");
      s.gems.push_back(ring_item(Angle(g, named + ": each of \"gems\""), "gem"));
    }
  }
  if (j.contains("gems_on_line")) {  // the special candy's: carving the line collects them
    const float count = Number(j, "gems_on_line", 0, where);
    if (!(count >= 0 && count <= kMostGemsOnLine) || count != std::floor(count))
      throw std::invalid_argument(where + ": \"gems_on_line\" must be a whole number from 0 to " +
                                  std::to_string(kMostGemsOnLine));
    const int n = (int)count;
    Outline path = Resample(s.outline, Perimeter(s.outline) / std::max(1, n * 8));
    for (int i = 0; i < n; ++i) s.gems.push_back(path[(size_t)i * path.size() / n]);
  }
  return s;
}

// ---- layer pictures, painted when a candy of the stage is built

enum class Which { Inner, Line, Under };

// A picture's name for engine::KeptPicture, from everything it is painted
// from (its painter is the same for one build).
std::string PictureName(const char* what, std::initializer_list<float> numbers, const Outline& outline = {}) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a over the numbers' bytes
  auto mix = [&h](float v) {
    unsigned char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    for (unsigned char c : b) h = (h ^ c) * 1099511628211ull;
  };
  for (float v : numbers) mix(v);
  for (Vec2 v : outline) mix(v.x), mix(v.y);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)h);
  return std::string(what) + " " + hex;
}

// The side of every candy picture: the disc and the layers cover one square.
int CandyPixels(const StageBook& book) { return (int)std::ceil(book.candy_radius * 2 * book.pixels_per_unit); }

// The whole-disc pictures, one per candy size. Never destroyed: a layer
// painter still at work when the program ends reads the disc.
using DiscCache = std::map<std::pair<float, float>, engine::ImagePtr>;

engine::ImagePtr OuterDisc(const StageBook& book) {
  // Layers painted ahead on the worker read it too.
  static auto* mutex = new std::mutex;
  std::lock_guard lock(*mutex);
  static auto& cache = *new DiscCache;
  auto key = std::pair{book.candy_radius, book.pixels_per_unit};
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const int n = CandyPixels(book);
  return cache[key] = engine::KeptPicture(PictureName("disc", {book.candy_radius, book.pixels_per_unit}), n, n,
                                          [&] { return PaintCandyDisc(n, book.candy_radius * book.pixels_per_unit); });
}

// The inner layer cracks the candy as soon as a cut finds it in more than
// one piece, so it must start as one: the crumbs a tapering tip can leave
// (a pixel or two past a narrow point) are cleared. The stage checks refuse
// a shape whose inside really comes apart.
engine::ImagePtr KeepLargestIsland(engine::ImagePtr img) {
  const carving::kernels::IslandMap map = carving::kernels::BuildIslandMap(*img);
  if (map.islands.size() < 2) return img;
  uint32_t keep = 0;
  int most = -1;
  for (auto& is : map.islands)
    if (is.pixels > most) most = is.pixels, keep = is.id;
  for (int y = 0; y < map.height; ++y)
    for (const auto& run : map.rows[y])
      if (run.id != keep) std::memset(img->Pixel(run.x0, y), 0, (size_t)(run.x1 - run.x0) * 4);
  return img;
}

// The needle's cut is about this wide either side of its path (world units):
// the broken candy under the line shows at least that far.
constexpr float kCutReach = 0.09f;

// How far from the line each layer's painter reads the distance. Past its
// own reach a layer's pixels are the same whatever the distance reads
// (solid inside, nothing of the groove, no broken candy), so one measure to
// the farthest of the three serves all three.
float LayerReach(const StageBook& book, const StagePlan& plan, Which which) {
  const float ppu = book.pixels_per_unit;
  const float half = plan.line / 2 * ppu, broken = std::max(plan.line / 2, kCutReach) * ppu;
  return (which == Which::Inner ? plan.margin * ppu : which == Which::Line ? half + 4 : broken * 1.9f) + 2;
}

// The line's measure as far as `reach`, over the candy's picture.
LineField MeasureStageLine(const StageBook& book, const StagePlan& plan, float reach) {
  const int n = CandyPixels(book);
  const Vec2 c{n / 2.f, n / 2.f};
  Polygon px;
  for (Vec2 v : plan.outline) px.push_back(c + v * book.pixels_per_unit);
  return MeasureLine(px, n, reach);
}

// A stage's line measure (1.4 MB), shared by its three layers' painters
// while they paint side by side instead of measured by each, and let go
// with the last of them.
class StageLine {
 public:
  std::shared_ptr<const LineField> Get(const StageBook& book, const StagePlan& plan) {
    std::lock_guard lock(mutex_);  // the others wait: they need the same measure
    if (auto f = field_.lock()) return f;
    float reach = 0;
    for (Which w : {Which::Inner, Which::Line, Which::Under}) reach = std::max(reach, LayerReach(book, plan, w));
    auto f = std::make_shared<const LineField>(MeasureStageLine(book, plan, reach));
    field_ = f;
    return f;
  }

 private:
  std::mutex mutex_;
  std::weak_ptr<const LineField> field_;
};

engine::ImagePtr PaintLayer(const StageBook& book, const StagePlan& plan, Which which, StageLine& line) {
  const float ppu = book.pixels_per_unit;
  const float half = plan.line / 2 * ppu, broken = std::max(plan.line / 2, kCutReach) * ppu;
#ifdef __EMSCRIPTEN__
  // The page paints a stage's layers one after another: each measures only
  // as far as it reads.
  (void)line;
  const auto field = std::make_shared<const LineField>(MeasureStageLine(book, plan, LayerReach(book, plan, which)));
#else
  const std::shared_ptr<const LineField> field = line.Get(book, plan);
#endif
  switch (which) {
    case Which::Inner: return KeepLargestIsland(PaintInnerPiece(*field, *OuterDisc(book), plan.margin * ppu));
    case Which::Line: return PaintPressedLine(*field, *OuterDisc(book), half);
    case Which::Under: break;
  }
  return PaintBrokenInterior(*field, broken);
}

class StageLayerArt : public engine::ComponentOf<StageLayerArt, LayerArtSource> {
 public:
  std::shared_ptr<const StageBook> book;
  std::shared_ptr<const StagePlan> plan;
  std::shared_ptr<StageLine> line;  // shared by the stage's layers
  Which which = Which::Line;
  // Painted once, then kept or painted ahead (content/layer_cache.h).
  engine::ImagePtr MakeImage() override { return LayerPicture(Key(), Painter()); }
  void PaintAhead() override { PaintLayerAhead(Key(), Painter()); }
  // A plain picture (the broken candy) takes its image when a copy of the
  // candy enters the scene; a layer takes it when it is built.
  void Start() override {
    auto* sr = node().Get<engine::SpriteRenderer>();
    if (sr && !sr->sprite.image && !node().Get<DestructibleLayer>()) sr->sprite.image = MakeImage();
  }
  // The cache may have let the picture go while it was shown: this may be
  // its last holder, and a megabyte is ended beside the frame.
  void OnDestroy() override {
    if (auto* sr = node().Get<engine::SpriteRenderer>(); sr && !node().Get<DestructibleLayer>())
      carving::LetGoBeside(std::move(sr->sprite.image));
  }

 private:
  LayerKey Key() const {
    return {book->pixels_per_unit, book->candy_radius, (int)which, plan->line, plan->margin, plan->outline};
  }
  LayerPainter Painter() const {
    return [book = book, plan = plan, line = line, which = which] {
      const std::string name = PictureName("layer", {book->pixels_per_unit, book->candy_radius, (float)which,
                                                     plan->line, plan->margin}, plan->outline);
      const int n = CandyPixels(*book);
      return engine::KeptPicture(name, n, n, [&] { return PaintLayer(*book, *plan, which, *line); });
    };
  }
};

engine::ImagePtr CrackedDisc(const StageBook& book) {
  static auto* mutex = new std::mutex;
  std::lock_guard lock(*mutex);
  static auto& cache = *new DiscCache;
  auto key = std::pair{book.candy_radius, book.pixels_per_unit};
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const int n = CandyPixels(book);
  return cache[key] = engine::KeptPicture(PictureName("cracked", {book.candy_radius, book.pixels_per_unit}), n, n,
                                          [&] { return PaintCrackedInside(n, book.candy_radius * book.pixels_per_unit); });
}

Node& MakeLayer(engine::SceneTree& tree, Node& parent, const char* name, int order) {
  Node& n = tree.CreateNode(name, &parent);
  auto& sr = n.Add<engine::SpriteRenderer>();
  sr.sorting_order = order;
  return n;
}
}  // namespace

void PaintCandyDiscs(const StageBook& book) {
  OuterDisc(book);
  CrackedDisc(book);
}

StageBook ParseStages(const std::string& text, StageChecks checks) {
  // Values nested deeper than any stage needs are dropped as they are read,
  // and the file refused: a deep tree would overflow the stack when walked.
  bool deep = false;
  auto bounded = [&deep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    if (depth < kDeepestNesting) return true;
    if (event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start)
      deep = true;
    return false;
  };
  auto doc = nlohmann::json::parse(text, bounded, false);
  if (deep) throw std::invalid_argument("the stage file nests deeper than " + std::to_string(kDeepestNesting) + " levels");
  if (doc.is_discarded() || !doc.is_object()) throw std::invalid_argument("the stage file is not a JSON object");
  StageBook book;
  book.candy_radius = Number(doc, "candy_radius", 2.4f, "the stage file");
  book.pixels_per_unit = Number(doc, "pixels_per_unit", 110, "the stage file");
  // The candy's pictures are drawn candy_radius * pixels_per_unit pixels from centre to rim.
  if (!(book.candy_radius > 0.5f && book.pixels_per_unit >= 10 && book.pixels_per_unit <= 600 &&
        book.candy_radius * book.pixels_per_unit <= 1000))
    throw std::invalid_argument("the stage file: candy_radius or pixels_per_unit out of range");
  if (!doc.contains("stages") || !doc["stages"].is_array() || doc["stages"].empty())
    throw std::invalid_argument("the stage file needs a non-empty \"stages\" list");
  if (doc["stages"].size() > kMostStages)
    throw std::invalid_argument("the stage file holds more than " + std::to_string(kMostStages) + " stages");
  int number = 0;  // counted from 1, as the stage sheet and the game's LEVEL count them
  for (auto& st : doc["stages"])
    book.stages.push_back(ParseStage(st, "stage " + std::to_string(++number), book.candy_radius, checks));
  if (!doc.contains("special")) throw std::invalid_argument("the stage file needs a \"special\" stage");
  book.special = ParseStage(doc["special"], "the special stage", book.candy_radius, checks);
  book.special.special = true;
  return book;
}

StageBook LoadStageFile(const std::string& path) {
  auto refused = [&path](const std::string& why) { return std::invalid_argument(path + ": " + why); };
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) throw refused("no such file");
  if (!std::filesystem::is_regular_file(status)) throw refused("not a plain file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw refused("cannot be read");
  std::string text(kMostFileBytes + 1, '\0');
  in.read(text.data(), (std::streamsize)text.size());
  text.resize((size_t)in.gcount());
  if (text.size() > kMostFileBytes)
    throw refused("larger than " + std::to_string(kMostFileBytes >> 20) + " MB, too large for a stages file");
  try {
    return ParseStages(text, StageChecks::Full);
  } catch (const std::invalid_argument& e) {
    throw refused(e.what());
  }
}

const StageBook& Stages() {
  static const StageBook book =
      kStagesFile.Get().empty() ? ParseStages(BuiltInStageText(), StageChecks::Trusted) : LoadStageFile(*kStagesFile);
  return book;
}

Outline CarvingPath(const StagePlan& plan, float step) { return Resample(plan.outline, step); }

Node& BuildCandyTemplate(engine::SceneTree& tree, const StageBook& book, const StagePlan& plan, int index,
                         const Art& art) {
  auto shared_book = std::make_shared<const StageBook>(StageBook{book.candy_radius, book.pixels_per_unit, {}, {}});
  auto shared_plan = std::make_shared<const StagePlan>(plan);
  auto shared_line = std::make_shared<StageLine>();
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
    a.line = shared_line;
    a.which = which;
    return n;
  };
  Node& in = layer_with_art("In", 11, Which::Inner);
  // Broken candy beneath the layers, shown only where they are cut: crumbs
  // along the line, cracks anywhere. Children of the inner layer (the candy's
  // own children are counted), so they go when it is hidden at clear.
  Node& under = MakeLayer(tree, in, "Broken", 9);
  under.Get<engine::SpriteRenderer>()->sprite.pixels_per_unit = book.pixels_per_unit;
  auto& under_art = under.Add<StageLayerArt>();
  under_art.book = shared_book;
  under_art.plan = shared_plan;
  under_art.line = shared_line;
  under_art.which = Which::Under;
  Node& cracked = MakeLayer(tree, in, "Cracked", 8);
  auto& cracked_sr = *cracked.Get<engine::SpriteRenderer>();
  cracked_sr.sprite.image = CrackedDisc(book);
  cracked_sr.sprite.pixels_per_unit = book.pixels_per_unit;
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
