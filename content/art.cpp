#include "content/art.h"

#include <cmath>

#include "content/paint.h"

namespace content {
using engine::Rect;
using engine::Sprite;
namespace {
constexpr float kPi = 3.14159265358979f;

Sprite MakeSprite(ImagePtr img, float ppu, Vec2 pivot = {0.5f, 0.5f}, std::string name = "") {
  Sprite s;
  s.image = std::move(img);
  s.pixels_per_unit = ppu;
  s.pivot = pivot;
  s.name = std::move(name);
  return s;
}

ImagePtr NewImage(int w, int h) { return std::make_shared<Image>(w, h); }

// A needle: a shaft with an eye and a tip at the bottom-centre (the pivot).
Sprite Needle(Color shaft, Color accent) {
  auto img = NewImage(48, 300);
  Stroke(*img, {24, 10}, {24, 270}, 10, shaft);
  FillPolygon(*img, {{19, 14}, {29, 14}, {24, 0}}, shaft);
  Ring(*img, {24, 280}, 12, 5, shaft);
  Stroke(*img, {21, 40}, {21, 250}, 2.5f, {1, 1, 1, 0.35f});
  FillCircle(*img, {24, 180}, 7, accent);
  return MakeSprite(img, 120, {0.5f, 0.0f}, "needle");
}

Sprite Plate(Color rim, Color face, int pattern) {
  const int n = 640;
  auto img = NewImage(n, n);
  Vec2 c{n / 2.f, n / 2.f};
  FillCircle(*img, c, n / 2.f - 2, rim);
  FillCircle(*img, c, n / 2.f - 34, face);
  for (int i = 0; i < 12 && pattern > 0; ++i) {
    float a = 2 * kPi * i / 12;
    Vec2 p = c + Vec2{std::cos(a), std::sin(a)} * (n / 2.f - 18);
    if (pattern == 1) FillCircle(*img, p, 7, {1, 1, 1, 0.6f});
    else Stroke(*img, p, c + Vec2{std::cos(a), std::sin(a)} * (n / 2.f - 2), 5, {1, 1, 1, 0.5f});
  }
  Ring(*img, c, n / 2.f - 36, 4, {0, 0, 0, 0.12f});
  return MakeSprite(img, 123, {0.5f, 0.5f}, "plate");  // 5.2 world units across
}

Sprite TimerBack(Color fill, Color edge) {
  auto img = NewImage(400, 160);
  FillRoundRect(*img, {0, 0, 400, 160}, 40, edge);
  FillRoundRect(*img, {10, 10, 380, 140}, 32, fill);
  return MakeSprite(img, 100, {0.5f, 0.5f}, "timer");
}

// Seven-segment digits, white, so a tint colours them.
Sprite Digit(int d) {
  static const int seg[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
  auto img = NewImage(64, 110);
  Color w = Color::White();
  float t = 10;
  Vec2 a{12, 100}, b{52, 100}, c{52, 55}, e{12, 55}, f{12, 10}, g{52, 10};
  auto on = [&](int bit) { return seg[d] >> bit & 1; };
  if (on(0)) Stroke(*img, a, b, t, w);
  if (on(1)) Stroke(*img, b, c, t, w);
  if (on(2)) Stroke(*img, c, g, t, w);
  if (on(3)) Stroke(*img, f, g, t, w);
  if (on(4)) Stroke(*img, e, f, t, w);
  if (on(5)) Stroke(*img, a, e, t, w);
  if (on(6)) Stroke(*img, e, c, t, w);
  return MakeSprite(img, 100, {0.5f, 0.5f}, "digit " + std::to_string(d));
}

Sprite KeyIcon(Color c, float ppu = 100) {
  auto img = NewImage(96, 96);
  Ring(*img, {30, 60}, 16, 9, c);
  Stroke(*img, {42, 50}, {84, 18}, 10, c);
  Stroke(*img, {70, 29}, {80, 40}, 9, c);
  Stroke(*img, {60, 37}, {68, 46}, 9, c);
  return MakeSprite(img, ppu, {0.5f, 0.5f}, "key");
}

Sprite GemIcon(Color c, float ppu = 100) {
  auto img = NewImage(96, 96);
  FillPolygon(*img, {{48, 6}, {88, 60}, {72, 84}, {24, 84}, {8, 60}}, c);
  FillPolygon(*img, {{48, 6}, {62, 60}, {34, 60}}, {1, 1, 1, 0.35f});
  FillPolygon(*img, {{24, 84}, {34, 60}, {62, 60}, {72, 84}}, {1, 1, 1, 0.2f});
  return MakeSprite(img, ppu, {0.5f, 0.5f}, "gem");
}

Sprite StarIcon(Color c) {
  auto img = NewImage(160, 160);
  Polygon p;
  for (int i = 0; i < 10; ++i) {
    float a = kPi * i / 5 + kPi / 2;
    float r = i % 2 ? 32 : 76;
    p.push_back({80 + r * std::cos(a), 80 + r * std::sin(a)});
  }
  FillPolygon(*img, p, c);
  return MakeSprite(img, 100, {0.5f, 0.5f}, "star");
}

Sprite Box(bool open) {
  auto img = NewImage(200, 200);
  Color wood{0.62f, 0.38f, 0.18f, 1}, band{0.95f, 0.78f, 0.3f, 1};
  FillRoundRect(*img, {14, 10, 172, 110}, 12, wood);
  FillRoundRect(*img, {14, 70, 172, 16}, 4, band);
  if (open) {
    FillRoundRect(*img, {20, 120, 160, 60}, 10, {0.45f, 0.27f, 0.12f, 1});
    FillCircle(*img, {100, 118}, 28, {1, 0.92f, 0.5f, 0.9f});
  } else {
    FillRoundRect(*img, {10, 112, 180, 60}, 14, wood);
    FillRoundRect(*img, {88, 92, 24, 40}, 6, band);
  }
  return MakeSprite(img, 100, {0.5f, 0.5f}, open ? "box open" : "box");
}

// Jagged cracks from the centre out to the edge; alpha 1 on the cracks.
ImagePtr Crack() {
  const int n = 512;
  auto img = NewImage(n, n);
  uint32_t seed = 7;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return (float)(seed >> 8) / 16777216.f;
  };
  Vec2 c{n / 2.f, n / 2.f};
  for (int k = 0; k < 9; ++k) {
    float a = 2 * kPi * k / 9 + rnd() * 0.4f;
    Vec2 p = c;
    for (int step = 0; step < 12; ++step) {
      a += (rnd() - 0.5f) * 0.7f;
      Vec2 q = p + Vec2{std::cos(a), std::sin(a)} * (n / 22.f);
      Stroke(*img, p, q, 7, Color::White());
      if (step == 5) {  // a branch
        float b = a + (rnd() > 0.5f ? 0.8f : -0.8f);
        Stroke(*img, q, q + Vec2{std::cos(b), std::sin(b)} * (n / 8.f), 5, Color::White());
      }
      p = q;
    }
  }
  for (int r = 1; r <= 3; ++r) Ring(*img, c, n * 0.1f * r + 20, 5, Color::White());
  return img;
}

// A soft shadow with a bright ring round it: reads on light and dark candy.
Sprite NeedleTarget() {
  auto img = NewImage(112, 112);
  Vec2 c{56, 56};
  for (int i = 0; i < 8; ++i) FillCircle(*img, c, 40 - i * 3.f, {0.2f, 0.08f, 0.02f, 0.05f});
  Ring(*img, c, 46, 9, {0.25f, 0.1f, 0.02f, 0.55f});
  Ring(*img, c, 46, 5, {1, 0.97f, 0.9f, 0.95f});
  FillCircle(*img, c, 4, {1, 0.97f, 0.9f, 0.9f});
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
    a.plates.push_back(Plate(rim, faces[i], i % 3));
  }
  const Color timer_fill[6] = {{0.15f, 0.15f, 0.2f, 1}, {0.35f, 0.1f, 0.15f, 1}, {0.1f, 0.25f, 0.4f, 1},
                               {0.12f, 0.32f, 0.18f, 1}, {0.4f, 0.25f, 0.05f, 1}, {0.3f, 0.12f, 0.4f, 1}};
  for (int i = 0; i < 6; ++i)
    a.timers.push_back(TimerBack(timer_fill[i], {timer_fill[i].r + 0.3f, timer_fill[i].g + 0.3f, timer_fill[i].b + 0.3f, 1}));
  for (int d = 0; d < 10; ++d) a.digits.push_back(Digit(d));
  {
    auto img = NewImage(30, 110);
    FillCircle(*img, {15, 35}, 7, Color::White());
    FillCircle(*img, {15, 75}, 7, Color::White());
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
  {
    auto img = NewImage(40, 40);
    FillCircle(*img, {20, 20}, 18, {0.95f, 0.15f, 0.15f, 1});
    a.red_dot = MakeSprite(img, 100, {0.5f, 0.5f}, "red dot");
  }
  {
    auto img = NewImage(80, 100);
    Ring(*img, {40, 62}, 20, 9, {0.8f, 0.8f, 0.85f, 1});
    FillRoundRect(*img, {8, 6, 64, 56}, 10, {0.8f, 0.8f, 0.85f, 1});
    a.lock = MakeSprite(img, 100, {0.5f, 0.5f}, "lock");
  }
  a.needle_target = NeedleTarget();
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
  a.red_dot = flat(100, {0.5f, 0.5f}, "red dot");
  a.lock = flat(100, {0.5f, 0.5f}, "lock");
  a.needle_target = flat(150, {0.5f, 0.5f}, "needle target");
  AddBrushes(a);
  return a;
}

}  // namespace content
