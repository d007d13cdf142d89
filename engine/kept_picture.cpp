#include "engine/kept_picture.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// EM_ASM blocks name their arguments $0, $1, ...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

#include "engine/aside.h"
#endif

namespace engine {

#ifdef __EMSCRIPTEN__
namespace {
// The page read what it kept for this build before the game started
// (Module.dalgonaPictures: name -> {w, h, bytes}); each is taken once.
ImagePtr TakeKept(const std::string& name, int w, int h) {
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
  // Whole numbers of exactly the size painted, and bytes to match: anything
  // else (a damaged or foreign entry) would draw wrong or write past the
  // picture's pixels.
  const int ok = EM_ASM_INT({
    const name = UTF8ToString($0);
    const p = Module.dalgonaPictures && Module.dalgonaPictures.get(name);
    if (!p) return 0;
    if (p.w === $1 && p.h === $2 && p.bytes instanceof Uint8Array && p.bytes.length === $1 * $2 * 4) return 1;
    Module.dalgonaPictures.delete(name);
    return 0;
  }, name.c_str(), w, h);
  if (!ok) return nullptr;
  auto img = std::make_shared<Image>(w, h);
  EM_ASM({
    const name = UTF8ToString($0);
    HEAPU8.set(Module.dalgonaPictures.get(name).bytes, $1);
    Module.dalgonaPictures.delete(name);
    window.dalgona.picturesUsed++;
  }, name.c_str(), img->rgba.data());
  return img;
}

// Hands the pixels to the page to keep, in the frame after the one that
// painted them (a picture painted when first drawn is painted by then).
void Keep(const std::string& name, ImagePtr img) {
  AfterFirstFrame([name, img] {
    img->PaintPending();
    if (img->width <= 0 || img->height <= 0 || img->rgba.size() != (size_t)img->width * img->height * 4) return;
    EM_ASM({
      if (Module.dalgonaKeepPicture)
        Module.dalgonaKeepPicture(UTF8ToString($0), $1, $2, HEAPU8.slice($3, $3 + $1 * $2 * 4));
    }, name.c_str(), img->width, img->height, img->rgba.data());
  });
}
}  // namespace

ImagePtr KeptPicture(const std::string& name, int width, int height, const std::function<ImagePtr()>& paint) {
  if (ImagePtr kept = TakeKept(name, width, height)) return kept;
  ImagePtr img = paint();
  if (img && img->width == width && img->height == height) Keep(name, img);
  return img;
}
#else
ImagePtr KeptPicture(const std::string&, int, int, const std::function<ImagePtr()>& paint) { return paint(); }
#endif

}  // namespace engine
