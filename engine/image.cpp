#include "engine/image.h"

#include <png.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace engine {

namespace {
std::atomic<uint64_t> g_next_uid{1};
}

Image::Image() : uid(g_next_uid++) {}
// A pending original is painted first: the copy has its pixels.
Image::Image(const Image& o)
    : width((o.PaintPending(), o.width)),
      height(o.height),
      rgba(o.rgba),
      version(o.version),
      dirty(),
      uid(g_next_uid++),
      copied_from(o.uid),
      copied_version(o.version) {}
Image& Image::operator=(const Image& o) {
  if (this != &o) {
    o.PaintPending();
    paint_later_ = nullptr;
    width = o.width;
    height = o.height;
    rgba = o.rgba;
    ++version;
    dirty = {};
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

void Image::MarkChanged(IntRect r) {
  r = r.Clamped(width, height);
  if (r.Empty()) return;
  ++version;
  dirty.Include(r);
}

void Image::MarkAllChanged() { MarkChanged({0, 0, width, height}); }

std::shared_ptr<Image> Image::PaintedWhenDrawn(int w, int h, std::function<void(Image&)> paint) {
  auto img = std::make_shared<Image>();
  img->width = w;
  img->height = h;
  img->paint_later_ = std::make_shared<const std::function<void(Image&)>>(std::move(paint));
  return img;
}

void Image::PaintPending() const {
  if (!paint_later_) return;
  auto paint = std::move(paint_later_);
  paint_later_ = nullptr;
  auto& self = const_cast<Image&>(*this);
  self.rgba.assign((size_t)width * height * 4, 0);
  (*paint)(self);
  self.MarkAllChanged();
}

bool SavePng(const Image& img, const std::string& path, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = "cannot open " + path + " for writing";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    if (error) *error = "cannot encode " + path;
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // PNG rows run top-down; ours bottom-up.
  for (int y = img.height - 1; y >= 0; --y) png_write_row(png, img.Pixel(0, y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  bool ok = std::fclose(f) == 0;
  if (!ok && error) *error = "cannot finish writing " + path;
  return ok;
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
