#include "carving/destructible_layer.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "carving/kernels/brush_cut.h"
#include "carving/kernels/outline.h"
#include "carving/kernels/piece.h"
#include "carving/kernels/solid.h"
#include "carving/side_work.h"
#include "engine/physics2d.h"
#include "engine/render2d.h"
#include "engine/scene_tree.h"

using namespace engine;
namespace k = carving::kernels;

bool LayerSplitter::GameOverFlag = false;
bool LayerSplitter::SplitOverFrames = false;
std::vector<Ref<DestructibleLayer>> LayerSplitter::OutFractures;
NodeRef LayerSplitter::NowDalgonaParent;

namespace {
// Pixel buffers of cut layers that are gone, kept for the next candy's first
// cuts: a stage change would otherwise hand a few megabytes back to the
// system and the first cuts fault them in again. Only large buffers, a
// candy's three layers' worth, the newest kept; one is taken only by a
// picture that nearly fills it, so none sits kept for a size never asked.
class SpareBuffers {
 public:
  static constexpr size_t kSmallest = 256 * 1024, kKept = 3;

  void Give(std::vector<uint8_t>&& b) {
    if (b.capacity() < kSmallest) return;
    std::lock_guard lock(mutex_);
    if (spare_.size() == kKept) {
      carving::LetGoBeside(std::move(spare_.front()));
      spare_.erase(spare_.begin());
    }
    spare_.push_back(std::move(b));
  }
  // A kept buffer that holds `bytes` with at most an eighth to spare, else a
  // new empty one.
  std::vector<uint8_t> Take(size_t bytes) {
    std::lock_guard lock(mutex_);
    for (auto it = spare_.begin(); it != spare_.end(); ++it)
      if (it->capacity() >= bytes && it->capacity() - bytes <= bytes / 8) {
        std::vector<uint8_t> b = std::move(*it);
        spare_.erase(it);
        return b;
      }
    return {};
  }

 private:
  std::mutex mutex_;
  std::vector<std::vector<uint8_t>> spare_;
};

SpareBuffers& Spares() {
  static SpareBuffers spares;
  return spares;
}

// A private copy of a layer's picture, as Image's copy makes it (the same
// pixels and version, remembered as a copy of `o`), in a spare buffer.
ImagePtr CopyForCutting(const Image& o) {
  o.PaintPending();
  auto copy = std::make_shared<Image>();
  copy->width = o.width;
  copy->height = o.height;
  copy->rgba = Spares().Take(o.rgba.size());
  copy->rgba.assign(o.rgba.begin(), o.rgba.end());
  copy->version = o.version;
  copy->copied_from = o.uid;
  copy->copied_version = o.version;
  return copy;
}

// Moves a freshly made picture behind a pointer without copying its pixels
// (Image copies on std::move: it declares only a copy).
ImagePtr Adopt(Image&& made) {
  auto img = std::make_shared<Image>();
  img->width = made.width;
  img->height = made.height;
  img->rgba.swap(made.rgba);
  return img;
}
}  // namespace

// ---------------------------------------------------------------- layer

void PaintLayersAhead(const Node& candy) {
  for (LayerArtSource* art : candy.GetInChildren<LayerArtSource>(true)) art->PaintAhead();
}

DestructibleLayer::DestructibleLayer(const DestructibleLayer& o)
    : ComponentOf(o),
      GameOverFlag(o.GameOverFlag),
      mask_(o.mask_),
      shared_(true),
      original_count_(o.original_count_),
      current_count_(o.current_count_),
      counting_(o.counting_),
      modified_(o.modified_),
      cuts_(o.cuts_) {}

void DestructibleLayer::Created() {
  tree().JoinGroup(*this);
  if (!piece_) Build();
  Ref<DestructibleLayer> self(this);
  hook_ = tree().AddFrameEndHook([self] {
    if (DestructibleLayer* l = self.get(); l && l->node().ActiveInHierarchy()) l->Refresh();
  });
}

