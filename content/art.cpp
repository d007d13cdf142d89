#include "content/art.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <numbers>
#include <thread>

#include "content/paint.h"
#include "engine/aside.h"

namespace content {
using engine::Rect;
using engine::Sprite;
namespace {
constexpr float kPi = std::numbers::pi_v<float>;

Sprite MakeSprite(ImagePtr img, float ppu, Vec2 pivot = {0.5f, 0.5f}, std::string name = "") {
  Sprite s;
  s.image = std::move(img);
  s.pixels_per_unit = ppu;
  s.pivot = pivot;
  s.name = std::move(name);
  return s;
}

ImagePtr NewImage(int w, int h) { return std::make_shared<Image>(w, h); }

// Painted when first drawn: most pictures are not in the first frame (other
// skins, the chest room, the stars), and headless play draws none. Once on
// the screen their pixels go, painted again if ever read: twelve plates
// alone are 20 MB. The brushes that cut are painted at once and kept.
template <class Paint>
ImagePtr Later(int w, int h, Paint paint) {
  return Image::Repaintable(w, h, std::move(paint));
}

// A needle: a shaft with an eye and a tip at the bottom-centre (the pivot).
// A needle, tip at the bottom, eye at the top, with a rim that contrasts
// with its shaft (light round a dark needle, dark round a light one), so
// every skin reads on a dark shop cell and on the candy. Drawn large: the
// shop shows it at 0.6 of its pixel size.
Sprite Needle(Color shaft, Color accent) {
  const int w = 96, h = 400;
  auto img = Later(w, h, [=](Image& out) {
    const float lum = 0.3f * shaft.r + 0.59f * shaft.g + 0.11f * shaft.b;
    const Color rim = lum < 0.45f ? Color{0.9f, 0.9f, 0.94f, 0.95f} : Color{0.1f, 0.07f, 0.06f, 0.6f};
    const float x = w / 2.f, eye_y = h - 28, bead_y = h * 0.62f;
    // The rim first, a little larger than each part.
    Stroke(out, {x, 22}, {x, eye_y - 18}, 20 + 6, rim);
    FillPolygon(out, {{x - 13, 30}, {x + 13, 30}, {x, 0}}, rim);
    Ring(out, {x, eye_y}, 21, 10 + 6, rim);
    FillCircle(out, {x, bead_y}, 14 + 3, rim);
    Stroke(out, {x, 22}, {x, eye_y - 18}, 20, shaft);
    FillPolygon(out, {{x - 10, 28}, {x + 10, 28}, {x, 4}}, shaft);
    Ring(out, {x, eye_y}, 21, 10, shaft);
    Stroke(out, {x - 4.5f, 60}, {x - 4.5f, eye_y - 32}, 5, {1, 1, 1, 0.4f});
    FillCircle(out, {x, bead_y}, 14, accent);
  });
  return MakeSprite(img, h / 2.5f, {0.5f, 0.0f}, "needle");
}

// A plate `n` pixels across, drawn for 640 and scaled: the play screen's
// (640, under the candy) and the shop's (kPlateIconPixels, in a cell).
// Painted when first shown: a session shows a plate or two of the twelve.
Sprite Plate(Color rim, Color face, int pattern, int n) {
  auto img = Later(n, n, [=](Image& out) {
    const float k = n / 640.f;
    Vec2 c{n / 2.f, n / 2.f};
    FillCircle(out, c, n / 2.f - 2 * k, rim);
    FillCircle(out, c, n / 2.f - 34 * k, face);
    for (int i = 0; i < 12 && pattern > 0; ++i) {
      float a = 2 * kPi * i / 12;
      Vec2 p = c + Vec2{std::cos(a), std::sin(a)} * (n / 2.f - 18 * k);
      if (pattern == 1) FillCircle(out, p, 7 * k, {1, 1, 1, 0.6f});
      else Stroke(out, p, c + Vec2{std::cos(a), std::sin(a)} * (n / 2.f - 2 * k), 5 * k, {1, 1, 1, 0.5f});
    }
    Ring(out, c, n / 2.f - 36 * k, 4 * k, {0, 0, 0, 0.12f});
  });
  return MakeSprite(img, 123 * n / 640.f, {0.5f, 0.5f}, "plate");  // 5.2 world units across
}

Sprite TimerBack(Color fill, Color edge) {
  auto img = Later(400, 160, [=](Image& out) {
    FillRoundRect(out, {0, 0, 400, 160}, 40, edge);
    FillRoundRect(out, {10, 10, 380, 140}, 32, fill);
  });
  return MakeSprite(img, 100, {0.5f, 0.5f}, "timer");
}

// Seven-segment digits, white, so a tint colours them.
Sprite Digit(int d) {
  static const int seg[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
  auto img = Later(64, 110, [=](Image& out) {
    Color w = Color::White();
    float t = 10;
    Vec2 a{12, 100}, b{52, 100}, c{52, 55}, e{12, 55}, f{12, 10}, g{52, 10};
    auto on = [&](int bit) { return seg[d] >> bit & 1; };
    if (on(0)) Stroke(out, a, b, t, w);
    if (on(1)) Stroke(out, b, c, t, w);
    if (on(2)) Stroke(out, c, g, t, w);
    if (on(3)) Stroke(out, f, g, t, w);
    if (on(4)) Stroke(out, e, f, t, w);
    if (on(5)) Stroke(out, a, e, t, w);
    if (on(6)) Stroke(out, e, c, t, w);
  });
  return MakeSprite(img, 100, {0.5f, 0.5f}, "digit " + std::to_string(d));
}

Sprite KeyIcon(Color c, float ppu = 100) {
  auto img = Later(96, 96, [=](Image& out) {
    Ring(out, {30, 60}, 16, 9, c);
    Stroke(out, {42, 50}, {84, 18}, 10, c);
    Stroke(out, {70, 29}, {80, 40}, 9, c);
    Stroke(out, {60, 37}, {68, 46}, 9, c);
  });
  return MakeSprite(img, ppu, {0.5f, 0.5f}, "key");
}

Sprite GemIcon(Color c, float ppu = 100) {
  auto img = Later(96, 96, [=](Image& out) {
    FillPolygon(out, {{48, 6}, {88, 60}, {72, 84}, {24, 84}, {8, 60}}, c);
    FillPolygon(out, {{48, 6}, {62, 60}, {34, 60}}, {1, 1, 1, 0.35f});
    FillPolygon(out, {{24, 84}, {34, 60}, {62, 60}, {72, 84}}, {1, 1, 1, 0.2f});
  });
  return MakeSprite(img, ppu, {0.5f, 0.5f}, "gem");
}

Sprite StarIcon(Color c) {
  auto img = Later(160, 160, [=](Image& out) {
    Polygon p;
    for (int i = 0; i < 10; ++i) {
      float a = kPi * i / 5 + kPi / 2;
      float r = i % 2 ? 32 : 76;
      p.push_back({80 + r * std::cos(a), 80 + r * std::sin(a)});
    }
    FillPolygon(out, p, c);
  });
  return MakeSprite(img, 100, {0.5f, 0.5f}, "star");
}

// The lid of a closed box, alone, in the same place on the same canvas.
Sprite BoxLid() {
  auto img = Later(200, 200, [=](Image& out) {
    Color wood{0.62f, 0.38f, 0.18f, 1}, band{0.95f, 0.78f, 0.3f, 1};
    FillRoundRect(out, {10, 112, 180, 60}, 14, wood);
    FillRoundRect(out, {88, 112, 24, 20}, 6, band);
  });
  return MakeSprite(img, 100, {0.5f, 0.5f}, "box lid");
}

Sprite Box(bool open) {
  auto img = Later(200, 200, [=](Image& out) {
    Color wood{0.62f, 0.38f, 0.18f, 1}, band{0.95f, 0.78f, 0.3f, 1};
    FillRoundRect(out, {14, 10, 172, 110}, 12, wood);
    FillRoundRect(out, {14, 70, 172, 16}, 4, band);
    if (open) {
      FillRoundRect(out, {20, 120, 160, 60}, 10, {0.45f, 0.27f, 0.12f, 1});
      FillCircle(out, {100, 118}, 28, {1, 0.92f, 0.5f, 0.9f});
    } else {
      FillRoundRect(out, {10, 112, 180, 60}, 14, wood);
      FillRoundRect(out, {88, 92, 24, 40}, 6, band);
    }
  });
  return MakeSprite(img, 100, {0.5f, 0.5f}, open ? "box open" : "box");
}

// A honeycomb candy breaking: a crushed spot near the middle and irregular
// fractures branching out from it, wide near the middle and hairline at
// their tips, their edges crumbly. Alpha 1 on the cracks.
ImagePtr Crack() {
  const int n = 512;
  auto img = NewImage(n, n);
  uint32_t seed = 7;
  auto rnd = [&] {  // 0..1
    seed = seed * 1664525u + 1013904223u;
    return (float)(seed >> 8) / 16777216.f;
  };
  const Color on = Color::White();
  const Vec2 c{n / 2.f + 6, n / 2.f - 4};  // the blow lands a little off the middle
  const float edge = n * 0.49f;
  // The crushed spot: overlapping crumbs of uneven size.
  for (int k = 0; k < 26; ++k) {
    const float a = 2 * kPi * rnd(), r = 14 * std::sqrt(rnd());
    FillCircle(*img, c + Vec2{std::cos(a), std::sin(a)} * r, 3 + 6 * rnd(), on);
  }
  struct Fracture {
    Vec2 at;
    float angle, width, reach;  // reach: how far it runs, pixels
    int depth;
  };
  std::vector<Fracture> todo;
  const int mains = 7;
  float a0 = rnd() * 2 * kPi;
  for (int k = 0; k < mains; ++k) {
    a0 += 2 * kPi / mains * (0.6f + 0.8f * rnd());
    todo.push_back({c, a0, 8 + 5 * rnd(), edge * (0.7f + 0.4f * rnd()), 0});
  }
  while (!todo.empty()) {
    Fracture f = todo.back();
    todo.pop_back();
    Vec2 p = f.at;
    float a = f.angle, run = 0;
    while (run < f.reach) {
      // Brittle candy breaks in nearly straight runs with sudden kinks.
      const float step = 7 + 6 * rnd();
      a += (rnd() - 0.5f) * 0.25f + (rnd() < 0.12f ? (rnd() - 0.5f) * 1.1f : 0);
      const Vec2 q = p + Vec2{std::cos(a), std::sin(a)} * step;
      run += step;
      // Narrows towards the tip, to a hairline.
      const float left = 1 - run / f.reach;
      const float w = 1.2f + (f.width - 1.2f) * left * left;
      Stroke(*img, p, q, w, on);
      // Crumbly edges: flakes knocked off beside the wider parts.
      if (w > 4 && rnd() < 0.3f) {
        const float side = rnd() < 0.5f ? -1.f : 1.f, off = w * (0.4f + 0.5f * rnd());
        const Vec2 nrm{-std::sin(a) * side, std::cos(a) * side};
        FillCircle(*img, q + nrm * off, 0.8f + w * 0.3f * rnd(), on);
      }
      if (f.depth < 2 && w > 2 && rnd() < 0.06f) {
        const float turn = (0.4f + 0.5f * rnd()) * (rnd() < 0.5f ? -1 : 1);
        todo.push_back({q, a + turn, w * 0.7f, (f.reach - run) * (0.35f + 0.4f * rnd()), f.depth + 1});
      }
      p = q;
      if (std::hypot(p.x - n / 2.f, p.y - n / 2.f) > edge) break;
    }
  }
  return img;
}

// A crumb of honeycomb: an uneven lump, lighter on top, darker at its
// edge, with a bubble hole or two. White and greys, tinted when drawn.
Sprite Crumb() {
  const int n = 32;
  auto img = Later(n, n, [=](Image& out) {
    uint32_t seed = 5;
    auto rnd = [&] {
      seed = seed * 1664525u + 1013904223u;
      return (float)(seed >> 8) / 16777216.f;
    };
    Polygon lump;
    for (int i = 0; i < 7; ++i) {
      const float a = 2 * kPi * (i + 0.3f * rnd()) / 7, r = 10 + 5 * rnd();
      lump.push_back({n / 2.f + r * std::cos(a), n / 2.f + r * std::sin(a)});
    }
    FillPolygon(out, lump, {0.62f, 0.55f, 0.5f, 1});
    Polygon top;
    for (const Vec2& p : lump) top.push_back(Vec2{n / 2.f, n / 2.f + 2} + (p - Vec2{n / 2.f, n / 2.f}) * 0.72f);
    FillPolygon(out, top, Color::White());
    FillCircle(out, {n / 2.f - 4, n / 2.f + 3}, 2.2f, {0.5f, 0.42f, 0.38f, 1});
    FillCircle(out, {n / 2.f + 4, n / 2.f - 3}, 1.5f, {0.55f, 0.47f, 0.42f, 1});
  });
  return MakeSprite(img, n, {0.5f, 0.5f}, "crumb");
}

// A soft shadow with a bright ring round it: reads on light and dark candy.
Sprite NeedleTarget() {
  auto img = Later(112, 112, [=](Image& out) {
    Vec2 c{56, 56};
    for (int i = 0; i < 8; ++i) FillCircle(out, c, 40 - i * 3.f, {0.2f, 0.08f, 0.02f, 0.05f});
    Ring(out, c, 46, 9, {0.25f, 0.1f, 0.02f, 0.55f});
    Ring(out, c, 46, 5, {1, 0.97f, 0.9f, 0.95f});
    FillCircle(out, c, 4, {1, 0.97f, 0.9f, 0.9f});
  });
  return MakeSprite(img, 150, {0.5f, 0.5f}, "needle target");
}

ImagePtr DiscBrush() {
  auto img = NewImage(32, 32);
  FillCircle(*img, {16, 16}, 15.5f, Color::White());
  return img;
}

// What decides play rather than looks: the brushes that cut.
void AddBrushes(Art& a) {
  a.needle_brush = DiscBrush();
  a.crack = Crack();
}

Art MakeArt() {
  Art a;
  a.needles = {Needle({0.78f, 0.8f, 0.84f, 1}, {0.9f, 0.3f, 0.3f, 1}), Needle({0.95f, 0.8f, 0.3f, 1}, {1, 1, 1, 1}),
               Needle({0.4f, 0.7f, 0.95f, 1}, {0.2f, 0.3f, 0.7f, 1}), Needle({0.9f, 0.45f, 0.7f, 1}, {1, 0.9f, 0.95f, 1}),
               Needle({0.35f, 0.8f, 0.45f, 1}, {0.1f, 0.4f, 0.15f, 1}), Needle({0.25f, 0.25f, 0.3f, 1}, {0.9f, 0.8f, 0.2f, 1}),
               Needle({0.95f, 0.55f, 0.2f, 1}, {0.5f, 0.2f, 0.05f, 1}), Needle({0.7f, 0.5f, 0.95f, 1}, {1, 1, 0.6f, 1})};
  const Color faces[12] = {{0.95f, 0.95f, 0.93f, 1}, {0.85f, 0.92f, 1, 1},    {1, 0.88f, 0.9f, 1},
                           {0.88f, 1, 0.9f, 1},      {1, 0.96f, 0.8f, 1},     {0.9f, 0.88f, 1, 1},
                           {0.8f, 0.8f, 0.82f, 1},   {0.3f, 0.35f, 0.45f, 1}, {0.95f, 0.75f, 0.6f, 1},
                           {0.2f, 0.5f, 0.55f, 1},   {0.55f, 0.2f, 0.3f, 1},  {0.15f, 0.15f, 0.2f, 1}};
  for (int i = 0; i < 12; ++i) {
    Color rim{faces[i].r * 0.8f, faces[i].g * 0.8f, faces[i].b * 0.8f, 1};
    if (i >= 9) rim = {0.95f, 0.8f, 0.3f, 1};  // advert plates have a gold rim
    a.plates.push_back(Plate(rim, faces[i], i % 3, 640));
    a.plate_icons.push_back(Plate(rim, faces[i], i % 3, kPlateIconPixels));
  }
  const Color timer_fill[6] = {{0.15f, 0.15f, 0.2f, 1}, {0.35f, 0.1f, 0.15f, 1}, {0.1f, 0.25f, 0.4f, 1},
                               {0.12f, 0.32f, 0.18f, 1}, {0.4f, 0.25f, 0.05f, 1}, {0.3f, 0.12f, 0.4f, 1}};
  for (int i = 0; i < 6; ++i)
    a.timers.push_back(TimerBack(timer_fill[i], {timer_fill[i].r + 0.3f, timer_fill[i].g + 0.3f, timer_fill[i].b + 0.3f, 1}));
  for (int d = 0; d < 10; ++d) a.digits.push_back(Digit(d));
  {
    auto img = Later(30, 110, [](Image& out) {
      FillCircle(out, {15, 35}, 7, Color::White());
      FillCircle(out, {15, 75}, 7, Color::White());
    });
    a.colon = MakeSprite(img, 100, {0.5f, 0.5f}, "colon");
  }
  a.key_on = KeyIcon({1, 0.82f, 0.25f, 1});
  a.key_off = KeyIcon({0.4f, 0.38f, 0.36f, 1});
  a.key_item = KeyIcon({1, 0.85f, 0.2f, 1}, 220);
  a.gem_item = GemIcon({0.3f, 0.7f, 1, 1}, 250);
  a.gem_icon = GemIcon({0.3f, 0.7f, 1, 1});
  a.star_on = StarIcon({1, 0.82f, 0.2f, 1});
  a.star_off = StarIcon({0.35f, 0.33f, 0.32f, 1});
  a.box_closed = Box(false);
  a.box_open = Box(true);
  a.box_lid = BoxLid();
  {
    auto img = Later(40, 40, [](Image& out) { FillCircle(out, {20, 20}, 18, {0.95f, 0.15f, 0.15f, 1}); });
    a.red_dot = MakeSprite(img, 100, {0.5f, 0.5f}, "red dot");
  }
  {
    auto img = Later(80, 100, [](Image& out) {
      Ring(out, {40, 62}, 20, 9, {0.8f, 0.8f, 0.85f, 1});
      FillRoundRect(out, {8, 6, 64, 56}, 10, {0.8f, 0.8f, 0.85f, 1});
    });
    a.lock = MakeSprite(img, 100, {0.5f, 0.5f}, "lock");
  }
  a.needle_target = NeedleTarget();
  a.crumb = Crumb();
  AddBrushes(a);
  return a;
}
}  // namespace

const Art& GameArt() {
  static const Art art = MakeArt();
  return art;
}

Art FlatArt() {
  Art a;
  uint8_t shade = 0;
  // A distinct picture per sprite, so a test can tell which one is shown.
  auto flat = [&](float ppu, Vec2 pivot, std::string name) {
    ++shade;
    return MakeSprite(std::make_shared<Image>(4, 4, Color{shade / 255.f, 0.5f, 0.5f, 1}), ppu, pivot, std::move(name));
  };
  for (int i = 0; i < 8; ++i) a.needles.push_back(flat(120, {0.5f, 0}, "needle"));
  for (int i = 0; i < 12; ++i) a.plates.push_back(flat(123, {0.5f, 0.5f}, "plate"));
  // Smaller than the plates, as the game's are.
  for (int i = 0; i < 12; ++i) {
    Sprite icon = flat(123, {0.5f, 0.5f}, "plate");
    icon.image = std::make_shared<Image>(2, 2, Color{icon.image->rgba[0] / 255.f, 0.5f, 0.5f, 1});
    a.plate_icons.push_back(std::move(icon));
  }
  for (int i = 0; i < 6; ++i) a.timers.push_back(flat(100, {0.5f, 0.5f}, "timer"));
  for (int d = 0; d < 10; ++d) a.digits.push_back(flat(100, {0.5f, 0.5f}, "digit " + std::to_string(d)));
  a.colon = flat(100, {0.5f, 0.5f}, "colon");
  a.key_on = flat(100, {0.5f, 0.5f}, "key");
  a.key_off = flat(100, {0.5f, 0.5f}, "key");
  a.key_item = flat(220, {0.5f, 0.5f}, "key");
  a.gem_item = flat(250, {0.5f, 0.5f}, "gem");
  a.gem_icon = flat(100, {0.5f, 0.5f}, "gem");
  a.star_on = flat(100, {0.5f, 0.5f}, "star");
  a.star_off = flat(100, {0.5f, 0.5f}, "star");
  a.box_closed = flat(100, {0.5f, 0.5f}, "box");
  a.box_open = flat(100, {0.5f, 0.5f}, "box open");
  a.box_lid = flat(100, {0.5f, 0.5f}, "box lid");
  a.red_dot = flat(100, {0.5f, 0.5f}, "red dot");
  a.lock = flat(100, {0.5f, 0.5f}, "lock");
  a.needle_target = flat(150, {0.5f, 0.5f}, "needle target");
  a.crumb = flat(4, {0.5f, 0.5f}, "crumb");
  AddBrushes(a);
  return a;
}

}  // namespace content

namespace content {
namespace {
// Smooth value noise in 0..1: the hash noise on a grid of `cell` pixels,
// blended between grid points.
float Smooth(float x, float y, float cell, uint32_t seed) {
  float gx = x / cell, gy = y / cell;
  int x0 = (int)std::floor(gx), y0 = (int)std::floor(gy);
  float fx = gx - x0, fy = gy - y0;
  fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
  float a = Noise(x0, y0, seed), b = Noise(x0 + 1, y0, seed), c = Noise(x0, y0 + 1, seed), d = Noise(x0 + 1, y0 + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

struct Bubble {
  float x, y, r;
};

// Air bubbles, bucketed by grid cell so each pixel looks at a few only.
struct BubbleField {
  static constexpr int kCell = 16;
  int cells = 0;
  std::vector<Bubble> bubbles;
  std::vector<std::vector<uint32_t>> grid;

  BubbleField(int size, float radius, uint32_t seed) {
    cells = size / kCell + 1;
    grid.resize((size_t)cells * cells);
    auto rnd = [&] {
      seed = seed * 1664525u + 1013904223u;
      return (float)(seed >> 8) / 16777216.f;
    };
    const Vec2 c{size / 2.f, size / 2.f};
    const int count = (int)(radius * radius * 0.045f);
    for (int i = 0; i < count; ++i) {
      float a = rnd() * 2 * 3.14159265f, d = std::sqrt(rnd()) * (radius - 6);
      float k = rnd();
      // Mostly pinholes, some pores, a few big pockets.
      float r = k < 0.65f ? 1.1f + rnd() * 1.4f : k < 0.95f ? 2.5f + rnd() * 2.2f : 4.7f + rnd() * 2.8f;
      Add({c.x + std::cos(a) * d, c.y + std::sin(a) * d, r});
    }
  }
  void Add(Bubble b) {
    uint32_t id = (uint32_t)bubbles.size();
    bubbles.push_back(b);
    int x0 = std::max(0, (int)((b.x - b.r) / kCell)), x1 = std::min(cells - 1, (int)((b.x + b.r) / kCell));
    int y0 = std::max(0, (int)((b.y - b.r) / kCell)), y1 = std::min(cells - 1, (int)((b.y + b.r) / kCell));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) grid[(size_t)y * cells + x].push_back(id);
  }
  // Brightness factor of the bubble at p (1: no bubble).
  float Shade(float px, float py) const {
    int cx = std::clamp((int)(px / kCell), 0, cells - 1), cy = std::clamp((int)(py / kCell), 0, cells - 1);
    float best = 2, shade = 1;
    for (uint32_t id : grid[(size_t)cy * cells + cx]) {
      const Bubble& b = bubbles[id];
      float dx = px - b.x, dy = py - b.y;
      float t = std::sqrt(dx * dx + dy * dy) / b.r;
      if (t >= 1 || t >= best) continue;
      best = t;
      // A hollow: dark at the bottom, a lit rim, a glint on the upper left.
      float hollow = 1 - 0.17f * (1 - t * t);
      float rim = t > 0.62f ? 0.2f * std::sin((t - 0.62f) / 0.38f * 3.14159265f) : 0;
      float gx = dx / b.r + 0.35f, gy = dy / b.r - 0.4f;
      float glint = 0.16f * std::exp(-(gx * gx + gy * gy) * 18);
      // The edge blends into the candy around it.
      float edge = std::clamp((1 - t) * b.r, 0.f, 1.f);
      shade = 1 + (hollow + rim + glint - 1) * edge;
    }
    return shade;
  }
};

Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

void Put(uint8_t* p, Color c, float alpha) {
  p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b), p[3] = ToByte(alpha);
}
Color Get(const uint8_t* p) { return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1}; }

// Paints rows [0, rows) as a few bands side by side: `paint(y0, y1)` must
// write only its own rows. The same pixels as one pass.
template <class PaintRows>
void PaintInBands(int rows, const PaintRows& paint) {
  const int bands = (int)std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::future<void>> others;
  const int step = (rows + bands - 1) / bands;
  for (int y0 = step; y0 < rows; y0 += step)
    others.push_back(engine::StartAside([&paint, y0, y1 = std::min(rows, y0 + step)] { paint(y0, y1); }));
  paint(0, std::min(rows, step));
  for (auto& o : others) o.get();
}
}  // namespace

LineField MeasureLine(const std::vector<Vec2>& px, int n, float reach) {
  LineField f;
  f.size = n;
  // Squared distances while the segments are visited, one root per pixel at
  // the end: the root keeps order, so the nearest comes out the same.
  constexpr float kFar = 1e18f;
  f.dist.assign((size_t)n * n, kFar);
  f.inside.assign((size_t)n * n, 0);
  for (size_t i = 0; i < px.size(); ++i) {
    Vec2 a = px[i], b = px[(i + 1) % px.size()];
    int x0 = std::max(0, (int)std::floor(std::min(a.x, b.x) - reach));
    int x1 = std::min(n, (int)std::ceil(std::max(a.x, b.x) + reach) + 1);
    int y0 = std::max(0, (int)std::floor(std::min(a.y, b.y) - reach));
    int y1 = std::min(n, (int)std::ceil(std::max(a.y, b.y) + reach) + 1);
    for (int y = y0; y < y1; ++y) {
      float* row = &f.dist[(size_t)y * n];
      for (int x = x0; x < x1; ++x) row[x] = std::min(row[x], SegmentDistanceSquared({x + 0.5f, y + 0.5f}, a, b));
    }
  }
  for (float& d : f.dist) d = d < kFar ? std::sqrt(d) : 1e9f;
  std::vector<float> xs;
  for (int y = 0; y < n; ++y) {  // scanline crossings for the inside test
    xs.clear();
    float py = y + 0.5f;
    for (size_t i = 0, j = px.size() - 1; i < px.size(); j = i++)
      if ((px[i].y > py) != (px[j].y > py)) xs.push_back(px[i].x + (py - px[i].y) * (px[j].x - px[i].x) / (px[j].y - px[i].y));
    std::sort(xs.begin(), xs.end());
    size_t k = 0;
    bool in = false;
    for (int x = 0; x < n; ++x) {
      while (k < xs.size() && xs[k] < x + 0.5f) in = !in, ++k;
      f.inside[(size_t)y * n + x] = in;
    }
  }
  return f;
}

ImagePtr PaintCandyDisc(int n, float radius) {
  auto img = std::make_shared<Image>(n, n);
  const Vec2 c{n / 2.f, n / 2.f};
  const BubbleField bubbles(n, radius, 20231);
  const Color centre{0.97f, 0.74f, 0.38f, 1}, middle{0.92f, 0.62f, 0.27f, 1}, edge{0.8f, 0.47f, 0.16f, 1};
  const Color rim_dark{0.58f, 0.3f, 0.09f, 1};
  PaintInBands(n, [&](int y_from, int y_to) {
    for (int y = y_from; y < y_to; ++y) {
      uint8_t* p = img->Pixel(0, y);
      for (int x = 0; x < n; ++x, p += 4) {
        Vec2 q{x + 0.5f, y + 0.5f};
        Vec2 v = q - c;
        float d = v.Length();
        // The edge wanders by a few pixels, as a poured candy's does.
        float a = std::atan2(v.y, v.x);
        float wander = 2.5f * std::sin(a * 5 + 1.3f) * 0.4f + 2.2f * (Smooth(a * 40 + 100, 7, 9, 5) - 0.5f) * 2;
        float r_edge = radius - 4 + wander;
        float cover = Coverage(d - r_edge);
        if (cover <= 0) continue;
        // Warm radial gradient, lit a little from the upper left.
        float t = std::clamp((q - Vec2{c.x - radius * 0.12f, c.y + radius * 0.12f}).Length() / radius, 0.f, 1.f);
        Color col = t < 0.55f ? Lerp(centre, middle, t / 0.55f) : Lerp(middle, edge, (t - 0.55f) / 0.45f);
        // Mottled caramel, fine grain.
        float mottle = 0.93f + 0.12f * Smooth(q.x, q.y, 38, 17) + 0.04f * (Noise(x, y, 29) - 0.5f);
        float s = mottle * bubbles.Shade(q.x, q.y);
        col = {col.r * s, col.g * s, col.b * s, 1};
        // Darker, slightly caramelised rim with a lighter lip just inside it.
        float in_rim = r_edge - d;
        if (in_rim < 18) col = Lerp(col, rim_dark, std::pow(1 - in_rim / 18, 1.6f) * 0.75f);
        if (in_rim > 18 && in_rim < 26) col = Lerp(col, Color{1, 0.86f, 0.58f, 1}, 0.12f * std::sin((in_rim - 18) / 8 * 3.14159265f));
        // Glossy highlight: a soft oval on the upper left and a thin sheen on the rim.
        Vec2 h = v - Vec2{-radius * 0.34f, radius * 0.38f};
        float hx = h.x * 0.8f + h.y * 0.6f, hy = -h.x * 0.6f + h.y * 0.8f;
        float gloss = 0.26f * std::exp(-(hx * hx) / (radius * radius * 0.09f) - (hy * hy) / (radius * radius * 0.02f));
        float sheen_angle = std::cos(a - 2.3f);
        if (in_rim > 4 && in_rim < 14 && sheen_angle > 0.6f) gloss += 0.18f * (sheen_angle - 0.6f) / 0.4f * std::sin((in_rim - 4) / 10 * 3.14159265f);
        col = Lerp(col, Color{1, 0.97f, 0.88f, 1}, std::min(gloss, 0.6f));
        Put(p, col, cover);
      }
    }
  });
  return img;
}

ImagePtr PaintInnerPiece(const LineField& f, const Image& disc, float margin) {
  const int n = f.size;
  auto img = std::make_shared<Image>(n, n);
  for (int y = 0; y < n; ++y) {
    uint8_t* p = img->Pixel(0, y);
    for (int x = 0; x < n; ++x, p += 4) {
      // Clear pixels keep the candy's colour too: a filtered edge then blends
      // caramel into caramel, not into black (a dark seam in the window).
      const float cover = f.inside[(size_t)y * n + x] ? std::max(0.f, Coverage(margin - f.At(x, y))) : 0.f;
      const uint8_t* under = disc.Pixel(std::min(x, disc.width - 1), std::min(y, disc.height - 1));
      Put(p, Get(under), cover);
    }
  }
  return img;
}

ImagePtr PaintPressedLine(const LineField& f, const Image& disc, float hw) {
  const int n = f.size;
  auto img = std::make_shared<Image>(n, n);
  const float lip = 3.5f;
  for (int y = 1; y + 1 < n; ++y) {
    uint8_t* p = img->Pixel(1, y);
    for (int x = 1; x + 1 < n; ++x, p += 4) {
      float d = f.At(x, y);
      if (d > hw + lip) continue;
      // Which way is out of the groove: the distance's slope.
      float gx = f.At(x + 1, y) - f.At(x - 1, y), gy = f.At(x, y + 1) - f.At(x, y - 1);
      float gl = std::sqrt(gx * gx + gy * gy);
      float ny = gl > 1e-4f && gl < 10 ? gy / gl : 0;  // +1: the upper wall
      const uint8_t* under = disc.Pixel(std::min(x, disc.width - 1), std::min(y, disc.height - 1));
      Color base = Get(under);
      float cover = Coverage(d - hw);
      if (cover > 0) {
        float u = std::clamp(d / hw, 0.f, 1.f);  // 0 in the middle, 1 at the edge
        // The stamped candy, darker and denser, its lower wall catching the light.
        Color col{base.r * 0.64f, base.g * 0.55f, base.b * 0.45f, 1};
        float light = u * u * (-ny);
        if (light > 0) col = Lerp(col, Color{1, 0.88f, 0.62f, 1}, std::min(0.75f, light * 0.85f));
        else col = Lerp(col, Color{0.3f, 0.14f, 0.04f, 1}, std::min(0.6f, -light * 0.6f));
        Put(p, col, cover);
      } else {
        // Outside: a soft shadow over the upper edge, a light lip below it.
        float fade = 1 - (d - hw) / lip;
        if (ny < 0) Put(p, Color{1, 0.9f, 0.68f, 1}, 0.45f * fade * -ny);
        else Put(p, Color{0.35f, 0.17f, 0.05f, 1}, 0.4f * fade * ny);
      }
    }
  }
  return img;
}

namespace {
// Broken honeycomb: dark, with sugar crumbs catching the light and bubbles
// broken open.
Color Crumbly(int x, int y) {
  const Color deep{0.36f, 0.17f, 0.05f, 1}, crumb{0.78f, 0.5f, 0.2f, 1}, pit{0.2f, 0.09f, 0.02f, 1};
  float grain = Smooth(x, y, 2.2f, 43);
  Color col = Lerp(deep, Color{0.5f, 0.27f, 0.09f, 1}, Smooth(x, y, 7, 47));
  if (grain > 0.72f) col = Lerp(col, crumb, (grain - 0.72f) / 0.28f);
  if (grain < 0.22f) col = Lerp(col, pit, (0.22f - grain) / 0.22f);
  return col;
}
}  // namespace

ImagePtr PaintBrokenInterior(const LineField& f, float hw) {
  const int n = f.size;
  auto img = std::make_shared<Image>(n, n);
  for (int y = 0; y < n; ++y) {
    uint8_t* p = img->Pixel(0, y);
    for (int x = 0; x < n; ++x, p += 4) {
      float d = f.At(x, y);
      // The broken edge is ragged: it reaches farther in some places.
      float reach = hw * (1.45f + 0.55f * Smooth(x, y, 5, 41));
      float cover = Coverage(d - reach);
      if (cover <= 0) continue;
      // Lighter towards the ragged edge, where the crust is thin.
      Color col = Lerp(Crumbly(x, y), Color{0.72f, 0.45f, 0.18f, 1}, std::clamp(d / reach, 0.f, 1.f) * 0.35f);
      Put(p, col, cover);
    }
  }
  return img;
}

ImagePtr PaintCrackedInside(int n, float radius) {
  // Seen only once the candy cracks: painted aside from the start, and
  // waited for only when drawn before it is done.
  auto painted = std::make_shared<std::future<std::vector<uint8_t>>>(engine::StartAside([n, radius] {
    Image img(n, n);
    const Vec2 c{n / 2.f, n / 2.f};
    PaintInBands(n, [&](int y_from, int y_to) {
      for (int y = y_from; y < y_to; ++y) {
        uint8_t* p = img.Pixel(0, y);
        for (int x = 0; x < n; ++x, p += 4) {
          float cover = Coverage((Vec2{x + 0.5f, y + 0.5f} - c).Length() - (radius - 6));
          if (cover > 0) Put(p, Crumbly(x, y), cover);
        }
      }
    });
    return std::move(img.rgba);
  }));
  return Image::PaintedWhenDrawn(n, n, [painted](Image& out) { out.rgba = painted->get(); });
}

}  // namespace content
