#include "engine/image.h"

#include <png.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "engine/side_thread.h"

namespace engine {

namespace {
std::atomic<uint64_t> g_next_uid{1};
std::atomic<bool> g_any_on_screen{false};

struct Gone {
  std::mutex mutex;
  std::vector<uint64_t> uids;
};
// Never destroyed: pictures held by statics may end after any other static.
Gone& GoneList() {
  static Gone* gone = new Gone;
  return *gone;
}
}  // namespace

// Pixels painted ahead by the one painter beside the frame, or by whoever
// reads the picture before the painter began it: a read never waits for a
// painting not begun (the painter may be busy, or have no core).
struct AheadPainting {
  std::shared_ptr<const std::function<void(Image&)>> paint;
  int w = 0, h = 0;
  std::atomic<bool> claimed{false};  // begun, or not wanted any more
  std::mutex mutex;
  std::condition_variable painted;
  bool done = false;
  std::vector<uint8_t> rgba;
  std::exception_ptr error;

  // Paints it here, unless someone began it or it is not wanted.
  void PaintIfFree() {
    if (claimed.exchange(true)) return;
    Image img;  // painted as PaintPending paints: cleared, at its size
    img.width = w;
    img.height = h;
    std::exception_ptr failed;
    try {
      img.rgba.assign((size_t)w * h * 4, 0);
      (*paint)(img);
    } catch (...) {
      failed = std::current_exception();
    }
    {
      std::lock_guard lock(mutex);
      rgba = std::move(img.rgba);
      error = failed;
      done = true;
    }
    painted.notify_all();
  }
  bool Done() {
    std::lock_guard lock(mutex);
    return done;
  }
  // The pixels of one begun elsewhere, once painted.
  std::vector<uint8_t> Take() {
    std::unique_lock lock(mutex);
    painted.wait(lock, [this] { return done; });
    if (error) std::rethrow_exception(error);
    return std::move(rgba);
  }
};

namespace {
#ifndef __EMSCRIPTEN__
// One thread paints ahead, in turn: a screen's pictures are wanted a second
// or more later, and a thread each would crowd the frame's core as they start.
class AheadPainter {
 public:
  ~AheadPainter() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  void Add(std::shared_ptr<AheadPainting> p) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(p));
      if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
    }
    wake_.notify_one();
  }

 private:
  void Work() {
    WorkBesideTheFrame();
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      std::shared_ptr<AheadPainting> p = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      p->PaintIfFree();
      p.reset();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<AheadPainting>> queue_;
  std::thread thread_;
  bool stop_ = false;
};

AheadPainter& ThePainter() {
  static AheadPainter painter;
  return painter;
}
#endif
}  // namespace

Image::~Image() {
  DropAhead();
  if (!on_screen_) return;
  Gone& g = GoneList();
  std::lock_guard lock(g.mutex);
  g.uids.push_back(uid);
}

bool AnyPictureOnScreen() { return g_any_on_screen.load(std::memory_order_relaxed); }

void Image::MarkOnScreen() const {
  on_screen_ = true;
  g_any_on_screen.store(true, std::memory_order_relaxed);
}

std::vector<uint64_t> TakeGonePictures() {
  Gone& g = GoneList();
  std::lock_guard lock(g.mutex);
  return std::exchange(g.uids, {});
}

Image::Image() : uid(g_next_uid++) {}
// A pending original is painted first: the copy has its pixels.
Image::Image(const Image& o)
    : width((o.PaintPending(), o.width)),
      height(o.height),
      rgba(o.rgba),
      version(o.version),
      dirty(),
      dirty_since(o.version),
      uid(g_next_uid++),
      copied_from(o.uid),
      copied_version(o.version) {}
Image& Image::operator=(const Image& o) {
  if (this != &o) {
    o.PaintPending();
    paint_later_ = nullptr;
    DropAhead();
    repaint_ = nullptr;
    painted_ = false;
    width = o.width;
    height = o.height;
    rgba = o.rgba;
    ++version;
    dirty = {};
    dirty_since = version;
    copied_from = copied_version = 0;
  }
  return *this;
}

Image::Image(int w, int h, Color fill) : width(w), height(h), rgba((size_t)w * h * 4), uid(g_next_uid++) {
  uint8_t c[4] = {(uint8_t)std::lround(fill.r * 255), (uint8_t)std::lround(fill.g * 255),
                  (uint8_t)std::lround(fill.b * 255), (uint8_t)std::lround(fill.a * 255)};
  if ((c[0] | c[1] | c[2] | c[3]) == 0) return;  // the vector starts cleared
  for (uint8_t* p = rgba.data(), *end = p + rgba.size(); p < end; p += 4) std::memcpy(p, c, 4);
}

namespace {
IntRect Union(IntRect a, const IntRect& b) {
  a.Include(b);
  return a;
}
bool Overlap(const IntRect& a, const IntRect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}
}  // namespace

void ChangedParts::Add(IntRect r) {
  if (r.Empty()) return;
  // Merging may make a part that now meets another: merge until none does.
  for (bool merged = true; merged;) {
    merged = false;
    for (int i = 0; i < n_; ++i) {
      const IntRect& p = rects_[i];
      const IntRect u = Union(p, r);
      if (!Overlap(p, r) && u.Area() > p.Area() + r.Area() + kNearPx) continue;
      r = u;
      rects_[i] = rects_[--n_];
      merged = true;
      break;
    }
  }
  if (n_ < kMost) {
    rects_[n_++] = r;
    return;
  }
  // Full: the part that grows least takes it (apart from the others, or it
  // would have merged above; grown, it may meet one: merge on).
  int best = 0;
  long long growth = -1;
  for (int i = 0; i < n_; ++i) {
    const long long g = Union(rects_[i], r).Area() - rects_[i].Area();
    if (growth < 0 || g < growth) best = i, growth = g;
  }
  r = Union(rects_[best], r);
  rects_[best] = rects_[--n_];
  Add(r);
}