void DestructibleLayer::OnDestroy() {
  tree().LeaveGroup(*this);
  tree().RemoveFrameEndHook(hook_);
  // A row of runs per pixel row: hundreds of frees.
  carving::LetGoBeside(std::exchange(islands_, {}));
  islands_built_ = false;
  if (!mask_) return;
  auto* sr = node().Get<SpriteRenderer>();
  if (sr && sr->sprite.image == mask_) sr->sprite.image = nullptr;
  // A private picture nobody else holds goes to the next candy's cuts; the
  // template's may be this layer's to end, when the cache let it go.
  if (!shared_ && mask_.use_count() == 1) Spares().Give(std::move(mask_->rgba));
  carving::LetGoBeside(std::move(mask_));
}

void DestructibleLayer::Build() {
  auto* sr = node().Get<SpriteRenderer>();
  if (sr && !sr->sprite.Valid())
    if (auto* art = node().Get<LayerArtSource>()) sr->sprite.image = art->MakeImage();
  if (!sr || !sr->sprite.Valid()) return;  // not ready: cuts and searches skip it
  // The template's picture until the first cut makes a private copy: a
  // stage loads without copying every layer, and cuts never reach the
  // template or other copies.
  mask_ = sr->sprite.image;
  shared_ = true;
  // The picture is never written while shared, so it is counted beside the
  // frame that loads the stage.
  mask_->PaintPending();
  original_count_ = current_count_ = 0;
  counting_ = carving::BesideOrHere([picture = mask_] { return k::CountSolid(*picture); });
  islands_built_ = false;
  islands_pending_ = {};
  modified_ = {};
  cuts_.clear();
}

void DestructibleLayer::SettleCount() const {
  if (!counting_.valid()) return;
  const int n = counting_.get();
  counting_.reset();
  original_count_ += n;
  current_count_ += n;
}

float DestructibleLayer::PixelsPerUnit() const {
  auto* sr = node().Get<SpriteRenderer>();
  return sr ? sr->sprite.pixels_per_unit : 100.f;
}

Affine2 DestructibleLayer::WorldToPixel() const {
  auto* sr = node().Get<SpriteRenderer>();
  float ppu = PixelsPerUnit();
  Vec2 pivot_px = sr && mask_ ? Vec2{sr->sprite.pivot.x * mask_->width, sr->sprite.pivot.y * mask_->height} : Vec2{};
  Affine2 local_to_pixel{ppu, 0, 0, ppu, pivot_px.x, pivot_px.y};
  return local_to_pixel * node().WorldMatrix().Inverse();
}

void DestructibleLayer::Cut(const Image& brush, const Affine2& brush_to_pixel, float strength, int times) {
  if (!mask_) return;
  Own();
  Took(CutPixels(brush, brush_to_pixel, strength, times, false));
}

void DestructibleLayer::Own() {
  if (!mask_ || !shared_) return;
  mask_ = CopyForCutting(*mask_);
  shared_ = false;
  if (auto* sr = node().Get<SpriteRenderer>()) sr->sprite.image = mask_;
}

k::CutResult DestructibleLayer::CutPixels(const Image& brush, const Affine2& brush_to_pixel, float strength, int times,
                                          bool settle_islands) {
  k::CutResult r = k::CutWithBrush(*mask_, brush, brush_to_pixel, strength, times);
  islands_pending_.Include(r.cleared);
  if (settle_islands && islands_built_ && !islands_pending_.Empty()) {
    k::UpdateIslandMap(islands_, *mask_, islands_pending_);
    islands_pending_ = {};
  }
  return r;
}

void DestructibleLayer::Took(const k::CutResult& r) {
  modified_.Include(r.changed);
  if (!r.changed.Empty()) cuts_.push_back(r.changed);
  current_count_ -= r.solid_lost;
}

