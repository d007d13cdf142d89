/*
 * Paints the cards, bars, dots, fail mark and gift picture in code. Cards and bars depend on their
 * arguments, so their sprites are kept in maps keyed by them; the others are painted once and held
 * in function statics. A card's image is given a paint callback that runs PaintCard, while the
 * rest are painted at the first request.
 */
#include "screens/screen_art.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "content/paint.h"
#include "screens/widgets.h"

namespace screens {
using namespace engine;
namespace {
// Large pictures are painted at half size and drawn stretched.
constexpr float kScale = 0.5f;

Sprite Wrap(ImagePtr img, std::string name) {
  Sprite s;
  s.image = std::move(img);
  s.name = std::move(name);
  return s;
}

// Clamping comes first because a value outside 0 to 1 would wrap round in a byte. Rounding is to
// the nearest step: 0.5 becomes 128.
void ToPixel(uint8_t* p, Color c) {
  p[0] = (uint8_t)std::lround(std::clamp(c.r, 0.f, 1.f) * 255);
  p[1] = (uint8_t)std::lround(std::clamp(c.g, 0.f, 1.f) * 255);
  p[2] = (uint8_t)std::lround(std::clamp(c.b, 0.f, 1.f) * 255);
  p[3] = (uint8_t)std::lround(std::clamp(c.a, 0.f, 1.f) * 255);
}
void Put(Image& img, int x, int y, Color c) { ToPixel(img.Pixel(x, y), c); }

Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Works in pixels at half the reference size, so the corner radius of 48 becomes 24 and the border
// of 8 becomes 4. Rows count upwards: row 0 takes the bottom face colour.
void PaintCard(Image& picture, Vec2 window_centre, float window_radius) {
  const int w = picture.width, h = picture.height;
  const Color edge{0.96f, 0.72f, 0.32f, 1}, face_top{0.27f, 0.2f, 0.25f, 1}, face_bottom{0.17f, 0.13f, 0.16f, 1};
  const float radius = 48 * kScale, border = 8 * kScale;
  const Vec2 centre{w / 2.f, h / 2.f}, half{w / 2.f, h / 2.f};
  const Vec2 wc = centre + window_centre * kScale;
  const float wr = window_radius * kScale, ring = 7 * kScale;
  const Color dim = colors::kDim;
  auto paint = [&](int x, int y) {
    Vec2 p{x + 0.5f, y + 0.5f};
    // Negative inside the card and positive outside; Coverage turns such a distance into 1 inside
    // and 0 outside, with a soft step at the edge.
    float sd = RoundRectDistance(p, centre, half, radius);
    // The corners outside the rounding carry the dim laid around the card.
    float card = content::Coverage(sd);
    // Shifting the distance by the border moves the step inwards, so the outer 4 pixels keep the
    // edge colour and the rest takes the face.
    Color c = Mix(edge, Mix(face_bottom, face_top, (float)y / h), content::Coverage(sd + border));
    // The ring lies just outside the window: for a radius of 190 it runs from 95 to 98.5 pixels
    // from the window's centre.
    if (wr > 0) c = Mix(c, edge, content::Coverage(std::abs((p - wc).Length() - wr - ring / 2) - ring / 2));
    // Lays the card over the dim. The colours are weighted by their alpha and then divided by the
    // total, because the picture stores colour not multiplied by alpha.
    float a = card + dim.a * (1 - card);
    Color out{(c.r * card + dim.r * dim.a * (1 - card)) / a, (c.g * card + dim.g * dim.a * (1 - card)) / a,
              (c.b * card + dim.b * dim.a * (1 - card)) / a, a};
    // Applied last, so the window cuts through both the card and its ring.
    if (wr > 0) out.a *= 1 - content::Coverage((p - wc).Length() - wr);
    Put(picture, x, y, out);
  };
  // Most of the card is its plain face: two pixels or more inside the border
  // and clear of the window, where every term above comes to the row's face
  // colour. Those runs are filled with it; the rest is painted as above.
  const float face_half = half.x - border - 2, window_reach = wr + ring + 2;
  for (int y = 0; y < h; ++y) {
    int face0 = w, face1 = w, hole0 = w, hole1 = w;  // [face0, face1) minus [hole0, hole1)
    // Only rows between the rounded corners have a plain run; the others are painted pixel by
    // pixel throughout.
    if (std::abs(y + 0.5f - centre.y) <= half.y - radius && face_half > 0) {
      face0 = std::max(0, (int)std::ceil(centre.x - face_half - 0.5f));
      face1 = std::min(w, (int)std::floor(centre.x + face_half - 0.5f) + 1);
    }
    if (const float dy = std::abs(y + 0.5f - wc.y); wr > 0 && dy < window_reach) {
      // Half the width of the circle at this row. With a reach of 100.5 and a row 60 from the
      // centre it is about 80.6.
      const float reach = std::sqrt(window_reach * window_reach - dy * dy);
      hole0 = (int)std::floor(wc.x - reach - 0.5f);
      hole1 = (int)std::ceil(wc.x + reach - 0.5f) + 1;
    }
    // Goes through the same outer Mix as in paint, with t at 1, so that float rounding ends in the
    // same bytes.
    const Color face = Mix(edge, Mix(face_bottom, face_top, (float)y / h), 1.f);
    uint8_t bytes[4];
    ToPixel(bytes, {face.r, face.g, face.b, 1});
    // Painted pixel by pixel up to each plain run, and the run filled.
    int x = 0;
    auto fill_to = [&](int end) {
      for (; x < end && x < face0; ++x) paint(x, y);
      if (x < end) content::FillPixels(picture.Pixel(x, y), end - x, bytes), x = end;
    };
    if (face0 < face1) {
      // On a row clear of the window hole0 is w, so this fills the whole run and the next two
      // steps do nothing. Otherwise the row is filled, painted across the window, and filled
      // again.
      fill_to(std::min(face1, std::max(face0, hole0)));
      for (; x < std::min(face1, hole1) && x >= hole0; ++x) paint(x, y);
      fill_to(face1);
    }
    for (; x < w; ++x) paint(x, y);
  }
}

// Painted when first drawn: a card is on a screen not yet shown, and
// headless play draws none. Kept on the screen only, painted again if read.
ImagePtr Card(Vec2 size, Vec2 window_centre, float window_radius) {
  const int w = std::max(8, (int)std::lround(size.x * kScale)), h = std::max(8, (int)std::lround(size.y * kScale));
  return Image::Repaintable(w, h, [=](Image& img) { PaintCard(img, window_centre, window_radius); });
}

ImagePtr PaintBar(Vec2 size) {
  const int w = std::max(8, (int)std::lround(size.x * kScale)), h = std::max(4, (int)std::lround(size.y * kScale));
  auto img = std::make_shared<Image>(w, h);
  // The radius is half the height, so the ends are half circles. White lets the bar take on the
  // colour it is drawn with.
  content::FillRoundRect(*img, {0, 0, (float)w, (float)h}, h / 2.f, Color::White());
  return img;
}

// `make` runs only when the key is new. The sprite is returned by copy, but the copies share one
// image.
template <class Key, class Make>
Sprite Cached(std::map<Key, Sprite>& cache, const Key& key, Make make) {
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, make()).first;
  return it->second;
}
}  // namespace

