#pragma once
// Draws the scene through an SDL renderer: a window's, or a software one
// over a surface for headless screenshots.
#include <SDL_pixels.h>
#include <SDL_rect.h>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/image.h"
#include "engine/math.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace engine {

class SceneTree;
class Node;
class UiImage;
class UiRect;
class SpriteRenderer;
struct UiStep;
enum class TextAlign;

// What one frame asked the GPU to draw, the clear aside: draw calls, and the
// logical screen pixels they covered (clipped to the screen and clip rect).
// A copy of the cached picture counts as one call over the whole screen; the
// frame that draws the cache counts what it drew into it too.
struct DrawCounts {
  int calls = 0;
  double covered_px = 0;
  double uploaded_px = 0;  // texels of pictures and labels sent to the GPU
  // Not drawn: the same draws as the frame on screen, which stays there.
  bool kept = false;
};

// The cores this process may run on.
int UsableCores();

// Each picture once, the biggest first, so hands painting them in turn end together.
std::vector<const Image*> BiggestFirst(std::vector<const Image*> pictures);

// Pictures not painted yet, painted side by side in the order given: on up
// to `others` threads from the start, and on the caller's in Finish, which
// returns once all are painted.
class SideBySidePainting {
 public:
  SideBySidePainting(std::vector<const Image*> pictures, int others);
  SideBySidePainting(const SideBySidePainting&) = delete;
  SideBySidePainting& operator=(const SideBySidePainting&) = delete;
  ~SideBySidePainting() { Finish(); }
  void Finish();

 private:
  void Paint();
  std::vector<const Image*> pictures_;
  std::atomic<size_t> next_{0};
  std::vector<std::future<void>> others_;
};

class Renderer {
 public:
  explicit Renderer(SDL_Renderer* r);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Whole frame: camera background, world sprites, UI, overlays. False when
  // nothing was drawn, the frame being the one on screen (see KeepUnchanged):
  // then there is nothing to present.
  bool DrawScene(SceneTree& tree);
  // A screen that keeps what it shows until the next present (a window, a
  // canvas) is not drawn again for a frame whose draws are all the same as
  // the last one's: the same textures at the same versions, places, colours,
  // clips and order. Off: every frame is drawn.
  void KeepUnchanged(bool on) { keep_unchanged_ = on; }
  // The next frame is drawn whatever it holds: the screen lost what it
  // showed (uncovered, resized, restored), or it is read back.
  // Also after the screen's targets lost their contents: the still draws' copy goes with them.
  void Redraw() {
    redraw_ = true;
    cache_.ops.clear();
  }
  // A screen that keeps its pixels between frames and is drawn by SDL's
  // software renderer (the window's own surface): pictures go up top row
  // first (a flipped copy there costs a temporary picture a draw), every
  // upright picture shown smaller goes up at its shown size, and a frame
  // draws only the parts of the screen where its draws differ from the
  // ones on screen, clipped to them (ChangedRects).
  void DrawOnlyChanges(bool on);
  // The output pixels (letterbox included) the last frame drew: none when it
  // was the frame on screen; ChangedWhole() when it drew all of them.
  const std::vector<SDL_Rect>& ChangedRects() const { return changed_; }
  bool ChangedWhole() const { return changed_whole_; }

  // In the time left after a frame (`ms` at most, bar the picture or label
  // already begun): what the screens marked ShownSoon and due would draw in
  // their first frame, made now so that frame finds it made: their pictures
  // painted on other threads (a few at a time), then their textures at the
  // size shown, and their labels. Nothing is drawn; what was made is kept
  // by the use, each frame the screen stays due.
  void MakeAhead(SceneTree& tree, double ms);

  // Primitives in screen pixels (origin bottom-left, y up).
  void FillRect(Rect r, Color c);
  void DrawImage(const Image& img, Rect dst, Color tint, Rect uv = {0, 0, 1, 1});
  // Quad with corners in screen pixels: bl, br, tr, tl.
  void DrawQuad(const Image* img, const Vec2 corners[4], Color tint, Rect uv = {0, 0, 1, 1});
  void DrawText(const std::string& text, Rect box, float size, Color c, TextAlign align, bool bold);

  SDL_Renderer* sdl() const { return r_; }
  // The last whole frame's counts.
  const DrawCounts& Counts() const { return last_counts_; }