const k::IslandMap& DestructibleLayer::Islands() {
  if (!islands_built_) {
    islands_ = mask_ ? k::BuildIslandMap(*mask_) : k::IslandMap{};
    islands_built_ = true;
    islands_pending_ = {};
  } else if (!islands_pending_.Empty()) {
    k::UpdateIslandMap(islands_, *mask_, islands_pending_);
    islands_pending_ = {};
  }
  return islands_;
}

void DestructibleLayer::Refresh() {
  if (!mask_ || modified_.Empty()) return;
  IntRect r = modified_;
  modified_ = {};
  // Each cut's own rectangle, not their union: two cuts far apart leave the
  // pixels between them out of what is flattened, reduced and uploaded (the
  // picture merges near ones and keeps a few).
  for (const IntRect& c : cuts_) mask_->MarkChanged(c);
  cuts_.clear();
  std::vector<Ref<LayerCompanion>> companions;
  for (auto& c : node().Components())
    if (auto* lc = dynamic_cast<LayerCompanion*>(c.get()); lc && lc->enabled) companions.emplace_back(lc);
  for (auto& c : companions)
    if (LayerCompanion* lc = c.get()) lc->OnLayerModified(*this, r);
}

void DestructibleLayer::Rebuild(Image&& mask, Vec2 offset, int solid_count, k::IslandMap islands) {
  auto* sr = node().Get<SpriteRenderer>();
  Vec2 old_size = mask_ ? Vec2{(float)mask_->width, (float)mask_->height} : Vec2{};
  SettleCount();  // the original count stays the layer's
  mask_ = Adopt(std::move(mask));
  shared_ = false;
  if (sr) {
    // Keep the piece where it lay: the old pivot, in the new pixels.
    Vec2 pivot_px{sr->sprite.pivot.x * old_size.x - offset.x, sr->sprite.pivot.y * old_size.y - offset.y};
    sr->sprite.image = mask_;
    sr->sprite.pivot = {pivot_px.x / mask_->width, pivot_px.y / mask_->height};
  }
  current_count_ = solid_count;
  islands_ = std::move(islands);
  islands_built_ = true;
  islands_pending_ = {};
  modified_ = {};
  cuts_.clear();
  mask_->MarkAllChanged();
  for (auto& c : node().Components())
    if (auto* lc = dynamic_cast<LayerCompanion*>(c.get()); lc && lc->enabled) lc->OnLayerRebuilt(*this);
}

// ---------------------------------------------------------------- cuts

namespace {
// A cut reaching this many layer pixels (the crack: ten stamps across the
// whole candy) cuts its layers side by side, each with its island check.
constexpr double kSideBySidePixels = 64.0 * 64.0;

// The layer pixels a placed brush's square covers, times the passes.
double Reach(const Affine2& brush_to_pixel, int times) {
  return std::abs((double)brush_to_pixel.a * brush_to_pixel.d - (double)brush_to_pixel.b * brush_to_pixel.c) * times;
}

// The tree's layers, not a walk of the scene: cuts run every fixed step.
void CutAll(const Image& brush, float strength, int layer_mask, const Affine2& placement, int times) {
  SceneTree* tree = SceneTree::Current();
  if (!tree) return;
  // A layer is cut as it shows: a split under way ends first.
  LayerSplitter::FinishSplits();
  struct Job {
    DestructibleLayer* layer;
    Affine2 to_pixel;
    bool settle;  // its islands are read at the frame's end
  };
  std::vector<Job> jobs;
  double reach = 0;
  for (DestructibleLayer* l : tree->Group<DestructibleLayer>()) {
    if (!l->Ready() || !l->Active()) continue;
    if (layer_mask != -1 && !(layer_mask & (1 << l->node().layer))) continue;
    const LayerSplitter* s = l->node().Get<LayerSplitter>();
    jobs.push_back({l, l->WorldToPixel() * placement, s && s->IslandsReadAtFrameEnd(*l)});
    reach = std::max(reach, Reach(jobs.back().to_pixel, times));
  }
  if (jobs.size() < 2 || reach < kSideBySidePixels) {
    for (Job& j : jobs) j.layer->Cut(brush, j.to_pixel, strength, times);
    return;
  }
  // Each layer's pixels and islands are its own, so the layers are cut at
  // once: one here, the rest beside; the bookkeeping stays on this thread.
  for (Job& j : jobs) j.layer->Own();
  std::vector<k::CutResult> cuts(jobs.size());
  carving::SideBySide((int)jobs.size(), [&](int i) {
    cuts[i] = jobs[i].layer->CutPixels(brush, jobs[i].to_pixel, strength, times, jobs[i].settle);
  });
  for (size_t i = 0; i < jobs.size(); ++i) jobs[i].layer->Took(cuts[i]);
}
}  // namespace

