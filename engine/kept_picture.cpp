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
ImagePtr TakeKept(const std::string& name) {
  const int w = EM_ASM_INT({
    const p = Module.dalgonaPictures && Module.dalgonaPictures.get(UTF8ToString($0));
    return p && p.w > 0 && p.h > 0 && p.bytes && p.bytes.length === p.w * p.h * 4 ? p.w : 0;
  }, name.c_str());
  const int h = w > 0 ? EM_ASM_INT({ return Module.dalgonaPictures.get(UTF8ToString($0)).h; }, name.c_str()) : 0;
  // Anything larger than the game paints is not one of its pictures.
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
  auto img = std::make_shared<Image>(w, h);
  EM_ASM({
    const name = UTF8ToString($0);
    HEAPU8.set(Module.dalgonaPictures.get(name).bytes, $1);
    Module.dalgonaPictures.delete(name);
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

ImagePtr KeptPicture(const std::string& name, const std::function<ImagePtr()>& paint) {
  if (ImagePtr kept = TakeKept(name)) return kept;
  ImagePtr img = paint();
  if (img) Keep(name, img);
  return img;
}
#else
ImagePtr KeptPicture(const std::string&, const std::function<ImagePtr()>& paint) { return paint(); }
#endif

}  // namespace engine