 private:
  struct Tex {
    SDL_Texture* tex = nullptr;
    uint64_t version = 0;
    int w = 0, h = 0;
    uint64_t last_used = 0;
    bool sampled = false;  // a picture made smaller: sampled, until there is time to average it
    uint64_t held_until = 0;  // a screen shown soon holds it: not idle before this frame
    uint64_t serial = 0;   // changes whenever what it holds does
    IntRect opaque;        // texels all opaque (OpaqueRect), in its own rows
    // This frame's updates: the texels they changed (its own rows), and what
    // a draw of it showed before them (its version then).
    uint64_t updated_frame = 0, updated_from = 0;
    IntRect updated;
  };
  // One draw as asked for. A frame's draws are kept until its end, so the
  // ones that have not changed since the last frame can come from a picture
  // of them drawn once (the cache), one unblended copy where they were many.
  struct Op {
    SDL_Texture* tex = nullptr;         // null: a fill
    uint64_t shows = 0, version = 0;    // what tex holds: a picture's uid (or a text's serial), and when
    SDL_Rect src{};
    bool whole = true;                  // all of tex, not src
    bool flip = false;                  // texture rows bottom up (pictures); turned copy
    SDL_FRect dst{};
    double angle = 0;
    SDL_Color color{};
    SDL_Rect clip{};
    bool clipped = false;
    bool nearest = false;  // one texel to one pixel: no filtering
    IntRect opaque;        // of tex's texels, the ones all opaque
    // Updated in place this frame: from version `changed_from`, the texels
    // `changed` (tex's rows); empty when it was not.
    uint64_t changed_from = 0;
    IntRect changed;
    bool updated = false;
    bool Same(const Op& o) const;
  };
  // What `op` may paint, in logical pixels (y down): its box (turned, the
  // box around that), a pixel out, and within its clip.
  static SDL_FRect Bounds(const Op& op);
  // Drops the draws wholly under a later one's opaque part: they do not
  // show, and what moves there (a hint under a card) changes nothing.
  void DropHidden();
  // Where `op` paints only opaque pixels, in logical pixels (y down), a
  // filtering texel and a pixel in from its edges; empty when unknown.
  SDL_FRect OpaqueArea(const Op& op) const;
  // Keeps `t.opaque` true after texels `part` changed to `px` (part's rows).
  void FollowOpaque(Tex& t, const IntRect& part, const uint8_t* px, size_t stride);
  // A picture's texels `part` (its rows, `px` holding row part.y0 first,
  // `stride` bytes apart) into `t`, which is `h` rows: the opaque part and
  // this frame's update followed.
  void Upload(Tex& t, int h, const IntRect& part, const uint8_t* px, size_t stride, uint64_t from);
  // A picture's rows as the texture holds them (top first when DrawOnlyChanges), and back.
  IntRect TexRows(const IntRect& r, int h) const;
  const Tex* TextureFor(const Image& img);
  // Puts `img`'s texture in `op`: made w x h (w > 0) or whole. False when there is none.
  bool WithTexture(Op& op, const Image& img, int w, int h);
  // Whether `img` is up at that size (0: whole) as it is now: a picture that
  // gave up its pixels then needs none.
  bool HasTexture(const Image& img, int w, int h) const;
  // MakeAhead's part of a draw: `img`'s texture for `op` kept in use, or
  // made (painted beside first, or here when it cannot be) as time allows.
  void TextureAhead(Op& op, const Image& img, int w, int h);
  // Paints the frame's pictures that were not painted yet, side by side,
  // and puts their textures in the draws that wait for them.
  void PaintUnpainted();
  // `img` made w x h output pixels (smaller than it is), kept up to date with it.
  const Tex* ReducedTextureFor(const Image& img, int w, int h);
  // The same for a picture shown bigger than it is.
  const Tex* EnlargedTextureFor(const Image& img, int w, int h);
  // A texture of w x h for the picture, made empty (version 0) when new;
  // false / null when the renderer cannot make one.
  bool NewTexture(Tex& t, const Image& img, int w, int h);
  Tex* ShownSizeTexture(const Image& img, int w, int h);
  // Whether a picture shown smaller at w x h holds that size: drawn last
  // frame at it too, or not drawn last frame at all. One whose size moves
  // (a popping card) is drawn from its own texture until it holds still,
  // instead of being made anew at each size.
  bool SteadySize(uint64_t uid, int w, int h);
  // The part of `img` changed since `version` (all of it when that is not
  // known); Taken() marks its changes as followed. An image's `dirty` is
  // what changed since it was last taken, and several textures or stacks may
  // follow one image, each at its own version.
  ChangedParts ChangedSince(const Image& img, uint64_t version) const;
  void Taken(const Image& img);
  TTF_Font* Font(int px, bool bold);
  // The frame before which textures nothing drew since are let go.
  uint64_t IdleCutoff() const;
  // Marks a texture used this frame, and held for a screen shown soon when
  // made or kept by MakeAhead.
  template <class T>
  void Use(T& t);
  // Drops the textures made of the picture `uid`, which is gone.
  void Forget(uint64_t uid);
  // Drops what is made of pictures gone since the last call: their
  // textures, and the stacks any of them was in.
  void ForgetGone();
  void DrawWorld(SceneTree& tree);
  // The pictures of `sprites` (bottom first, one size) as one, kept up to
  // date with the parts of them that changed.
  const Image* Flattened(const std::vector<const SpriteRenderer*>& sprites);
  void DrawUi(SceneTree& tree);
  void DrawUiStep(const UiStep& s, const Node* held);
  void DrawUiImage(const UiImage& img, const UiRect& rect, const Node& node, Rect d, bool held);
  // Inside a frame: kept for its end. Else: drawn at once.
  void Submit(Op op);
  void Issue(const Op& op);
  void ClipTo(bool clipped, const SDL_Rect& r);
  // SDL's logical pixels (y down) that `op` covers, clip and screen edges applied.
  double Covered(const Op& op) const;
  // The frame's draws, the unchanged first ones from the cache when that pays.
  void DrawOps(SDL_Color clear);
  // Draws the first `n` of this frame's draws into the cache; false when the
  // renderer cannot (then nothing is cached).
  bool FillCache(size_t n, SDL_Color clear);
  // DrawOnlyChanges: the frame's draws where they differ from the last
  // frame's, or all of them; whether anything was drawn.
  bool DrawChanges(SDL_Color clear);
  // Output pixels of the viewport where this frame's draws differ from the last one's.
  std::vector<SDL_Rect> Differences(float scale) const;