void StampCut(Vec2 position, Vec2 size, float angle, const Image& brush, Color color, int layer_mask, int times) {
  CutAll(brush, color.a, layer_mask, k::StampPlacement(position, size, angle), times);
}

void SliceCut(Vec2 start, Vec2 end, float thickness, const Image& brush, Color color, int layer_mask) {
  if (start == end) return;
  CutAll(brush, color.a, layer_mask, k::SlicePlacement(start, end, thickness), 1);
}

// ---------------------------------------------------------------- splitter

namespace {
// A split into this many pieces (a crack) makes them in three shares side
// by side; each piece reads the layer and the map and writes only itself.
constexpr size_t kSideBySidePieces = 8;

std::vector<k::Piece> MakePieces(const Image& mask, const k::IslandMap& map, const k::PieceOptions& options) {
  const size_t n = map.islands.size();
  if (n < kSideBySidePieces) return k::SplitIntoPieces(mask, map, options);
  std::vector<k::Piece> pieces(n);
  // Interleaved shares, so that the few large pieces spread out.
  carving::SideBySide(3, [&](int first) {
    for (size_t i = (size_t)first; i < n; i += 3) pieces[i] = k::MakePiece(mask, map, map.islands[i], options);
  });
  return pieces;
}
}  // namespace

namespace {
// Splitters with a split under way, ended before the next cut.
std::vector<Ref<LayerSplitter>>& UnderWay() {
  static std::vector<Ref<LayerSplitter>> splitters;
  return splitters;
}

// A split spread over frames makes at most this many pixels of piece
// rectangles a frame, and at least one piece.
constexpr long long kPiecePixelsPerFrame = 160 * 1024;

// Whether the islands call for a split; a marked layer raises the break
// flag instead.
bool SplitWanted(const DestructibleLayer& layer, const k::IslandMap& map, bool plain) {
  const size_t n = map.islands.size();
  if (n < 2) return false;
  if (layer.GameOverFlag) {
    LayerSplitter::GameOverFlag = true;
    return false;
  }
  if (plain) return true;
  size_t crumbs = 0;
  for (auto& is : map.islands) crumbs += is.pixels <= LayerSplitter::SmallPieceCheck;
  return crumbs < n - 1;
}
}  // namespace

struct LayerSplitter::Pending {
  std::vector<k::Piece> pieces;  // one per island, made up to `made`
  size_t made = 0;
};

bool LayerSplitter::IslandsReadAtFrameEnd(const DestructibleLayer& layer) const {
  if (!enabled) return false;
  // A marked layer's islands only raise the flag; once raised they tell nothing.
  if (layer.GameOverFlag) return !GameOverFlag;
  return !SplitOverFrames;
}

void LayerSplitter::OnLayerModified(DestructibleLayer& layer, IntRect) {
  if (SplitUnderWay()) Step(layer, true);
  if (!IslandsReadAtFrameEnd(layer)) {
    // A raised flag stays raised; a spread split starts at the next frame.
    if (layer.GameOverFlag) return;
    due_ = true;
    UnderWay().emplace_back(this);
    return;
  }
  Split(layer);
}

