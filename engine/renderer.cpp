#include "engine/renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <mutex>
#include <thread>
#ifdef __linux__
#include <sched.h>
#endif

#include "engine/aside.h"
#include "engine/layer_stack.h"
#include "engine/log.h"
#include "engine/picture_reduce.h"
#include "engine/render2d.h"
#include "engine/scene_tree.h"
#include "engine/ui.h"
#include "engine/ui_walk.h"

namespace engine {
namespace {
constexpr uint64_t kEvictAfterFrames = 180;
// Textures nothing drew lately stay while they fit in this many bytes (the
// least recently drawn go first), and none stays a minute unused: coming back
// to a screen (the candy after a card, a shop page) finds its pictures made.
constexpr double kIdleTextureBytes = 4e6;
constexpr uint64_t kIdleAtMostFrames = 3600;
constexpr double kScreenPx = (double)kScreenWidth * kScreenHeight;
// The cache is one unblended copy over the whole screen: worth it when the
// draws it stands for cover more than that, and worth drawing again when a
// longer run of them has stood still.
constexpr double kCacheWorth = 1.15 * kScreenPx;
constexpr double kCacheGain = 0.25 * kScreenPx;
// Drawing the cache costs a screen more than drawing the frame: it is drawn
// once that much has stood still under draws that changed for this many
// frames running (a box opening, a page sliding), not for one change
// followed by frames not drawn at all (a tab picked).
constexpr int kCacheAfterFrames = 3;
// Pictures this big or bigger, shown at most this much of their size, are
// uploaded at the size they are shown.
constexpr int kReduceFromPx = 128 * 128;
// Drawing into the window's own surface, a picture drawn scaled costs a
// scaled copy made for each draw: there even small ones go up at their
// shown size, and ones shown within this much of their size are drawn
// from their nearest texels, without that copy.
constexpr int kReduceFromPxOnSurface = 8 * 8;
constexpr float kNearOnSurface = 0.05f;
constexpr float kMostEnlargedPx = 2048.f * 2048;
constexpr float kReduceBelow = 0.95f;
// Of pictures made whole at their shown size, a frame makes about this many
// source pixels' worth (a plate, about 2 ms); the rest show sampled until a
// later frame makes them.
constexpr double kReduceSrcPxAFrame = 640.0 * 640;
// Pictures of a screen shown soon set painting beside the frames, a frame:
// a few at a time, not taking turns with each other and the frame for the
// same cores.
constexpr int kAheadAFrame = 2;
// How often a screen shown soon whose textures are all made is walked to keep them.
constexpr uint64_t kAheadKeepFrames = 30;
// What such a walk holds stays out of the idle textures' budget this long: a
// few walks may be missed on a busy frame. Several screens shown soon would
// otherwise push each other's textures (and the next screen's) out of that
// budget and make them again at every walk.
constexpr uint64_t kAheadHeldFrames = 3 * kAheadKeepFrames;
constexpr size_t kKeptReduceBytes = 1u << 20;
// Pictures at least this big are looked at for an opaque part that hides
// what is under it (a card, a panel); a hidden draw must lie wholly under one
// at least this big on screen.
constexpr int kOccluderPx = 64 * 64;
constexpr size_t kMostOccluders = 8;

SDL_Color ToSdl(Color c) {
  auto b = [](float v) { return (Uint8)std::clamp((int)std::lround(v * 255), 0, 255); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}
SDL_FPoint ToSdl(Vec2 p) { return {p.x, (float)kScreenHeight - p.y}; }

template <class T>
bool HeldAhead(const T& t, uint64_t frame) {
  if constexpr (requires { t.held_until; })
    return t.held_until > frame;
  else
    return false;
}

// Drops the entries last used before frame `cutoff`, and their textures,
// but none a screen shown soon holds at `frame`.
template <class Cache>
void EvictUnused(Cache& cache, uint64_t cutoff, uint64_t frame) {
  for (auto it = cache.begin(); it != cache.end();) {
    if (it->second.last_used >= cutoff || HeldAhead(it->second, frame)) {
      ++it;
      continue;
    }
    if constexpr (requires { it->second.tex; }) SDL_DestroyTexture(it->second.tex);
    it = cache.erase(it);
  }
}
bool g_font_warned = false;
}  // namespace

std::string FontPath(bool bold) {
  const char* candidates[] = {
      bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
  };
  for (const char* c : candidates)
    if (std::filesystem::exists(c)) return c;
  return {};
}

// The browser's fonts are cut down to the game's letters without their
// hinting, so FreeType's autofitter would fit every glyph as it is first
// drawn: at a phone's pixel density that buys no sharpness and costs the
// first frame its time, so there glyphs are drawn as outlined.
namespace {
TTF_Font* OpenFont(const std::string& path, int px) {
  TTF_Font* f = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), px);
#ifdef __EMSCRIPTEN__
  if (f) TTF_SetFontHinting(f, TTF_HINTING_NONE);
#endif
  return f;
}
}  // namespace

