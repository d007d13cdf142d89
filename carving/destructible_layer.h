#pragma once
// A candy layer whose alpha can be cut away, and its two optional companions.
//
// The layer's node also carries the SpriteRenderer that draws it; the mask
// is the template's sprite until the first cut, then a private copy of it. Pixel (0, 0) is the mask's bottom-left; the sprite's pivot and
// pixels-per-unit place the mask in the node's local space.
#include <future>
#include <memory>
#include <vector>

#include "carving/kernels/brush_cut.h"
#include "carving/kernels/island_map.h"
#include "carving/kernels/outline.h"
#include "carving/kernels/piece.h"
#include "carving/side_work.h"
#include "engine/image.h"
#include "engine/node.h"

class DestructibleLayer;

// Paints a layer's picture when the layer is built, for templates that keep
// no picture of their own (stage art is made on demand, not at start-up).
class LayerArtSource : public engine::Component {
 public:
  virtual engine::ImagePtr MakeImage() = 0;
  // Starts painting the picture off the frame, so MakeImage finds it ready.
  virtual void PaintAhead() {}
};

// Paints ahead the pictures of every layer of a candy (a template): for a
// stage that may be loaded next.
void PaintLayersAhead(const engine::Node& candy);

// Told about a layer's changes at the frame-end refresh, in the order the
// companions sit on the layer's node.
class LayerCompanion : public engine::Component {
 public:
  virtual void OnLayerModified(DestructibleLayer& layer, engine::IntRect modified) = 0;
  virtual void OnLayerRebuilt(DestructibleLayer& layer) = 0;
};

class DestructibleLayer : public engine::ComponentOf<DestructibleLayer> {
 public:
  DestructibleLayer() = default;
  // A copy (a split piece, a candy's copy) starts without the islands: it is
  // given its own (Rebuild) or finds them afresh, so they are not copied.
  DestructibleLayer(const DestructibleLayer& o);
  // A layer marked so never splits: losing any island breaks the candy.
  bool GameOverFlag = false;

  bool Ready() const { return mask_ != nullptr; }
  // Solid pixels (alpha >= 128) now, and when the layer was built. A layer
  // built on its template's picture counts it beside the frame; the first
  // read waits for that count.
  int CurrentSolidCount() const {
    SettleCount();
    return current_count_;
  }
  int OriginalSolidCount() const {
    SettleCount();
    return original_count_;
  }
  engine::IntRect ModifiedRect() const { return modified_; }
  const engine::Image* Mask() const { return mask_.get(); }
  float PixelsPerUnit() const;

  // World point -> mask pixel coordinates (continuous, pixel centres at +0.5).
  engine::Affine2 WorldToPixel() const;

  // Cuts in mask pixel space; only remove alpha. `brush_to_pixel` maps the
  // brush's unit square [0,1]^2 onto the mask. `times`: the same cut made
  // that many times over, in one pass.
  void Cut(const engine::Image& brush, const engine::Affine2& brush_to_pixel, float strength, int times = 1);
  // Cut in three steps, for layers cut side by side: Own (the private copy,
  // on the game's thread), CutPixels (pixels and islands only: safe on
  // another thread while nothing else touches this layer), Took (the
  // bookkeeping, on the game's thread). CutPixels brings the islands up to
  // date at once, where the frame's end would.
  void Own();
  carving::kernels::CutResult CutPixels(const engine::Image& brush, const engine::Affine2& brush_to_pixel,
                                        float strength, int times, bool settle_islands);
  void Took(const carving::kernels::CutResult& r);

  // Frame-end work: texture update, then the companions. Runs from the
  // engine's frame-end hook; splits also run it at once on new pieces.
  void Refresh();

  // Makes `mask` the layer's whole mask (a split piece): `offset` is where its
  // pixel (0, 0) sat in the old mask, so the piece stays in place in the world.
  // Its pixels become the layer's as they are, not copied.
  void Rebuild(engine::Image&& mask, engine::Vec2 offset, int solid_count, carving::kernels::IslandMap islands);
  // For a copy about to enter the scene as a split piece: it waits for
  // Rebuild instead of copying its sprite's picture.
  void MarkPiece() { piece_ = true; }

  // Islands of the whole mask, brought up to date with the cuts so far
  // (the same result as a full labeling).
  const carving::kernels::IslandMap& Islands();

  void Created() override;
  void OnDestroy() override;

  // The template picture this layer still shows uncut, else null. Its pixels
  // never change, so they may be read beside the frame.
  engine::ImagePtr SharedMask() const { return shared_ ? mask_ : nullptr; }