Sprite CardSprite(Vec2 size, Vec2 window_centre, float window_radius) {
  static std::map<std::tuple<float, float, float, float, float>, Sprite> cache;
  // All five numbers change the painting, so all belong in the key.
  return Cached(cache, std::tuple{size.x, size.y, window_centre.x, window_centre.y, window_radius},
                [&] { return Wrap(Card(size, window_centre, window_radius), "card"); });
}

Sprite BarSprite(Vec2 size) {
  static std::map<std::pair<float, float>, Sprite> cache;
  return Cached(cache, std::pair{size.x, size.y}, [&] { return Wrap(PaintBar(size), "bar"); });
}

Sprite DotSprite() {
  static const Sprite s = [] {
    auto img = std::make_shared<Image>(64, 64);
    // Radius 30 in a 64 pixel picture leaves a clear margin of 2, so the soft edge is not cut off.
    content::FillCircle(*img, {32, 32}, 30, Color::White());
    return Wrap(img, "dot");
  }();
  return s;
}

Sprite MarkSprite() {
  static const Sprite s = [] {
    auto img = std::make_shared<Image>(160, 160);
    content::FillCircle(*img, {80, 80}, 74, {0.12f, 0.08f, 0.1f, 0.9f});
    content::Ring(*img, {80, 80}, 66, 8, {0.9f, 0.2f, 0.2f, 1});
    content::Stroke(*img, {48, 48}, {112, 112}, 20, {0.95f, 0.25f, 0.22f, 1});
    content::Stroke(*img, {48, 112}, {112, 48}, 20, {0.95f, 0.25f, 0.22f, 1});
    return Wrap(img, "mark");
  }();
  return s;
}

Sprite GiftSprite() {
  static const Sprite s = [] {
    auto img = std::make_shared<Image>(96, 96);
    const Color box{0.9f, 0.3f, 0.35f, 1}, ribbon{1, 0.85f, 0.35f, 1};
    // Measured from the bottom: the box spans 6 to 62, the lid 56 to 74, and the bow's two loops
    // sit above it at 82.
    content::FillRoundRect(*img, {12, 6, 72, 56}, 6, box);
    content::FillRoundRect(*img, {6, 56, 84, 18}, 5, box);
    content::FillRoundRect(*img, {42, 6, 12, 68}, 2, ribbon);
    content::Ring(*img, {36, 82}, 9, 6, ribbon);
    content::Ring(*img, {60, 82}, 9, 6, ribbon);
    return Wrap(img, "gift");
  }();
  return s;
}

}  // namespace screens