void ChangedParts::Add(const ChangedParts& o) {
  for (const IntRect& r : o) Add(r);
}

IntRect ChangedParts::Bounds() const {
  IntRect b;
  for (const IntRect& r : *this) b.Include(r);
  return b;
}

long long ChangedParts::Area() const {
  long long a = 0;
  for (const IntRect& r : *this) a += r.Area();
  return a;
}

ChangedParts ChangedParts::Clamped(int w, int h) const {
  ChangedParts c;
  for (const IntRect& r : *this) c.Add(r.Clamped(w, h));
  return c;
}

void Image::MarkChanged(IntRect r) {
  r = r.Clamped(width, height);
  if (r.Empty()) return;
  ++version;
  dirty.Add(r);
}

void Image::MarkAllChanged() { MarkChanged({0, 0, width, height}); }

std::shared_ptr<Image> Image::PaintedWhenDrawn(int w, int h, std::function<void(Image&)> paint) {
  auto img = std::make_shared<Image>();
  img->width = w;
  img->height = h;
  img->paint_later_ = std::make_shared<const std::function<void(Image&)>>(std::move(paint));
  return img;
}

std::shared_ptr<Image> Image::Repaintable(int w, int h, std::function<void(Image&)> paint) {
  auto img = PaintedWhenDrawn(w, h, std::move(paint));
  img->repaint_ = img->paint_later_;
  return img;
}

void Image::PaintAhead() const {
  // One that went on a screen is still there (a texture) or painted when
  // drawn: pixels painted for it now might wait for ever.
  if (!on_screen_) StartAhead();
}

void Image::PaintAheadForShow() const { StartAhead(); }

void Image::LetAheadGo() const { DropAhead(); }

void Image::DropAhead() const {
  if (!ahead_) return;
  // Not begun: never will be. Under way: its pixels go with the painter's
  // hold on them, as it ends.
  ahead_->claimed.exchange(true);
  ahead_ = nullptr;
}

Image::Ahead Image::AheadState() const {
  if (!ahead_) return Ahead::None;
  return ahead_->Done() ? Ahead::Painted : Ahead::Painting;
}

void Image::StartAhead() const {
#ifdef __EMSCRIPTEN__
  return;  // the page's one thread paints it when it is read: nothing is under way
#else
  if (!paint_later_ || ahead_) return;
  ahead_ = std::make_shared<AheadPainting>();
  ahead_->paint = paint_later_;
  ahead_->w = width;
  ahead_->h = height;
  ThePainter().Add(ahead_);
#endif
}

void Image::PaintPending() const {
  if (!paint_later_) return;
  auto paint = std::move(paint_later_);
  paint_later_ = nullptr;
  auto& self = const_cast<Image&>(*this);
  auto ahead = std::move(ahead_);
  ahead_ = nullptr;
  if (ahead && ahead->claimed.exchange(true)) {
    self.rgba = ahead->Take();  // begun beside: its pixels, once painted
  } else {
    self.rgba.assign((size_t)width * height * 4, 0);
    (*paint)(self);
  }
  if (!painted_) self.MarkAllChanged();
  painted_ = true;
}

void Image::DropPixels() const {
  if (!repaint_ || paint_later_) return;
  std::vector<uint8_t>().swap(const_cast<Image&>(*this).rgba);
  paint_later_ = repaint_;
}

bool SavePng(const Image& img, const std::string& path, std::string* error) {
  // libpng's simple writer: its errors come back as a result, not by a long
  // jump through our frames.
  png_image pi{};
  pi.version = PNG_IMAGE_VERSION;
  pi.width = (png_uint_32)img.width;
  pi.height = (png_uint_32)img.height;
  pi.format = PNG_FORMAT_RGBA;
  // A negative row stride writes our bottom-up rows as the file's top-down ones.
  const png_int_32 stride = -(png_int_32)PNG_IMAGE_ROW_STRIDE(pi);
  if (!png_image_write_to_file(&pi, path.c_str(), 0, img.rgba.data(), stride, nullptr)) {
    if (error) *error = "cannot write " + path + ": " + pi.message;
    png_image_free(&pi);
    return false;
  }
  return true;
}

bool LoadPng(const std::string& path, Image& out, std::string* error) {
  png_image pi{};
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&pi, path.c_str())) {
    if (error) *error = "cannot read " + path + ": " + pi.message;
    return false;
  }
  // A gallery picture is one screen; a header claiming far more is a bad file, not a reason to allocate.
  constexpr png_uint_32 kMaxSide = 16384;
  if (pi.width == 0 || pi.height == 0 || pi.width > kMaxSide || pi.height > kMaxSide) {
    if (error) *error = path + " is " + std::to_string(pi.width) + " x " + std::to_string(pi.height) + " pixels";
    png_image_free(&pi);
    return false;
  }
  pi.format = PNG_FORMAT_RGBA;
  Image img((int)pi.width, (int)pi.height);
  // A negative row stride reads the top-down file into our bottom-up rows.
  const png_int_32 stride = -(png_int_32)PNG_IMAGE_ROW_STRIDE(pi);
  if (!png_image_finish_read(&pi, nullptr, img.rgba.data(), stride, nullptr)) {
    if (error) *error = "cannot decode " + path + ": " + pi.message;
    png_image_free(&pi);
    return false;
  }
  out = std::move(img);
  return true;
}

}  // namespace engine