Renderer::Renderer(SDL_Renderer* r) : r_(r) {
  if (!TTF_WasInit()) TTF_Init();
  // What SDL gives a new texture (the window asks for linear).
  const char* q = SDL_GetHint(SDL_HINT_RENDER_SCALE_QUALITY);
  linear_default_ = q && std::string(q) != "0" && std::string(q) != "nearest";
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

Renderer::~Renderer() {
  if (cache_.tex) SDL_DestroyTexture(cache_.tex);
  for (auto& [k, t] : reduced_) SDL_DestroyTexture(t.tex);
  for (auto& [k, t] : textures_) SDL_DestroyTexture(t.tex);
  for (auto& [k, t] : text_cache_) SDL_DestroyTexture(t.tex);
  for (auto& [k, f] : fonts_)
    if (f) TTF_CloseFont(f);
}

namespace {
// Source pixels from which a flatten or a reduce is shared with a second
// hand: a new thread costs about what a tenth of this costs to work.
constexpr double kShareFromPx = 256.0 * 256;
constexpr int kBands = 8;

// Runs `band` over rows y0..y1, shared with a second hand when the work is
// big enough and there is a core for it. The rows go in bands taken in turn
// by this thread and the one beside it: a helper whose core is busy takes
// fewer or none, and this thread waits only for a band begun. Each row
// comes out as done alone.
template <class Band>
void OnTwoHands(int y0, int y1, double src_px, const Band& band) {
  const bool share = src_px >= kShareFromPx && y1 - y0 >= kBands && UsableCores() >= 2;
#ifndef __EMSCRIPTEN__
  if (share) {
    struct Shared {
      std::atomic<int> next{0};
      int done = 0;
      std::mutex mutex;
      std::condition_variable all_done;
    };
    auto shared = std::make_shared<Shared>();
    const int rows = y1 - y0;
    // A band taken while this thread waits for the last: `band` is alive.
    auto take = [shared, &band, y0, rows] {
      for (int b; (b = shared->next++) < kBands;) {
        band(y0 + rows * b / kBands, y0 + rows * (b + 1) / kBands);
        std::lock_guard lock(shared->mutex);
        if (++shared->done == kBands) shared->all_done.notify_one();
      }
    };
    std::thread(take).detach();  // it may start after this returns: then it takes nothing
    take();
    std::unique_lock lock(shared->mutex);
    shared->all_done.wait(lock, [&] { return shared->done == kBands; });
    return;
  }
#else
  (void)share;  // the page's one thread: one pass
#endif
  band(y0, y1);
}

void FlattenShared(const std::vector<const Image*>& layers, Image& out, const IntRect& r) {
  OnTwoHands(r.y0, r.y1, (double)r.Area() * (double)layers.size(),
             [&](int y0, int y1) { FlattenLayers(layers, out, {r.x0, y0, r.x1, y1}); });
}

// `part` of `img` reduced to w x h into `px` (resized), bands of its rows
// reduced side by side: the same pixels as one reduce of it.
void ReduceShared(const Image& img, int w, int h, const IntRect& part, std::vector<uint8_t>& px) {
  px.resize((size_t)part.Area() * 4);
  const double src_px = (double)part.Area() * img.width * img.height / ((double)w * h);
  OnTwoHands(part.y0, part.y1, src_px, [&](int y0, int y1) {
    ReducePicture(img, w, h, {part.x0, y0, part.x1, y1}, px.data() + (size_t)(y0 - part.y0) * part.Width() * 4);
  });
}
}  // namespace

bool Renderer::NewTexture(Tex& t, const Image& img, int w, int h) {
  t.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
  img.MarkOnScreen();
  if (!t.tex) return false;
  SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
  t.w = w;
  t.h = h;
  t.version = 0;
  return true;
}

template <class T>
void Renderer::Use(T& t) {
  t.last_used = frame_;
  if (making_ahead_) t.held_until = frame_ + kAheadHeldFrames;
}

Renderer::Tex* Renderer::ShownSizeTexture(const Image& img, int w, int h) {
  Tex& t = reduced_[{img.uid, w, h}];
  Use(t);
  if (!t.tex && !NewTexture(t, img, w, h)) {
    reduced_.erase({img.uid, w, h});
    return nullptr;
  }
  return &t;
}

const Renderer::Tex* Renderer::TextureFor(const Image& img) {
  if (img.width <= 0 || img.height <= 0) return nullptr;
  Tex& t = textures_[img.uid];
  Use(t);
  if (!t.tex || t.w != img.width || t.h != img.height) {
    if (t.tex) SDL_DestroyTexture(t.tex);
    if (!NewTexture(t, img, img.width, img.height)) {
      textures_.erase(img.uid);
      return nullptr;
    }
  }
  if (t.version != img.version) {
    // Painted only when its pixels go up: a picture already up may hold none.
    img.PaintPending();
    // Rows go up in image order and the draw flips them, or (into a surface) top row first.
    for (const IntRect& d : ChangedSince(img, t.version)) {
      Upload(t, img.height, d, img.Pixel(d.x0, d.y0), img.width * 4u, t.version);
      counts_.uploaded_px += d.Area();
    }
    t.version = img.version;
    Taken(img);
    LetPixelsGo(img);  // the texture holds them now; a repaintable picture paints them again when asked
  }
  return &t;
}

bool Renderer::SteadySize(uint64_t uid, int w, int h) {
  Sizes& s = sizes_[uid];
  if (s.last_used != frame_) {
    s.before = s.last_used + 1 == frame_ ? std::move(s.now) : std::vector<std::pair<int, int>>{};
    s.now.clear();
    s.last_used = frame_;
  }
  s.now.push_back({w, h});
  return s.before.empty() || std::find(s.before.begin(), s.before.end(), std::pair{w, h}) != s.before.end();
}

ChangedParts Renderer::ChangedSince(const Image& img, uint64_t version) const {
  const IntRect all{0, 0, img.width, img.height};
  // Something took (and cleared) changes this version has not seen.
  if (version == 0 || img.dirty.Empty() || version < img.dirty_since) return all;
  return img.dirty.Clamped(img.width, img.height);
}

void Renderer::Taken(const Image& img) {
  Image& taken = const_cast<Image&>(img);
  taken.dirty.Clear();
  taken.dirty_since = img.version;
}

const Renderer::Tex* Renderer::ReducedTextureFor(const Image& img, int w, int h) {
  Tex* found = ShownSizeTexture(img, w, h);
  if (!found) return nullptr;
  Tex& t = *found;
  if (t.version == img.version && !t.sampled) return &t;
  // A picture made whole (new, or standing in sampled) waits for a frame
  // with time for it once this one has made its share: meanwhile it shows
  // sampled, which costs a read of each new pixel.
  const bool whole = t.version == 0 || t.sampled;
  const double src_per_px = (double)img.width * img.height / ((double)w * h);
  // The reduced pixels each changed part shows in; parts that then meet merge.
  ChangedParts parts;
  if (whole) parts.Add({0, 0, w, h});
  else
    for (const IntRect& r : ChangedSince(img, t.version)) parts.Add(ReducedPart(img, w, h, r));
  img.PaintPending();  // only now: a picture already up may hold no pixels
  std::vector<uint8_t>& px = reduce_buf_;  // one buffer for every update: no fresh pages each time
  px.clear();
  const bool sample = whole && reduced_src_px_ > 0 && reduced_src_px_ + (double)w * h * src_per_px > kReduceSrcPxAFrame;
  if (sample) {
    if (making_ahead_) return nullptr;  // made whole in a later pass
    if (t.sampled && t.version == img.version) return &t;
    SamplePicture(img, w, h, px);
  }
  t.sampled = sample;
  // A frame's first update of it starts the frame's record, even of nothing.
  if (parts.Empty()) Upload(t, h, {}, nullptr, 0, t.serial);
  for (const IntRect& part : parts) {
    if (!sample) {
      ReduceShared(img, w, h, part, px);
      reduced_src_px_ += part.Area() * src_per_px;
    }
    Upload(t, h, part, px.data(), part.Width() * 4u, t.serial);
    counts_.uploaded_px += part.Area();
  }
  // A candy's worth is kept; a rare bigger one (a full-screen picture) is not.
  if (px.capacity() > kKeptReduceBytes) std::vector<uint8_t>().swap(px);
  t.version = img.version;
  t.serial = ++tex_serial_;
  Taken(img);
  if (!t.sampled) LetPixelsGo(img);  // averaged and up: a repaintable picture paints them again when asked
  return &t;
}

namespace {
// `img`'s pixels `part` of it made w x h (not smaller than it), filtered
// between the nearest four as a GPU's linear sampling does, into `px`
// (part's rows, bottom first).
void EnlargePicture(const Image& img, int w, int h, const IntRect& part, std::vector<uint8_t>& px) {
  struct Tap {
    int a, b, wb;  // the two texels and the second's weight, of 256
  };
  auto taps = [](int from, int to, int lo, int hi) {
    std::vector<Tap> t;
    for (int i = lo; i < hi; ++i) {
      const float f = std::max(0.f, ((float)i + 0.5f) * (float)from / (float)to - 0.5f);
      const int a = std::min((int)f, from - 1);
      t.push_back({a, std::min(a + 1, from - 1), (int)std::lround((f - (float)a) * 256)});
    }
    return t;
  };
  const std::vector<Tap> xs = taps(img.width, w, part.x0, part.x1), ys = taps(img.height, h, part.y0, part.y1);
  px.resize((size_t)part.Area() * 4);
  uint8_t* out = px.data();
  for (const Tap& ty : ys) {
    const uint8_t *r0 = img.Pixel(0, ty.a), *r1 = img.Pixel(0, ty.b);
    for (const Tap& tx : xs) {
      const uint8_t *p00 = r0 + tx.a * 4, *p01 = r0 + tx.b * 4, *p10 = r1 + tx.a * 4, *p11 = r1 + tx.b * 4;
      for (int c = 0; c < 4; ++c) {
        const int top = p00[c] * (256 - tx.wb) + p01[c] * tx.wb, bottom = p10[c] * (256 - tx.wb) + p11[c] * tx.wb;
        *out++ = (uint8_t)((top * (256 - ty.wb) + bottom * ty.wb + (1 << 15)) >> 16);
      }
    }
  }
}
}  // namespace

const Renderer::Tex* Renderer::EnlargedTextureFor(const Image& img, int w, int h) {
  Tex* found = ShownSizeTexture(img, w, h);
  if (!found) return nullptr;
  Tex& t = *found;
  if (t.version == img.version) return &t;
  IntRect part{0, 0, w, h};
  if (t.version != 0) {
    // The pixels the changed texels reach, a texel out each way.
    const IntRect c = ChangedSince(img, t.version).Bounds();
    const double kx = (double)w / img.width, ky = (double)h / img.height;
    part = IntRect{(int)std::floor((c.x0 - 1) * kx), (int)std::floor((c.y0 - 1) * ky), (int)std::ceil((c.x1 + 1) * kx),
                   (int)std::ceil((c.y1 + 1) * ky)}
               .Clamped(w, h);
  }
  img.PaintPending();
  std::vector<uint8_t>& px = reduce_buf_;
  EnlargePicture(img, w, h, part, px);
  Upload(t, h, part, px.data(), part.Width() * 4u, t.serial);
  counts_.uploaded_px += part.Area();
  if (px.capacity() > kKeptReduceBytes) std::vector<uint8_t>().swap(px);
  t.version = img.version;
  t.serial = ++tex_serial_;
  Taken(img);
  LetPixelsGo(img);
  return &t;
}

IntRect Renderer::TexRows(const IntRect& r, int h) const {
  if (!only_changes_ || r.Empty()) return r;
  return {r.x0, h - r.y1, r.x1, h - r.y0};
}

void Renderer::Upload(Tex& t, int h, const IntRect& part, const uint8_t* px, size_t stride, uint64_t from) {
  if (t.updated_frame != frame_) {
    t.updated_frame = frame_;
    t.updated_from = from;
    t.updated = {};
  }
  if (part.Empty()) return;
  const IntRect rows = TexRows(part, h);
  const SDL_Rect rect{rows.x0, rows.y0, rows.Width(), rows.Height()};
  if (only_changes_) {
    const size_t row = (size_t)part.Width() * 4;
    flip_buf_.resize(row * (size_t)part.Height());
    for (int y = 0; y < part.Height(); ++y)
      std::memcpy(flip_buf_.data() + (size_t)(part.Height() - 1 - y) * row, px + (size_t)y * stride, row);
    SDL_UpdateTexture(t.tex, &rect, flip_buf_.data(), (int)row);
    if (flip_buf_.capacity() > kKeptReduceBytes) std::vector<uint8_t>().swap(flip_buf_);
  } else {
    SDL_UpdateTexture(t.tex, &rect, px, (int)stride);
  }
  t.updated.Include(rows);
  if (part == IntRect{0, 0, t.w, h}) {
    t.opaque = TexRows(t.w * h >= kOccluderPx ? OpaqueRect(px, t.w, h, stride) : IntRect{}, h);
  } else {
    t.opaque = TexRows(t.opaque, h);  // followed in the picture's rows
    FollowOpaque(t, part, px, stride);
    t.opaque = TexRows(t.opaque, h);
  }
}

void Renderer::DrawOnlyChanges(bool on) {
  only_changes_ = on;
  const char* q = SDL_GetHint(SDL_HINT_RENDER_SCALE_QUALITY);
  linear_default_ = on || (q && std::string(q) != "0" && std::string(q) != "nearest");
  Redraw();
}

TTF_Font* Renderer::Font(int px, bool bold) {
  auto key = std::pair{px, bold};
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = nullptr;
  std::string path = FontPath(bold);
  f = OpenFont(path, px);
  if (!f && !g_font_warned) {
    g_font_warned = true;
    Log("No font found (install fonts-dejavu-core); labels are not drawn");
  }
  fonts_[key] = f;
  return f;
}

double Renderer::Covered(const Op& op) const {
  const SDL_FRect& d = op.dst;
  float x0 = std::max(d.x, 0.f), y0 = std::max(d.y, 0.f);
  float x1 = std::min(d.x + d.w, (float)kScreenWidth), y1 = std::min(d.y + d.h, (float)kScreenHeight);
  if (op.clipped) {
    const SDL_Rect& c = op.clip;
    x0 = std::max(x0, (float)c.x), y0 = std::max(y0, (float)c.y);
    x1 = std::min(x1, (float)(c.x + c.w)), y1 = std::min(y1, (float)(c.y + c.h));
  }
  return x1 > x0 && y1 > y0 ? (double)(x1 - x0) * (y1 - y0) : 0;
}

bool Renderer::Op::Same(const Op& o) const {
  return tex == o.tex && shows == o.shows && version == o.version && whole == o.whole &&
         (whole || SDL_RectEquals(&src, &o.src)) && flip == o.flip && dst.x == o.dst.x && dst.y == o.dst.y &&
         dst.w == o.dst.w && dst.h == o.dst.h && angle == o.angle && color.r == o.color.r &&
         color.g == o.color.g && color.b == o.color.b && color.a == o.color.a && nearest == o.nearest && clipped == o.clipped &&
         (!clipped || SDL_RectEquals(&clip, &o.clip));
}

void Renderer::Submit(Op op) {
  if (making_ahead_) return;
  op.clipped = clipped_;
  op.clip = clip_;
  if (recording_) ops_.push_back(op);
  else Issue(op);
}

void Renderer::ClipTo(bool clipped, const SDL_Rect& r) {
  if (clipped == issued_clipped_ &&
      (!clipped || SDL_RectEquals(&r, &issued_clip_)))
    return;
  SDL_RenderSetClipRect(r_, clipped ? &r : nullptr);
  issued_clipped_ = clipped;
  issued_clip_ = r;
}

void Renderer::Issue(const Op& op) {
  ClipTo(op.clipped, op.clip);
  ++counts_.calls;
  counts_.covered_px += Covered(op);
  const SDL_Color& c = op.color;
  if (!op.tex) {
    SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(r_, &op.dst);
    return;
  }
  const SDL_ScaleMode mode = op.nearest || !linear_default_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
  SDL_ScaleMode now = mode;
  if (SDL_GetTextureScaleMode(op.tex, &now) == 0 && now != mode) {
    // Draws already queued with this texture keep the way they were sampled.
    SDL_RenderFlush(r_);
    SDL_SetTextureScaleMode(op.tex, mode);
  }
  SDL_SetTextureColorMod(op.tex, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(op.tex, c.a);
  const SDL_Rect* src = op.whole ? nullptr : &op.src;
  if (op.flip || op.angle != 0)
    SDL_RenderCopyExF(r_, op.tex, src, &op.dst, op.angle, nullptr, op.flip ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
  else SDL_RenderCopyF(r_, op.tex, src, &op.dst);
}

void Renderer::FillRect(Rect r, Color c) {
  Op op;
  op.color = ToSdl(c);
  op.dst = {r.x, (float)kScreenHeight - (r.y + r.h), r.w, r.h};
  Submit(op);
}

void Renderer::DrawQuad(const Image* img, const Vec2 c[4], Color tint, Rect uv) {
  // Our quads are rotated, scaled rectangles: a copy with rotation draws them
  // (and clips safely off-screen, which the software renderer's geometry
  // path does not).
  Vec2 right = c[1] - c[0], up = c[3] - c[0];
  float w = right.Length(), h = up.Length();
  if (w <= 0 || h <= 0) return;
  Vec2 centre = (c[0] + c[2]) * 0.5f;
  SDL_FPoint sc = ToSdl(centre);
  SDL_FRect dst{sc.x - w / 2, sc.y - h / 2, w, h};
  // Screen y grows down in SDL, so a counter-clockwise turn is negative.
  double angle = -std::atan2(right.y, right.x) * 180.0 / std::numbers::pi;
  Op op;
  op.color = ToSdl(tint);
  op.dst = dst;
  // Where the screen filters pictures (the window), upright ones shown
  // smaller than they were made go up at the size they are shown, and those
  // shown at their size are copied texel for texel: the screen then filters
  // nothing. Their place snaps to whole output pixels. A screen that samples
  // the nearest texel anyway (the headless pictures) draws as it always did.
  float sx = 1, sy = 1;
  SDL_RenderGetScale(r_, &sx, &sy);
  const bool upright = linear_default_ && std::abs(angle) < 1e-3;
  const float out_w = w * sx, out_h = h * sy;
  auto snap = [&](int tw, int th) {
    op.dst = {std::round(dst.x * sx) / sx, std::round(dst.y * sy) / sy, tw / sx, th / sy};
    op.nearest = true;
  };
  // A picture not painted yet is painted with the frame's others at its
  // end, side by side (a tab of new skins, a card's pictures).
  const bool pending = img && recording_ && img->Pending();
  const int reduce_from = only_changes_ ? kReduceFromPxOnSurface : kReduceFromPx;
  const bool smaller = img && img->width * img->height >= reduce_from && out_w <= kReduceBelow * img->width &&
                       out_h <= kReduceBelow * img->height;
  // Drawing into the window's surface, one shown bigger goes up bigger too.
  const bool bigger = img && only_changes_ && out_w >= img->width + 0.5f && out_h >= img->height + 0.5f &&
                      out_w * out_h <= kMostEnlargedPx;
  if (img && upright && uv.x == 0 && uv.y == 0 && uv.w == 1 && uv.h == 1 && (smaller || bigger) && out_w >= 1 &&
      out_h >= 1) {
    const int tw = (int)std::lround(out_w), th = (int)std::lround(out_h);
    const bool later = pending && !HasTexture(*img, tw, th);
    if (making_ahead_) {
      TextureAhead(op, *img, tw, th);
      return;
    }
    if (SteadySize(img->uid, tw, th) && (later || WithTexture(op, *img, tw, th))) {
      op.flip = !only_changes_;
      snap(tw, th);
      Submit(op);
      if (later) unpainted_.push_back({ops_.size() - 1, img, tw, th});
      return;
    }
  }
  const bool later = pending && !HasTexture(*img, 0, 0);
  if (making_ahead_) {
    if (img) TextureAhead(op, *img, 0, 0);
    return;
  }
  if (!img || (!later && !WithTexture(op, *img, 0, 0))) {
    // A turned quad without a picture is drawn as its upright box.
    Submit(op);
    return;
  }
  op.angle = angle;
  // Texture row 0 is the image's bottom row: flipping puts it at the bottom
  // (where the texture holds the top row first, it is there already).
  op.flip = !only_changes_;
  op.whole = false;
  op.src = {(int)std::lround(uv.x * img->width), (int)std::lround(uv.y * img->height),
            std::max(1, (int)std::lround(uv.w * img->width)), std::max(1, (int)std::lround(uv.h * img->height))};
  if (only_changes_) op.src.y = img->height - op.src.y - op.src.h;
  if (upright && std::abs(out_w - (float)op.src.w) < 0.01f && std::abs(out_h - (float)op.src.h) < 0.01f)
    snap(op.src.w, op.src.h);
  else if (only_changes_ && upright && std::abs(out_w / (float)op.src.w - 1) <= kNearOnSurface &&
           std::abs(out_h / (float)op.src.h - 1) <= kNearOnSurface)
    op.nearest = true;
  Submit(op);
  if (later) unpainted_.push_back({ops_.size() - 1, img, 0, 0});
}

void Renderer::TextureAhead(Op& op, const Image& img, int w, int h) {
  if (HasTexture(img, w, h)) {
    WithTexture(op, img, w, h);  // kept in use
    return;
  }
  ahead_left_ = true;  // the next pass finds it made, or makes it
  if (img.Pending()) {
    // Painted beside the frame, a few a frame; its texture comes once it is.
    // One shown before too: its pixels went once a texture held them.
    const Image::Ahead ahead = img.AheadState();
    if (ahead == Image::Ahead::Painting) return;
    if (ahead == Image::Ahead::None) {
      if (ahead_started_ < kAheadAFrame) {
        img.PaintAheadForShow();
        ++ahead_started_;
      }
      return;
    }
  }
  if (!AheadOutOfTime()) WithTexture(op, img, w, h);
}

bool Renderer::HasTexture(const Image& img, int w, int h) const {
  if (w > 0) {
    auto it = reduced_.find({img.uid, w, h});
    return it != reduced_.end() && it->second.version == img.version && !it->second.sampled;
  }
  auto it = textures_.find(img.uid);
  return it != textures_.end() && it->second.version == img.version && it->second.w == img.width &&
         it->second.h == img.height;
}

bool Renderer::WithTexture(Op& op, const Image& img, int w, int h) {
  const Tex* t = w <= 0                                 ? TextureFor(img)
                 : w >= img.width && h >= img.height ? EnlargedTextureFor(img, w, h)
                                                     : ReducedTextureFor(img, w, h);
  if (!t) return false;
  op.tex = t->tex;
  op.shows = img.uid;
  op.version = w > 0 ? t->serial : img.version;
  // A part of it, when drawn so, is set after, or already (painted at the frame's end).
  if (op.whole) op.src = {0, 0, t->w, t->h};
  op.opaque = t->opaque;
  if (t->updated_frame == frame_) {
    op.updated = true;
    op.changed_from = t->updated_from;
    op.changed = t->updated;
  }
  return true;
}

IntRect OpaqueRect(const uint8_t* rgba, int w, int h, size_t stride) {
  if (w <= 0 || h <= 0) return {};
  auto opaque = [&](int x, int y) { return rgba[(size_t)y * stride + (size_t)x * 4 + 3] == 255; };
  // Each row's run of opaque pixels through the centre column.
  const int cx = w / 2, cy = h / 2;
  std::vector<int> lo(h, cx), hi(h, cx);
  for (int y = 0; y < h; ++y) {
    if (!opaque(cx, y)) continue;
    int a = cx, b = cx + 1;
    while (a > 0 && opaque(a - 1, y)) --a;
    while (b < w && opaque(b, y)) ++b;
    lo[y] = a, hi[y] = b;
  }
  // Rows around the centre one, a row at a time on the side that keeps the
  // band wider; the band of the largest area seen.
  int top = cy, bottom = cy + 1, l = lo[cy], r = hi[cy];
  IntRect best{l, top, r, bottom};
  if (best.Empty()) return {};
  for (;;) {
    const int up = top > 0 ? std::min(r, hi[top - 1]) - std::max(l, lo[top - 1]) : 0;
    const int down = bottom < h ? std::min(r, hi[bottom]) - std::max(l, lo[bottom]) : 0;
    if (up <= 0 && down <= 0) break;
    const int row = up >= down ? --top : bottom++;
    l = std::max(l, lo[row]), r = std::min(r, hi[row]);
    if ((long long)(r - l) * (bottom - top) > best.Area()) best = {l, top, r, bottom};
  }
  return best;
}

void Renderer::FollowOpaque(Tex& t, const IntRect& part, const uint8_t* px, size_t stride) {
  const IntRect both{std::max(part.x0, t.opaque.x0), std::max(part.y0, t.opaque.y0), std::min(part.x1, t.opaque.x1),
                     std::min(part.y1, t.opaque.y1)};
  for (int y = both.y0; y < both.y1; ++y)
    for (int x = both.x0; x < both.x1; ++x)
      if (px[(size_t)(y - part.y0) * stride + (size_t)(x - part.x0) * 4 + 3] != 255) {
        t.opaque = {};  // until it is next made whole
        return;
      }
}

SDL_FRect Renderer::OpaqueArea(const Op& op) const {
  if (op.color.a != 255 || op.angle != 0) return {};
  SDL_FRect a = op.dst;
  if (op.tex) {
    // Filtering reads a texel beyond the one sampled: the opaque texels less
    // their outer ring, in the part of the texture drawn.
    const SDL_Rect& src = op.src;
    const IntRect o{std::max(op.opaque.x0, src.x) + 1, std::max(op.opaque.y0, src.y) + 1,
                    std::min(op.opaque.x1, src.x + src.w) - 1, std::min(op.opaque.y1, src.y + src.h) - 1};
    if (o.Empty() || src.w <= 0 || src.h <= 0) return {};
    const float sx = op.dst.w / (float)src.w, sy = op.dst.h / (float)src.h;
    a.x = op.dst.x + (float)(o.x0 - src.x) * sx;
    a.w = (float)o.Width() * sx;
    // Flipped, texture row src.y lands at the bottom.
    a.y = op.flip ? op.dst.y + (float)(src.y + src.h - o.y1) * sy : op.dst.y + (float)(o.y0 - src.y) * sy;
    a.h = (float)o.Height() * sy;
  }
  // A pixel in: where an edge falls inside a pixel it may not be painted.
  a = {a.x + 1, a.y + 1, a.w - 2, a.h - 2};
  if (op.clipped) {
    const float x0 = std::max(a.x, (float)op.clip.x), y0 = std::max(a.y, (float)op.clip.y);
    const float x1 = std::min(a.x + a.w, (float)(op.clip.x + op.clip.w)), y1 = std::min(a.y + a.h, (float)(op.clip.y + op.clip.h));
    a = {x0, y0, x1 - x0, y1 - y0};
  }
  return a.w > 0 && a.h > 0 ? a : SDL_FRect{};
}

SDL_FRect Renderer::Bounds(const Op& op) {
  const double t = op.angle * std::numbers::pi / 180;
  const float hw = (float)(std::abs(op.dst.w * std::cos(t)) + std::abs(op.dst.h * std::sin(t))) / 2 + 1;
  const float hh = (float)(std::abs(op.dst.w * std::sin(t)) + std::abs(op.dst.h * std::cos(t))) / 2 + 1;
  const float cx = op.dst.x + op.dst.w / 2, cy = op.dst.y + op.dst.h / 2;
  float x0 = cx - hw, y0 = cy - hh, x1 = cx + hw, y1 = cy + hh;
  if (op.clipped) {
    x0 = std::max(x0, (float)op.clip.x), y0 = std::max(y0, (float)op.clip.y);
    x1 = std::min(x1, (float)(op.clip.x + op.clip.w)), y1 = std::min(y1, (float)(op.clip.y + op.clip.h));
  }
  return SDL_FRect{x0, y0, x1 - x0, y1 - y0};
}

void Renderer::DropHidden() {
  auto bounds = [](const Op& op) { return Bounds(op); };
  auto inside = [](const SDL_FRect& b, const SDL_FRect& a) {
    return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
  };
  std::vector<SDL_FRect> over;  // the opaque areas of the draws after this one
  std::vector<char> hidden(ops_.size(), 0);
  bool any = false;
  for (size_t i = ops_.size(); i-- > 0;) {
    const SDL_FRect b = bounds(ops_[i]);
    if (std::any_of(over.begin(), over.end(), [&](const SDL_FRect& a) { return inside(b, a); })) {
      hidden[i] = any = true;
      continue;
    }
    const SDL_FRect a = OpaqueArea(ops_[i]);
    if (a.w * a.h < kOccluderPx) continue;
    if (over.size() == kMostOccluders) {
      auto least = std::min_element(over.begin(), over.end(), [](const SDL_FRect& x, const SDL_FRect& y) { return x.w * x.h < y.w * y.h; });
      if (least->w * least->h >= a.w * a.h) continue;
      *least = a;
    } else {
      over.push_back(a);
    }
  }
  if (!any) return;
  size_t to = 0;
  for (size_t i = 0; i < ops_.size(); ++i)
    if (!hidden[i]) ops_[to++] = ops_[i];
  ops_.resize(to);
}

int UsableCores() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return (int)std::max(1u, std::thread::hardware_concurrency());
}

std::vector<const Image*> BiggestFirst(std::vector<const Image*> pictures) {
  std::sort(pictures.begin(), pictures.end());
  pictures.erase(std::unique(pictures.begin(), pictures.end()), pictures.end());
  std::sort(pictures.begin(), pictures.end(), [](const Image* a, const Image* b) {
    return (long long)a->width * a->height > (long long)b->width * b->height;
  });
  return pictures;
}

SideBySidePainting::SideBySidePainting(std::vector<const Image*> pictures, int others) : pictures_(std::move(pictures)) {
  others = std::min(others, (int)pictures_.size());
  for (int k = 0; k < others; ++k) others_.push_back(StartAside([this] { Paint(); }));
}

void SideBySidePainting::Paint() {
  for (size_t i; (i = next_++) < pictures_.size();) pictures_[i]->PaintPending();
}

void SideBySidePainting::Finish() {
  Paint();  // what is left
  for (auto& o : others_) o.get();
  others_.clear();
}

void Renderer::LetPixelsGo(const Image& img) {
  if (recording_)
    up_this_frame_.push_back(&img);  // the frame's pictures live until it is recorded, as unpainted_ relies on
  else
    img.DropPixels();
}

void Renderer::PaintUnpainted() {
  if (unpainted_.empty()) return;
  std::vector<const Image*> pictures;
  for (const Unpainted& u : unpainted_) pictures.push_back(u.img);
  pictures = BiggestFirst(std::move(pictures));
  // Each picture's painter paints only it; the frame's pictures go to as
  // many hands as there are cores, the frame's own among them.
  const int hands = std::min((int)pictures.size(), std::min(UsableCores(), 4));
  SideBySidePainting(std::move(pictures), hands - 1).Finish();
  // Their textures, in the order they were drawn; one that cannot be made draws nothing.
  std::vector<size_t> failed;
  for (const Unpainted& u : unpainted_)
    if (!WithTexture(ops_[u.op], *u.img, u.w, u.h)) failed.push_back(u.op);
  unpainted_.clear();
  for (auto it = failed.rbegin(); it != failed.rend(); ++it) ops_.erase(ops_.begin() + (long)*it);
}

void Renderer::DrawImage(const Image& img, Rect d, Color tint, Rect uv) {
  Vec2 c[4] = {{d.x, d.y}, {d.x + d.w, d.y}, {d.x + d.w, d.y + d.h}, {d.x, d.y + d.h}};
  DrawQuad(&img, c, tint, uv);
}

Vec2 MeasureText(const std::string& text, float size, bool bold) {
  if (!TTF_WasInit()) TTF_Init();
  const int px = std::max(4, (int)std::lround(size));
  // Opened for each call: a measure is rare (layout checks), and nothing
  // is left open at exit.
  std::string path = FontPath(bold);
  TTF_Font* f = OpenFont(path, px);
  if (!f) return {};
  Vec2 out{0, 0};
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    int w = 0, h = 0;
    if (!line.empty()) TTF_SizeUTF8(f, line.c_str(), &w, &h);
    out.x = std::max(out.x, (float)w);
    out.y += (float)TTF_FontLineSkip(f);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  TTF_CloseFont(f);
  return out;
}

void Renderer::DrawText(const std::string& text, Rect box, float size, Color c, TextAlign align, bool bold) {
  if (text.empty()) return;
  // Rendered at the output's own pixels (a window shows the game's screen
  // smaller): less to render and upload, and copied to the screen 1:1.
  float sx = 1, sy = 1;
  SDL_RenderGetScale(r_, &sx, &sy);
  const float scale = std::min(sx, sy);
  const bool native = std::abs(scale - 1) < 1e-3f;
  const int px = std::max(4, (int)std::lround(size * scale));
  const float wrap = std::max(1.f, box.w * scale);
  auto key = std::tuple{text, px, bold, (int)wrap * 4 + (int)align};
  auto it = text_cache_.find(key);
  if (it == text_cache_.end()) {
    if (making_ahead_) {
      ahead_left_ = true;  // made now or in a later pass: looked for again
      if (AheadOutOfTime()) return;
    }
    TTF_Font* f = Font(px, bold);
    if (!f) return;
    TTF_SetFontWrappedAlign(f, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                               : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                           : TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255}, (Uint32)wrap);
    if (!s) return;
    SDL_Texture* t = SDL_CreateTextureFromSurface(r_, s);
    counts_.uploaded_px += (double)s->w * s->h;
    TextTex tt{t, s->w, s->h, frame_, ++text_serial_};
    SDL_FreeSurface(s);
    if (!t) return;
    it = text_cache_.emplace(key, tt).first;
  }
  Use(it->second);
  float w = (float)it->second.w / scale, h = (float)it->second.h / scale;
  float x = align == TextAlign::Left ? box.x : align == TextAlign::Right ? box.x + box.w - w : box.x + (box.w - w) / 2;
  float y_top = (float)kScreenHeight - (box.y + box.h) + (box.h - h) / 2;
  Op op;
  op.tex = it->second.tex;
  op.shows = it->second.serial;
  op.color = ToSdl(c);
  op.dst = {x, y_top, w, h};
  op.src = {0, 0, it->second.w, it->second.h};
  if (!native) {
    op.dst = {std::round(x * sx) / sx, std::round(y_top * sy) / sy, it->second.w / sx, it->second.h / sy};
    op.nearest = true;
  }
  Submit(op);
}

namespace {
// World quads of one sprite each, in screen pixels.
struct SpriteQuad {
  const Image* image;
  Vec2 corners[4];
  Color tint;
};

bool SamePlace(const SpriteQuad& a, const SpriteQuad& b) {
  if (!a.image || !b.image || a.image->width != b.image->width || a.image->height != b.image->height) return false;
  for (int i = 0; i < 4; ++i)
    if (std::abs(a.corners[i].x - b.corners[i].x) > 1e-3f || std::abs(a.corners[i].y - b.corners[i].y) > 1e-3f)
      return false;
  return a.tint == Color::White() && b.tint == Color::White();
}
}  // namespace

const Image* Renderer::Flattened(const std::vector<const SpriteRenderer*>& sprites) {
  std::vector<uint64_t> key;
  for (const SpriteRenderer* s : sprites) key.push_back(s->serial());
  Stack& st = stacks_[key];
  st.last_used = frame_;
  const Image& bottom = *sprites[0]->sprite.image;
  ChangedParts changed;
  if (st.layers.size() != sprites.size() || st.picture.width != bottom.width || st.picture.height != bottom.height) {
    // Every pixel is flattened anew: a gone stack's pixels serve, if it
    // was this size, instead of fresh pages.
    st.picture = Image();
    st.picture.width = bottom.width;
    st.picture.height = bottom.height;
    if (spare_px_.size() == (size_t)bottom.width * bottom.height * 4) st.picture.rgba = std::move(spare_px_);
    else st.picture.rgba.assign((size_t)bottom.width * bottom.height * 4, 0);
    spare_px_ = {};
    st.layers.assign(sprites.size(), {});
    changed = IntRect{0, 0, bottom.width, bottom.height};
  }
  std::vector<const Image*> layers;
  for (size_t i = 0; i < sprites.size(); ++i) {
    const Image& l = *sprites[i]->sprite.image;
    l.PaintPending();
    l.MarkOnScreen();  // its end is told, and the stack goes with it
    layers.push_back(&l);
    auto& [uid, version] = st.layers[i];
    // A copy of what was flattened (a layer's own copy at its first cut) has
    // the same pixels but what it marked changed since.
    const bool same = l.uid == uid || (l.copied_from == uid && l.copied_version == version);
    if (same && l.version == version) {
      uid = l.uid;
      continue;
    }
    // What changed since it was last flattened; unknown: all of it.
    changed.Add(same ? ChangedSince(l, l.uid == uid ? version : l.copied_version) : IntRect{0, 0, l.width, l.height});
    uid = l.uid;
    version = l.version;
    Taken(l);
  }
  for (const IntRect& r : changed) {
    FlattenShared(layers, st.picture, r);
    st.picture.MarkChanged(r);
  }
  return &st.picture;
}

void Renderer::DrawWorld(SceneTree& tree) {
  Camera* cam = Camera::Main();
  if (!cam) return;
  struct Item {
    int order;
    size_t seq;
    SpriteRenderer* sprite;
    ParticleEmitter* particles;
  };
  std::vector<Item> items;
  size_t seq = 0;
  for (auto* s : tree.Root().GetInChildren<SpriteRenderer>())
    if (s->enabled && s->sprite.Valid()) items.push_back({s->sorting_order, seq++, s, nullptr});
  for (auto* p : tree.Root().GetInChildren<ParticleEmitter>())
    if (p->enabled) items.push_back({p->sorting_order, seq++, nullptr, p});
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.order < b.order; });
  auto quad = [cam](const SpriteRenderer& sr) {
    const Sprite& sp = sr.sprite;
    Affine2 m = sr.node().WorldMatrix();
    Vec2 size = sp.WorldSize();
    Vec2 lo{-sp.pivot.x * size.x, -sp.pivot.y * size.y};
    Vec2 local[4] = {lo, {lo.x + size.x, lo.y}, {lo.x + size.x, lo.y + size.y}, {lo.x, lo.y + size.y}};
    SpriteQuad q{sp.image.get(), {}, sr.color};
    for (int i = 0; i < 4; ++i) q.corners[i] = cam->WorldToScreen(Vec3(m.Apply(local[i])));
    return q;
  };
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].sprite) {
      // Sprites stacked on the same place (the candy's layers) are drawn as
      // one picture: the screen blends it once, not once for each of them.
      SpriteQuad q = quad(*items[i].sprite);
      std::vector<const SpriteRenderer*> stack{items[i].sprite};
      while (i + 1 < items.size() && items[i + 1].sprite) {
        SpriteQuad next = quad(*items[i + 1].sprite);
        if (!SamePlace(q, next)) break;
        stack.push_back(items[i + 1].sprite);
        ++i;
      }
      DrawQuad(stack.size() > 1 ? Flattened(stack) : q.image, q.corners, q.tint);
    } else {
      float ppu = cam->PixelsPerWorldUnit();
      const ParticleEmitter& pe = *items[i].particles;
      for (auto& p : pe.Particles()) {
        Color col = pe.color;
        col.a *= 1 - p.life / p.max_life;
        if (pe.sprite.Valid()) {
          col = {std::min(1.f, col.r * p.shade), std::min(1.f, col.g * p.shade), std::min(1.f, col.b * p.shade), col.a};
          const Affine2 m = Affine2::TRS(p.position, p.angle, {p.size, p.size});
          const Vec2 local[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
          Vec2 c[4];
          for (int k = 0; k < 4; ++k) c[k] = cam->WorldToScreen(Vec3(m.Apply(local[k])));
          DrawQuad(pe.sprite.image.get(), c, col);
          continue;
        }
        Vec2 s = cam->WorldToScreen(Vec3(p.position));
        float half = p.size * ppu / 2;
        FillRect({s.x - half, s.y - half, half * 2, half * 2}, col);
      }
    }
  }
}