 private:
  void Build();
  void SettleCount() const;
  engine::ImagePtr mask_;
  bool piece_ = false;  // never copied
  bool shared_ = false;  // mask_ is still another's picture: copied at the first cut
  carving::kernels::IslandMap islands_;
  bool islands_built_ = false;
  engine::IntRect islands_pending_;  // solidity changed here since the last update
  // Both hold the pixels lost so far, below the count still being made.
  mutable int original_count_ = 0;
  mutable int current_count_ = 0;
  mutable carving::Later<int> counting_;
  engine::IntRect modified_;  // every cut since the last Refresh, united
  std::vector<engine::IntRect> cuts_;  // and each on its own
  int hook_ = 0;
};

// Splits a layer into pieces when a cut separates it (see Split()).
class LayerSplitter : public engine::ComponentOf<LayerSplitter, LayerCompanion> {
 public:
  int feather = 3;          // px grown around each island; < 1: plain split
  int heal_threshold = -1;  // islands this big keep the whole rectangle; < 0: off

  // Shared by every layer of the candy.
  static bool GameOverFlag;  // the candy's break flag
  static std::vector<engine::Ref<DestructibleLayer>> OutFractures;
  static engine::NodeRef NowDalgonaParent;
  static constexpr int SmallPieceCheck = 4;
  // Set while the candy is over and no longer cut (its crack; the candy's
  // set-up clears it): a split of a layer that marks no break is then made
  // over the frames after its cut, its islands in the first, a few pieces a
  // frame, and all pieces put in place together in the last, instead of in
  // that one frame's end. The same frames for the same cuts.
  static bool SplitOverFrames;

  LayerSplitter() = default;
  // A copy (a split piece) has no split of its own under way.
  LayerSplitter(const LayerSplitter& o) : ComponentOf(o), feather(o.feather), heal_threshold(o.heal_threshold) {}

  void Update() override;
  void OnLayerModified(DestructibleLayer& layer, engine::IntRect modified) override;
  void OnLayerRebuilt(DestructibleLayer&) override {}
  // Whether the layer's islands are read at this frame's end: cuts that
  // reach far bring them up to date as they cut.
  bool IslandsReadAtFrameEnd(const DestructibleLayer& layer) const;
  // Ends every split under way at once (before a layer is cut again).
  static void FinishSplits();
  bool SplitUnderWay() const { return due_ || pending_ != nullptr; }

 private:
  struct Pending;
  // Splits now if the islands call for it; false when they do not.
  void Split(DestructibleLayer& layer);
  // One frame's share of a split under way; true once it has ended.
  bool Step(DestructibleLayer& layer, bool all);
  void PlacePieces(DestructibleLayer& layer, std::vector<carving::kernels::Piece> pieces);
  bool due_ = false;  // the islands are to be read at the next step
  std::shared_ptr<Pending> pending_;
};

// Traces the layer's solid pixels into polygon colliders on a child node.
// A layer still on its template's picture is traced beside the frame: the
// rings arrive at the next frame (or sooner, when something needs them). A
// split piece due a trace at its next change (ColliderUpdateFlag) is traced
// when its rings are first needed (Settle) or at that change.
class LayerColliderBuilder : public engine::ComponentOf<LayerColliderBuilder, LayerCompanion> {
 public:
  bool ColliderUpdateFlag = false;
  float tolerance_px = 1.5f;  // outline simplification

  LayerColliderBuilder() = default;
  // A copy starts with nothing traced on its way.
  LayerColliderBuilder(const LayerColliderBuilder& o)
      : ComponentOf(o), ColliderUpdateFlag(o.ColliderUpdateFlag), tolerance_px(o.tolerance_px), stale_(o.stale_) {}

  void Start() override;
  void Update() override;
  void OnLayerModified(DestructibleLayer& layer, engine::IntRect modified) override;
  void OnLayerRebuilt(DestructibleLayer& layer) override;
  void Build(DestructibleLayer& layer);
  // Puts the rings in place now if they are on their way or due: before the
  // colliders are used.
  void Settle();

 private:
  void Install(DestructibleLayer& layer, const std::vector<carving::kernels::Outline>& outlines);
  carving::Later<std::vector<carving::kernels::Outline>> tracing_;
  long long traced_at_frame_ = 0;
  bool stale_ = false;  // the rings are due a trace of the mask as it is
};

// Cuts every shown, ready layer whose node layer is in `layer_mask` (-1: all).
// World units; angle in degrees about the view axis. `times` > 1 stamps the
// same cut that many times in one pass (the candy's crack).
void StampCut(engine::Vec2 position, engine::Vec2 size, float angle, const engine::Image& brush,
              engine::Color color, int layer_mask = -1, int times = 1);
void SliceCut(engine::Vec2 start, engine::Vec2 end, float thickness, const engine::Image& brush,
              engine::Color color, int layer_mask = -1);