void LayerSplitter::Split(DestructibleLayer& layer) {
  const k::IslandMap& map = layer.Islands();
  if (!SplitWanted(layer, map, feather < 1)) return;
  PlacePieces(layer, MakePieces(*layer.Mask(), map, {feather, heal_threshold}));
}

void LayerSplitter::Update() {
  if (!SplitUnderWay()) return;
  if (DestructibleLayer* layer = node().Get<DestructibleLayer>()) Step(*layer, false);
}

bool LayerSplitter::Step(DestructibleLayer& layer, bool all) {
  auto ended = [&] {
    due_ = false;
    pending_.reset();
    std::erase_if(UnderWay(), [this](const Ref<LayerSplitter>& r) { return !r || r.get() == this; });
    return true;
  };
  // A candy hidden meanwhile (a stage loaded over it) is gone at the frame's
  // end: its pieces would come under the next candy.
  if (!layer.node().ActiveInHierarchy()) return ended();
  const k::IslandMap& map = layer.Islands();  // brought up to date at the first step
  if (due_) {
    due_ = false;
    if (!SplitWanted(layer, map, feather < 1)) return ended();
    pending_ = std::make_shared<Pending>();
    pending_->pieces.resize(map.islands.size());
    if (!all) return false;  // the islands were this frame's share
  }
  if (!pending_) return ended();
  Pending& p = *pending_;
  const k::PieceOptions options{feather, heal_threshold};
  const size_t n = p.pieces.size();
  if (p.made < n) {
    for (long long budget = kPiecePixelsPerFrame; p.made < n && (all || budget > 0); ++p.made) {
      p.pieces[p.made] = k::MakePiece(*layer.Mask(), map, map.islands[p.made], options);
      budget -= p.pieces[p.made].rect.Area();
    }
    // The pieces are put in place in a frame of their own.
    if (!all) return false;
  }
  std::vector<k::Piece> pieces = std::move(p.pieces);
  ended();
  PlacePieces(layer, std::move(pieces));
  return true;
}

void LayerSplitter::FinishSplits() {
  if (UnderWay().empty()) return;
  for (const Ref<LayerSplitter>& r : std::exchange(UnderWay(), {}))
    if (LayerSplitter* s = r.get())
      if (DestructibleLayer* layer = s->node().Get<DestructibleLayer>(); layer && s->SplitUnderWay())
        s->Step(*layer, true);
}

void LayerSplitter::PlacePieces(DestructibleLayer& layer, std::vector<k::Piece> pieces) {
  const k::IslandMap& map = layer.Islands();
  const int n = (int)map.islands.size();
  const bool plain = feather < 1;
  // Every piece comes from the layer as it is now, before island 0 (the
  // layer itself) is rebuilt last.
  std::vector<k::IslandMap> maps;
  maps.reserve(n);
  for (int i = 0; i < n; ++i) maps.push_back(k::PieceIslandMap(map, map.islands[i], pieces[i].rect));
  std::vector<int> sizes;
  for (auto& is : map.islands) sizes.push_back(is.pixels);

  Node& original = layer.node();
  for (int i = n - 1; i >= 0; --i) {
    DestructibleLayer* piece = &layer;
    if (i > 0) {
      Node& copy = tree().Instantiate(original, original.Parent(),
                                      [](Node& c) { c.Get<DestructibleLayer>()->MarkPiece(); });
      piece = copy.Get<DestructibleLayer>();
    }
    if (!plain) {
      if (sizes[i] > SmallPieceCheck) OutFractures.emplace_back(piece);
      else piece->node().SetActive(false);
      if (!NowDalgonaParent)
        if (Node* candy = tree().FindByName("Dalgona")) NowDalgonaParent = candy;
      if (Node* parent = NowDalgonaParent.get()) {
        piece->node().SetParent(parent, true);
        piece->node().local_scale = {1, 1, 1};
      }
      piece->Refresh();
    }
    Vec2 offset{(float)pieces[i].rect.x0, (float)pieces[i].rect.y0};
    // Set first: a piece due a trace at its next change is traced when its
    // rings are first needed (a cracked candy's never are).
    if (!plain)
      for (auto* b : piece->node().GetInChildren<LayerColliderBuilder>(true)) b->ColliderUpdateFlag = true;
    piece->Rebuild(std::move(pieces[i].mask), offset, pieces[i].solid, std::move(maps[i]));
  }
}