// One UI picture in its drawn rect: filled part, kept aspect, a held
// button's darker tint, and the node's turn about its pivot.
void Renderer::DrawUiImage(const UiImage& img, const UiRect& rect, const Node& node, Rect d, bool held) {
  Rect uv{0, 0, 1, 1};
  if (img.filled) {
    float f = std::clamp(img.fill_amount, 0.f, 1.f);
    if (img.fill_method == FillMethod::Vertical) {
      d.h *= f;
      uv.h = f;
    } else {
      d.w *= f;
      uv.w = f;
    }
  }
  if (img.preserve_aspect && img.sprite.Valid()) {
    float ia = (float)img.sprite.image->width / img.sprite.image->height;
    float ra = d.w / std::max(1e-3f, d.h);
    if (ra > ia) {
      float w = d.h * ia;
      d.x += (d.w - w) / 2, d.w = w;
    } else {
      float h = d.w / ia;
      d.y += (d.h - h) / 2, d.h = h;
    }
  }
  Color tint = img.color;
  if (held) tint = {tint.r * 0.8f, tint.g * 0.8f, tint.b * 0.8f, tint.a};
  if (float turn = node.WorldRotation(); turn != 0 && img.sprite.Valid()) {
    // A turned picture turns about its rect's pivot.
    Affine2 m = Affine2::TRS(rect.ScreenPivot(), turn, {1, 1}) * Affine2::TRS(rect.ScreenPivot() * -1, 0, {1, 1});
    Vec2 c[4] = {m.Apply({d.x, d.y}), m.Apply({d.x + d.w, d.y}), m.Apply({d.x + d.w, d.y + d.h}),
                 m.Apply({d.x, d.y + d.h})};
    DrawQuad(img.sprite.image.get(), c, tint, uv);
  } else if (img.sprite.Valid()) {
    DrawImage(*img.sprite.image, d, tint, uv);
  } else {
    FillRect(d, tint);
  }
}

