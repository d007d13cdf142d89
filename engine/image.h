#pragma once
// CPU-side pictures. An Image is RGBA8 with row 0 at the bottom (the texture
// convention the carving rules count rows in); the renderer flips on upload.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {

// The parts of a picture changed since some version, as a few rectangles:
// stamps far apart on a big picture stay apart, so what follows them (a
// flatten, a reduce, an upload) touches only their pixels. One that touches
// or lies near another is merged with it; past kMost, a new one joins the
// one it grows least. Together they always cover every change.
class ChangedParts {
 public:
  static constexpr int kMost = 8;
  // Merged when their union is no bigger than this many pixels beyond their
  // own: each part costs a call of every follower, worth a strip of pixels.
  static constexpr long long kNearPx = 2048;
  ChangedParts() = default;
  ChangedParts(IntRect r) { Add(r); }
  void Add(IntRect r);
  void Add(const ChangedParts& o);
  void Clear() { n_ = 0; }
  bool Empty() const { return n_ == 0; }
  int Count() const { return n_; }
  const IntRect* begin() const { return rects_.data(); }
  const IntRect* end() const { return rects_.data() + n_; }
  IntRect Bounds() const;
  long long Area() const;  // of the parts, counted once each (they do not overlap)
  ChangedParts Clamped(int w, int h) const;
  // Holds exactly `r` (nothing, for an empty one).
  bool operator==(const IntRect& r) const { return r.Empty() ? n_ == 0 : n_ == 1 && rects_[0] == r; }

 private:
  std::array<IntRect, kMost> rects_{};
  int n_ = 0;
};

struct AheadPainting;  // a picture's pixels painted ahead (engine/image.cpp)

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, row 0 = bottom
  // Renderer bookkeeping: bumped on every change the GPU copy must follow.
  uint64_t version = 1;
  ChangedParts dirty;  // changed since the last upload; empty with version bump = whole image
  // The version `dirty` counts from: a copy on a screen at an older version
  // (another texture or renderer took and cleared the changes) starts over.
  uint64_t dirty_since = 1;

  // Identity for the renderer's texture cache; a copy is a new picture.
  uint64_t uid;
  // A copy's original and its version then: the same pixels, unless changed
  // since (dirty), so a picture made from the original need not start over.
  uint64_t copied_from = 0, copied_version = 0;

  Image();
  Image(int w, int h, Color fill = {0, 0, 0, 0});
  Image(const Image& o);
  Image& operator=(const Image& o);
  ~Image();
  uint8_t* Pixel(int x, int y) { return &rgba[((size_t)y * width + x) * 4]; }
  const uint8_t* Pixel(int x, int y) const { return &rgba[((size_t)y * width + x) * 4]; }
  uint8_t Alpha(int x, int y) const { return rgba[((size_t)y * width + x) * 4 + 3]; }
  // Tell the renderer that `r` changed (whole image when r covers it all).
  void MarkChanged(IntRect r);
  void MarkAllChanged();

  // A picture painted when it is first drawn or copied: until then it has
  // its size but holds no pixels, so pictures that may never be shown (most
  // skins in a session) cost nothing. `paint` gets it cleared, at its size.
  static std::shared_ptr<Image> PaintedWhenDrawn(int w, int h, std::function<void(Image&)> paint);
  // The same, for a picture nothing changes once painted and that `paint`
  // can paint again, pixel for pixel: once the screen holds a copy of it,
  // its own pixels may go (DropPixels) and whatever reads it next paints
  // them again. Pictures made of a few shapes, shown from a texture.
  static std::shared_ptr<Image> Repaintable(int w, int h, std::function<void(Image&)> paint);
  bool Pending() const { return paint_later_ != nullptr; }
  bool CanRepaint() const { return repaint_ != nullptr; }
  // Paints a pending picture now (on the thread that draws); else nothing.
  // Its pixels were always meant to be these, so a const picture may.
  void PaintPending() const;
  // Queues a pending picture for the painter beside the frame, for a
  // screen about to be shown: when it is next painted (drawn or copied) it
  // takes those pixels, waiting for them only once the painter has begun
  // it (one not begun yet is painted there, as without this): the same as
  // painting it then. Nothing for one not pending, already on its way, or
  // already on a screen (marked so).
  void PaintAhead() const;
  // The same for a picture a screen shows now and then (a card): also one
  // whose pixels went once a texture held them, as that texture may be let
  // go before the next show. Pixels nothing reads wait until LetAheadGo.
  void PaintAheadForShow() const;
  // Lets go of pixels painted ahead that nothing read (the show drew from a
  // texture): painted when drawn again. Never waits: one under way goes as
  // its painting ends.
  void LetAheadGo() const;
  // Pixels painted ahead: none waiting, on their way, or there to be read.
  enum class Ahead { None, Painting, Painted };
  Ahead AheadState() const;
  // Frees a repaintable picture's pixels (others keep theirs). Its version
  // stays: a copy made of it, on the screen, still shows the same pixels.
  void DropPixels() const;
  // Set by a screen that made a texture of it: the picture's end is then
  // told (GonePictures), so the texture goes with it.
  void MarkOnScreen() const;

 private:
  mutable std::shared_ptr<const std::function<void(Image&)>> paint_later_;
  std::shared_ptr<const std::function<void(Image&)>> repaint_;  // kept to paint it again
  mutable bool painted_ = false;  // a repaint changes nothing the renderer must follow
  mutable std::shared_ptr<AheadPainting> ahead_;  // PaintAhead's pixels, on their way
  mutable bool on_screen_ = false;
  void StartAhead() const;
  void DropAhead() const;
};

// Whether any picture went on a screen in this process: where none did
// (headless play), pictures are not painted ahead for a show.
bool AnyPictureOnScreen();

// The uids of the pictures marked on screen that were destroyed since the
// last call (any thread may destroy one; the drawing thread asks).
std::vector<uint64_t> TakeGonePictures();

using ImagePtr = std::shared_ptr<Image>;

// A sprite: an image seen in the world at a scale and pivot.
struct Sprite {
  ImagePtr image;
  float pixels_per_unit = 100.f;
  Vec2 pivot{0.5f, 0.5f};  // fraction of the size
  std::string name;
  bool Valid() const { return image && image->width > 0 && image->height > 0; }
  Vec2 WorldSize() const {
    return image ? Vec2{image->width / pixels_per_unit, image->height / pixels_per_unit} : Vec2{};
  }
};

bool SavePng(const Image& img, const std::string& path, std::string* error = nullptr);
// Any PNG, as RGBA8 (row 0 at the bottom); false with a message on a bad file.
bool LoadPng(const std::string& path, Image& out, std::string* error = nullptr);

}  // namespace engine