// ---------------------------------------------------------------- colliders

void LayerColliderBuilder::Start() {
  ColliderUpdateFlag = false;
  auto* layer = node().Get<DestructibleLayer>();
  if (!layer) return;
  // The template's picture is not written while the layer shares it.
  if (ImagePtr picture = layer->SharedMask()) {
    tracing_ =
        carving::BesideOrHere([picture, tolerance = tolerance_px] { return k::TraceOutlines(*picture, tolerance); });
    traced_at_frame_ = tree().time().frame;
    return;
  }
  Build(*layer);
}

void LayerColliderBuilder::Update() {
  // Put in place at a set frame, not when the trace happens to end: the
  // same run gives the same frames.
  if (tracing_.valid() && tree().time().frame > traced_at_frame_) Settle();
}

void LayerColliderBuilder::Settle() {
  auto* layer = node().Get<DestructibleLayer>();
  if (stale_) {
    if (layer) Build(*layer);
    return;
  }
  if (!tracing_.valid()) return;
  const std::vector<k::Outline> outlines = tracing_.get();
  tracing_.reset();
  if (layer) Install(*layer, outlines);
}

void LayerColliderBuilder::OnLayerRebuilt(DestructibleLayer& layer) {
  // Due a trace at its next change anyway: until then the mask stays as it
  // is now, so a trace when the rings are first needed is the same trace.
  if (ColliderUpdateFlag) {
    tracing_.reset();  // overtaken
    stale_ = true;
    // The rings before the split are no piece's: none until the trace.
    if (Node* holder = node().FindChild("Colliders"))
      if (auto* col = holder->Get<Collider2D>()) col->rings.clear();
    return;
  }
  Build(layer);
}

void LayerColliderBuilder::OnLayerModified(DestructibleLayer& layer, IntRect) {
  if (!stale_) Settle();  // the picture as it was before this frame's cuts, as a trace at the start has it
  if (!ColliderUpdateFlag) return;
  Build(layer);
  ColliderUpdateFlag = false;
}

void LayerColliderBuilder::Build(DestructibleLayer& layer) {
  tracing_.reset();  // overtaken
  stale_ = false;
  const Image* mask = layer.Mask();
  if (!mask) return;
  Install(layer, k::TraceOutlines(*mask, tolerance_px));
}

void LayerColliderBuilder::Install(DestructibleLayer& layer, const std::vector<k::Outline>& outlines) {
  const Image* mask = layer.Mask();
  if (!mask) return;
  Node* holder = node().FindChild("Colliders");
  if (!holder) holder = &tree().CreateNode("Colliders", &node());
  auto* col = holder->Get<Collider2D>();
  if (!col) col = &holder->Add<Collider2D>();
  auto* sr = node().Get<SpriteRenderer>();
  float ppu = layer.PixelsPerUnit();
  Vec2 pivot_px = sr ? Vec2{sr->sprite.pivot.x * mask->width, sr->sprite.pivot.y * mask->height} : Vec2{};
  auto to_local = [&](Vec2 p) { return (p - pivot_px) / ppu; };
  col->rings.clear();
  for (auto& o : outlines) {
    Ring outer;
    for (Vec2 v : o.outer) outer.push_back(to_local(v));
    col->rings.push_back(std::move(outer));
    for (auto& h : o.holes) {
      Ring hole;
      for (Vec2 v : h) hole.push_back(to_local(v));
      col->rings.push_back(std::move(hole));
    }
  }
}