// A held button sinks onto its lip, label and all.
constexpr float kPressDrop = 6;

void Renderer::DrawUiStep(const UiStep& s, const Node* held) {
  // SDL clip rects are in the logical screen, y down; the walk's are whole pixels.
  clipped_ = s.clipped;
  if (s.clipped) {
    if (s.clip.w <= 0 || s.clip.h <= 0) return;  // masked away whole (and SDL reads an empty clip as none)
    clip_ = {(int)s.clip.x, kScreenHeight - (int)(s.clip.y + s.clip.h), (int)s.clip.w, (int)s.clip.h};
  }
  if (!s.rect) return;
  Rect d = s.rect->DrawnRect();
  if (s.held) d.y -= kPressDrop;
  if (auto* img = s.node.Get<UiImage>(); img && img->enabled && img->color.a > 0)
    DrawUiImage(*img, *s.rect, s.node, d, s.held && &s.node == held);
  if (auto* t = s.node.Get<Text>(); t && t->enabled) {
    Vec2 scale = s.node.LossyScale();
    DrawText(t->text, d, t->font_size * std::min(scale.x, scale.y), t->color, t->align, t->bold);
  }
}

void Renderer::DrawUi(SceneTree& tree) {
  const Node* held = tree.PointerCapture();
  VisitUi(tree, [&](const UiStep& s) { DrawUiStep(s, held); });
  clipped_ = false;
}