  SDL_Renderer* r_;
  std::unordered_map<uint64_t, Tex> textures_;  // by Image::uid
  std::map<std::tuple<uint64_t, int, int>, Tex> reduced_;  // by Image::uid and size
  bool linear_default_ = false;  // how a texture is sampled unless drawn 1:1
  struct Sizes {
    std::vector<std::pair<int, int>> now, before;  // made smaller to, this frame and the last
    uint64_t last_used = 0;
  };
  std::unordered_map<uint64_t, Sizes> sizes_;  // by Image::uid
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  struct TextTex {
    SDL_Texture* tex;
    int w, h;
    uint64_t last_used;
    uint64_t serial;
    uint64_t held_until = 0;  // as Tex::held_until
  };
  std::map<std::tuple<std::string, int, bool, int>, TextTex> text_cache_;
  uint64_t text_serial_ = 0;
  struct Stack {
    Image picture;
    std::vector<std::pair<uint64_t, uint64_t>> layers;  // each one's uid and version, when last flattened
    uint64_t last_used = 0;
  };
  std::map<std::vector<uint64_t>, Stack> stacks_;  // by the sprites' serials
  std::vector<uint8_t> spare_px_;  // a stack's pixels, gone this frame
  uint64_t frame_ = 0;
  uint64_t tex_serial_ = 0;
  double reduced_src_px_ = 0;  // source pixels made smaller whole this frame
  std::vector<uint8_t> reduce_buf_;  // what ReducedTextureFor uploads, kept for the next
  DrawCounts counts_, last_counts_;

  bool only_changes_ = false;
  std::vector<SDL_Rect> changed_;
  bool changed_whole_ = false;
  std::vector<uint8_t> flip_buf_;  // rows turned top first on their way up

  bool recording_ = false;
  // Inside MakeAhead: draws make their textures and labels, but nothing is
  // drawn; until `ahead_until_` (steady clock ns).
  bool making_ahead_ = false;
  int64_t ahead_until_ = 0;
  int ahead_started_ = 0;  // pictures set painting on other threads this frame
  bool ahead_left_ = false;  // the pass made or left something: not all made yet
  bool AheadOutOfTime() const;
  struct Unpainted {
    size_t op;  // in ops_
    const Image* img;
    int w, h;  // made this size; 0: whole
  };
  std::vector<Unpainted> unpainted_;
  // Pictures whose pixels are up: given up once the frame's draws have all
  // taken their textures, so one shown at two sizes is not painted twice.
  std::vector<const Image*> up_this_frame_;
  void LetPixelsGo(const Image& img);
  std::vector<Op> ops_, last_ops_;  // this frame's draws, and the last one's
  SDL_Color last_clear_{};
  // Whether this frame's draws, over `clear`, are the frame on screen.
  bool OnScreen(SDL_Color clear) const;
  bool keep_unchanged_ = false, redraw_ = true;
  int steady_frames_ = 0;  // drawn frames running that began with over kCacheWorth standing still
  int last_out_w_ = 0, last_out_h_ = 0;
  float last_sx_ = 0, last_sy_ = 0;
  SDL_Rect clip_{};  // what new draws are clipped to, when clipped_
  bool clipped_ = false;
  SDL_Rect issued_clip_{};  // what SDL clips to now
  bool issued_clipped_ = false;
  struct Cache {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    std::vector<Op> ops;  // what it shows: these draws over a clear in `clear`
    SDL_Color clear{};
    double covered = 0;
    bool mirror = false;  // held upside down (a GL target)
  } cache_;
};

// A rectangle of a picture's pixels (w x h, rows `stride` bytes apart,
// RGBA) that are all fully opaque, grown from its centre: what it covers of
// anything drawn under it does not show. Empty when the centre is not opaque.
IntRect OpaqueRect(const uint8_t* rgba, int w, int h, size_t stride);

// Path of the font used for every label (a Debian DejaVu font when present).
std::string FontPath(bool bold);

// Size in screen pixels of `text` drawn at `size` on one line per '\n'
// (what a label box needs to hold it unwrapped); {0, 0} without a font.
Vec2 MeasureText(const std::string& text, float size, bool bold);

}  // namespace engine