bool Renderer::AheadOutOfTime() const {
  return std::chrono::steady_clock::now().time_since_epoch().count() >= ahead_until_;
}

void Renderer::MakeAhead(SceneTree& tree, double ms) {
  std::vector<ShownSoon*> due;
  // One found all made is walked again only now and then, to keep what it
  // holds in use (textures idle long enough go).
  for (ShownSoon* s : tree.Group<ShownSoon>())
    if (s->Due() && (s->made_frame == 0 || s->made_version != s->version || s->made_frame + kAheadKeepFrames <= frame_))
      due.push_back(s);
  if (due.empty()) return;
  const DrawCounts frame_counts = counts_;
  making_ahead_ = true;
  ahead_until_ = (std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(ms)).time_since_epoch().count();
  reduced_src_px_ = 0;
  ahead_started_ = 0;
  for (ShownSoon* s : due) {
    ahead_left_ = false;
    const double up = counts_.uploaded_px;
    VisitHiddenScreen(s->node(), [&](const UiStep& step) { DrawUiStep(step, nullptr); });
    // Found all made: nothing waited, and nothing new had to go up.
    if (!ahead_left_ && counts_.uploaded_px == up) {
      s->made_version = s->version;
      s->made_frame = frame_;
    } else {
      s->made_frame = 0;
    }
  }
  clipped_ = false;
  making_ahead_ = false;
  // What went up counts with the frame just drawn.
  last_counts_.uploaded_px += counts_.uploaded_px - frame_counts.uploaded_px;
  counts_ = frame_counts;
}

namespace {
// The window's own format where there is a window: a software GL then runs
// the code it already made for drawing to the window.
Uint32 TargetFormat(SDL_Renderer* r) {
  SDL_Window* w = SDL_RenderGetWindow(r);
  const Uint32 f = w ? SDL_GetWindowPixelFormat(w) : (Uint32)SDL_PIXELFORMAT_UNKNOWN;
  const bool usable = f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_ABGR8888;
  return usable ? f : (Uint32)SDL_PIXELFORMAT_ABGR8888;
}
}  // namespace

bool Renderer::FillCache(size_t n, SDL_Color clear) {
  // The cache holds the screen at the output's own pixels, so copying it back
  // is one texel to one pixel; a scale that does not land on whole pixels
  // would resample it, and then nothing is cached.
  float sx = 1, sy = 1;
  SDL_RenderGetScale(r_, &sx, &sy);
  const float fw = kScreenWidth * sx, fh = kScreenHeight * sy;
  const int w = (int)std::lround(fw), h = (int)std::lround(fh);
  if (std::abs(fw - (float)w) > 1e-3f || std::abs(fh - (float)h) > 1e-3f || w <= 0 || h <= 0) return false;
  if (!SDL_RenderTargetSupported(r_)) return false;
  if (!cache_.tex || cache_.w != w || cache_.h != h) {
    if (cache_.tex) SDL_DestroyTexture(cache_.tex);
    cache_ = {};
    cache_.tex = SDL_CreateTexture(r_, TargetFormat(r_), SDL_TEXTUREACCESS_TARGET, w, h);
    if (!cache_.tex) return false;
    SDL_SetTextureBlendMode(cache_.tex, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(cache_.tex, SDL_ScaleModeNearest);
    cache_.w = w;
    cache_.h = h;
    SDL_RendererInfo info{};
    cache_.mirror = SDL_GetRendererInfo(r_, &info) == 0 && info.name && std::string(info.name).rfind("opengl", 0) == 0;
  }
  cache_.ops.clear();
  // SDL keeps the window's clip while a target is set and gives it back after.
  ClipTo(false, {});
  if (SDL_SetRenderTarget(r_, cache_.tex) != 0) return false;
  SDL_RenderSetScale(r_, sx, sy);
  SDL_SetRenderDrawColor(r_, clear.r, clear.g, clear.b, 255);
  SDL_RenderClear(r_);
  // A GL target is stored the other way up from the window, so an edge on a
  // pixel's centre would fall on its other side: drawn mirrored into the
  // cache and copied back mirrored, every pixel comes out as on the window.
  const bool mirror = cache_.mirror;
  size_t drawn = 0;
  for (; drawn < n; ++drawn) {
    Op op = ops_[drawn];
    if (mirror) {
      op.dst.y = (float)kScreenHeight - op.dst.y - op.dst.h;
      op.flip = !op.flip;
      op.angle = -op.angle;
      if (op.clipped) {
        // The rows SDL clips the window to, mirrored; a clip that cannot
        // land on them exactly ends what is cached.
        const int top = (int)std::floor(op.clip.y * sy), rows = (int)std::ceil(op.clip.h * sy);
        const float y = (float)(h - top - rows) / sy;
        if (y != std::floor(y) || (int)std::floor(y * sy) != h - top - rows) break;
        op.clip.y = (int)y;
      }
    }
    Issue(op);
  }
  ClipTo(false, {});
  SDL_SetRenderTarget(r_, nullptr);
  cache_.ops.assign(ops_.begin(), ops_.begin() + (long)drawn);
  cache_.clear = clear;
  cache_.covered = 0;
  for (const Op& op : cache_.ops) cache_.covered += Covered(op);
  return drawn > 0;
}

void Renderer::DrawOps(SDL_Color clear) {
  auto same_colour = [](SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  float sx = 1, sy = 1;
  SDL_RenderGetScale(r_, &sx, &sy);
  auto same_start = [this](const std::vector<Op>& a) {
    if (a.size() > ops_.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!a[i].Same(ops_[i])) return false;
    return true;
  };
  bool cached = cache_.tex && !cache_.ops.empty() && same_colour(cache_.clear, clear) &&
                cache_.w == (int)std::lround(kScreenWidth * sx) && cache_.h == (int)std::lround(kScreenHeight * sy) &&
                same_start(cache_.ops);
  // The draws that stood still since the last frame.
  size_t steady = 0;
  double steady_px = 0;
  if (same_colour(last_clear_, clear))
    while (steady < ops_.size() && steady < last_ops_.size() && ops_[steady].Same(last_ops_[steady]))
      steady_px += Covered(ops_[steady++]);
  steady_frames_ = steady_px >= kCacheWorth ? steady_frames_ + 1 : 0;
  if (steady_frames_ >= kCacheAfterFrames && (!cached || steady_px >= cache_.covered + kCacheGain)) {
    cached = FillCache(steady, clear);
    if (!cached) cache_.ops.clear();
  }
  size_t from = 0;
  if (cached) {
    Op copy;
    copy.tex = cache_.tex;
    copy.color = {255, 255, 255, 255};
    copy.dst = {0, 0, (float)kScreenWidth, (float)kScreenHeight};
    copy.flip = cache_.mirror;
    copy.nearest = true;
    Issue(copy);
    from = cache_.ops.size();
  }
  for (size_t i = from; i < ops_.size(); ++i) Issue(ops_[i]);
  ClipTo(false, {});
  std::swap(last_ops_, ops_);
  ops_.clear();
  last_clear_ = clear;
}

namespace {
// Of the part a frame draws, above this share of the screen it is drawn whole.
constexpr double kWholeAbove = 0.6;
bool SameColour(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
// A logical area (y down) in output pixels of `scale` each, a pixel out
// each way (filtering, rounding), within the w x h output.
SDL_Rect OutputPixels(const SDL_FRect& b, float scale, int w, int h) {
  const int x0 = std::max(0, (int)std::floor(b.x * scale) - 1), y0 = std::max(0, (int)std::floor(b.y * scale) - 1);
  const int x1 = std::min(w, (int)std::ceil((b.x + b.w) * scale) + 1);
  const int y1 = std::min(h, (int)std::ceil((b.y + b.h) * scale) + 1);
  return x1 > x0 && y1 > y0 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{0, 0, 0, 0};
}
bool Contains(const SDL_Rect& outer, const SDL_Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}
}  // namespace

std::vector<SDL_Rect> Renderer::Differences(float s) const {
  const int vw = (int)std::lround(kScreenWidth * s), vh = (int)std::lround(kScreenHeight * s);
  std::vector<SDL_Rect> rects;
  // Rects that touch (or nearly) become one: each is a pass over the draws.
  auto add = [&rects](SDL_Rect r) {
    if (r.w <= 0 || r.h <= 0) return;
    for (size_t i = 0; i < rects.size();) {
      const SDL_Rect near{rects[i].x - 4, rects[i].y - 4, rects[i].w + 8, rects[i].h + 8};
      if (!SDL_HasIntersection(&near, &r)) {
        ++i;
        continue;
      }
      SDL_UnionRect(&rects[i], &r, &r);
      rects.erase(rects.begin() + (long)i);
      i = 0;
    }
    rects.push_back(r);
  };
  auto whole_op = [&](const Op& op) { add(OutputPixels(Bounds(op), s, vw, vh)); };
  // The texels a texture changed in place, where the draw shows them.
  auto in_place = [&](const Op& op) {
    const SDL_Rect& src = op.src;
    IntRect c = op.changed;
    c = {std::max(c.x0 - 1, src.x), std::max(c.y0 - 1, src.y), std::min(c.x1 + 1, src.x + src.w),
         std::min(c.y1 + 1, src.y + src.h)};  // a texel out: filtering reads it
    if (c.Empty() || src.w <= 0 || src.h <= 0) return;
    const float kx = op.dst.w / (float)src.w, ky = op.dst.h / (float)src.h;
    SDL_FRect r{op.dst.x + (float)(c.x0 - src.x) * kx,
                op.flip ? op.dst.y + (float)(src.y + src.h - c.y1) * ky : op.dst.y + (float)(c.y0 - src.y) * ky,
                (float)c.Width() * kx, (float)c.Height() * ky};
    if (op.clipped) {
      const float x0 = std::max(r.x, (float)op.clip.x), y0 = std::max(r.y, (float)op.clip.y);
      const float x1 = std::min(r.x + r.w, (float)(op.clip.x + op.clip.w));
      const float y1 = std::min(r.y + r.h, (float)(op.clip.y + op.clip.h));
      if (x1 <= x0 || y1 <= y0) return;
      r = {x0, y0, x1 - x0, y1 - y0};
    }
    add(OutputPixels(r, s, vw, vh));
  };
  // 0: differs; 1: the same; 2: the same but for its texture, changed in place.
  auto match = [](const Op& was, const Op& now) -> int {
    if (now.Same(was)) return 1;
    if (!now.updated || now.changed_from != was.version || now.angle != 0) return 0;
    Op same = was;
    same.version = now.version;
    return now.Same(same) ? 2 : 0;
  };
  // Draws kept in order in both frames paint the same wherever no other
  // draw differs: only the rest, and texels changed under kept ones, are damage.
  const std::vector<Op>&a = last_ops_, &b = ops_;
  size_t pre = 0, suf = 0;
  for (int m; pre < a.size() && pre < b.size() && (m = match(a[pre], b[pre])) > 0; ++pre)
    if (m == 2) in_place(b[pre]);
  for (int m; suf < a.size() - pre && suf < b.size() - pre && (m = match(a[a.size() - 1 - suf], b[b.size() - 1 - suf])) > 0; ++suf)
    if (m == 2) in_place(b[b.size() - 1 - suf]);
  const size_t na = a.size() - pre - suf, nb = b.size() - pre - suf;
  constexpr size_t kMostPairs = 1u << 16;
  if (na * nb > kMostPairs) {
    for (size_t i = 0; i < na; ++i) whole_op(a[pre + i]);
    for (size_t j = 0; j < nb; ++j) whole_op(b[pre + j]);
  } else if (na + nb > 0) {
    // The longest run of draws kept in order (a common subsequence).
    std::vector<char> m(na * nb);
    for (size_t i = 0; i < na; ++i)
      for (size_t j = 0; j < nb; ++j) m[i * nb + j] = (char)match(a[pre + i], b[pre + j]);
    std::vector<int> len((na + 1) * (nb + 1), 0);
    auto at = [&](size_t i, size_t j) -> int& { return len[i * (nb + 1) + j]; };
    for (size_t i = na; i-- > 0;)
      for (size_t j = nb; j-- > 0;)
        at(i, j) = m[i * nb + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    size_t i = 0, j = 0;
    while (i < na && j < nb) {
      if (m[i * nb + j] && at(i, j) == at(i + 1, j + 1) + 1) {
        if (m[i * nb + j] == 2) in_place(b[pre + j]);
        ++i, ++j;
      } else if (at(i + 1, j) >= at(i, j + 1)) {
        whole_op(a[pre + i++]);
      } else {
        whole_op(b[pre + j++]);
      }
    }
    for (; i < na; ++i) whole_op(a[pre + i]);
    for (; j < nb; ++j) whole_op(b[pre + j]);
  }
  // A scaled or turned copy clipped lands its texels a little differently
  // than drawn whole: one a rect cuts is drawn whole, its rect grown over it.
  auto scaled = [s](const Op& op) {
    return op.tex && (op.angle != 0 || op.flip || (int)(op.dst.w * s) != op.src.w || (int)(op.dst.h * s) != op.src.h);
  };
  for (bool grew = !rects.empty(); grew;) {
    grew = false;
    for (const Op& op : b) {
      if (!scaled(op)) continue;
      const SDL_Rect box = OutputPixels(Bounds(op), s, vw, vh);
      for (const SDL_Rect& r : rects) {
        if (!SDL_HasIntersection(&box, &r) || Contains(r, box)) continue;
        add(box);
        grew = true;
        break;
      }
      if (grew) break;
    }
  }
  return rects;
}

bool Renderer::DrawChanges(SDL_Color clear) {
  changed_.clear();
  changed_whole_ = false;
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(r_, &out_w, &out_h);
  float sx = 1, sy = 1;
  SDL_RenderGetScale(r_, &sx, &sy);
  // Parts are drawn clipped to whole output pixels, which a clip in the
  // game's pixels lands on exactly where an output pixel is a power of two
  // of them (the window at half the game's size, or at its size). Not
  // letterboxed: SDL's software turned copies land a pixel off under a clip
  // there.
  int n = 0;
  for (int k : {1, 2, 4, 8})
    if (sx == 1.f / (float)k && sy == sx && out_w * k == kScreenWidth && out_h * k == kScreenHeight) n = k;
  const bool same_screen = !redraw_ && out_w == last_out_w_ && out_h == last_out_h_ && sx == last_sx_ &&
                           sy == last_sy_ && SameColour(clear, last_clear_);
  bool same_draws = same_screen && ops_.size() == last_ops_.size();
  for (size_t i = 0; same_draws && i < ops_.size(); ++i) same_draws = ops_[i].Same(last_ops_[i]);
  std::vector<SDL_Rect> parts;
  bool whole = !same_draws && (!same_screen || n == 0);
  if (!same_draws && !whole) {
    parts = Differences(sx);
    double area = 0;
    for (const SDL_Rect& p : parts) area += (double)p.w * p.h;
    whole = area > kWholeAbove * (kScreenWidth * sx) * (kScreenHeight * sy);
  }
  if (whole) {
    SDL_SetRenderDrawColor(r_, clear.r, clear.g, clear.b, 255);
    SDL_RenderClear(r_);
    for (const Op& op : ops_) Issue(op);
    changed_whole_ = true;
    changed_.push_back({0, 0, out_w, out_h});
  } else {
    for (const SDL_Rect& part : parts) {
      ClipTo(false, {});
      const SDL_Rect logical{part.x * n, part.y * n, part.w * n, part.h * n};
      SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(r_, clear.r, clear.g, clear.b, 255);
      SDL_RenderFillRect(r_, &logical);
      SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
      for (const Op& op : ops_) {
        SDL_Rect in = part;
        if (op.clipped) {
          // The output pixels SDL clips this draw to.
          const SDL_Rect c{(int)std::floor(op.clip.x * sx), (int)std::floor(op.clip.y * sy),
                           (int)std::floor(op.clip.w * sx), (int)std::floor(op.clip.h * sy)};
          if (!SDL_IntersectRect(&c, &part, &in)) continue;
        }
        const SDL_Rect box = OutputPixels(Bounds(op), sx, out_w, out_h);
        if (!SDL_HasIntersection(&box, &in)) continue;
        Op clipped = op;
        clipped.clipped = true;
        clipped.clip = {in.x * n, in.y * n, in.w * n, in.h * n};
        Issue(clipped);
      }
      changed_.push_back(part);
    }
  }
  ClipTo(false, {});
  SDL_GetRendererOutputSize(r_, &last_out_w_, &last_out_h_);
  SDL_RenderGetScale(r_, &last_sx_, &last_sy_);
  redraw_ = false;
  std::swap(last_ops_, ops_);
  ops_.clear();
  last_clear_ = clear;
  return !changed_.empty();
}

bool Renderer::OnScreen(SDL_Color clear) const {
  if (!keep_unchanged_ || redraw_ || ops_.size() != last_ops_.size()) return false;
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(r_, &out_w, &out_h);
  float sx = 1, sy = 1;
  SDL_RenderGetScale(r_, &sx, &sy);
  if (out_w != last_out_w_ || out_h != last_out_h_ || sx != last_sx_ || sy != last_sy_) return false;
  if (clear.r != last_clear_.r || clear.g != last_clear_.g || clear.b != last_clear_.b) return false;
  for (size_t i = 0; i < ops_.size(); ++i)
    if (!ops_[i].Same(last_ops_[i])) return false;
  return true;
}

bool Renderer::DrawScene(SceneTree& tree) {
  ++frame_;
  counts_ = {};
  reduced_src_px_ = 0;
  // What the game let go of since the last frame goes before this one is
  // drawn: a stage's candy, a closed screen's pictures, the stacks they were
  // in; a new stack may then take a gone one's pixels.
  ForgetGone();
  Camera* cam = Camera::Main();
  SDL_Color bg = ToSdl(cam ? cam->background : Color::Black());
  // The clear paints the letterbox too: black bars, unless there are none.
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(r_, &out_w, &out_h);
  const bool letterboxed = (long long)out_w * kScreenHeight != (long long)out_h * kScreenWidth;
  const SDL_Color clear = letterboxed ? SDL_Color{0, 0, 0, 255} : SDL_Color{bg.r, bg.g, bg.b, 255};
  recording_ = true;
  if (letterboxed) FillRect({0, 0, (float)kScreenWidth, (float)kScreenHeight}, {bg.r / 255.f, bg.g / 255.f, bg.b / 255.f, 1});
  DrawWorld(tree);
  DrawUi(tree);
  for (Overlay* o : tree.Overlays())
    if (o->Visible()) o->Draw(*this);
  PaintUnpainted();
  for (const Image* img : up_this_frame_) img->DropPixels();
  up_this_frame_.clear();
  recording_ = false;
  DropHidden();
  // A frame that sent a picture up is drawn: a canvas may show a frame anew
  // after any change to what it holds.
  const bool drawn = only_changes_ ? DrawChanges(clear) : !OnScreen(clear) || counts_.uploaded_px > 0;
  if (only_changes_) {
    counts_.kept = !drawn;
  } else if (drawn) {
    SDL_SetRenderDrawColor(r_, clear.r, clear.g, clear.b, 255);
    SDL_RenderClear(r_);  // not counted: a clear is a fill of memory, not a drawn quad
    DrawOps(clear);
    SDL_GetRendererOutputSize(r_, &last_out_w_, &last_out_h_);
    SDL_RenderGetScale(r_, &last_sx_, &last_sy_);
    redraw_ = false;
  } else {
    std::swap(last_ops_, ops_);
    ops_.clear();
    counts_.kept = true;
    steady_frames_ = 0;
  }
  last_counts_ = counts_;
  spare_px_ = {};  // not taken this frame: nothing will
  // A picture drawn at its shown size this frame no longer needs the whole
  // texture that stood in while its size moved (a card popping in): it goes
  // now, not kept idle in the place of pictures a screen will show again.
  for (const auto& [key, t] : reduced_) {
    if (t.last_used != frame_) continue;
    auto it = textures_.find(std::get<0>(key));
    // One made for a screen shown soon waits for it.
    if (it == textures_.end() || it->second.last_used == frame_ || HeldAhead(it->second, frame_)) continue;
    SDL_DestroyTexture(it->second.tex);
    textures_.erase(it);
  }
  // Textures are let go once nothing drew them for a while.
  const uint64_t idle = IdleCutoff();
  EvictUnused(textures_, idle, frame_);
  EvictUnused(reduced_, idle, frame_);
  EvictUnused(text_cache_, idle, frame_);
  EvictUnused(stacks_, frame_ > kEvictAfterFrames ? frame_ - kEvictAfterFrames : 0, frame_);
  EvictUnused(sizes_, frame_ > 1 ? frame_ - 1 : 0, frame_);
  return drawn;
}

void Renderer::ForgetGone() {
  std::vector<uint64_t> gone = TakeGonePictures();
  if (gone.empty()) return;
  std::sort(gone.begin(), gone.end());
  auto is_gone = [&gone](uint64_t uid) { return std::binary_search(gone.begin(), gone.end(), uid); };
  for (auto it = stacks_.begin(); it != stacks_.end();) {
    const auto& layers = it->second.layers;
    if (std::none_of(layers.begin(), layers.end(), [&](const auto& l) { return is_gone(l.first); })) {
      ++it;
      continue;
    }
    Forget(it->second.picture.uid);
    spare_px_ = std::move(it->second.picture.rgba);
    it = stacks_.erase(it);
  }
  for (uint64_t uid : gone) Forget(uid);
}

void Renderer::Forget(uint64_t uid) {
  if (auto it = textures_.find(uid); it != textures_.end()) {
    SDL_DestroyTexture(it->second.tex);
    textures_.erase(it);
  }
  for (auto it = reduced_.lower_bound({uid, INT_MIN, INT_MIN}); it != reduced_.end() && std::get<0>(it->first) == uid;) {
    SDL_DestroyTexture(it->second.tex);
    it = reduced_.erase(it);
  }
}

uint64_t Renderer::IdleCutoff() const {
  std::vector<std::pair<uint64_t, double>> idle;  // last used, bytes
  auto add = [&](const auto& cache) {
    for (const auto& [key, t] : cache)
      if (t.last_used < frame_ && !HeldAhead(t, frame_)) idle.push_back({t.last_used, 4.0 * t.w * t.h});
  };
  add(textures_);
  add(reduced_);
  add(text_cache_);
  std::sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  uint64_t cutoff = frame_ > kIdleAtMostFrames ? frame_ - kIdleAtMostFrames : 0;
  double kept = 0;
  for (const auto& [used, bytes] : idle)
    if ((kept += bytes) > kIdleTextureBytes) return std::max(cutoff, used + 1);
  return cutoff;
}

}  // namespace engine
