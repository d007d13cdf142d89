// Paints the browser version's icons with the game's own candy art: a
// caramel disc with a star pressed into it. Run at build time (node runs the
// WebAssembly build of it); writes PNGs into the folder given.
//   dalgona_icons OUT_DIR
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "content/art.h"
#include "content/paint.h"
#include "content/shapes.h"

namespace {

using engine::Color;
using engine::Image;

// The page's own background, so an icon's edge meets the launch screen.
constexpr Color kBackground{0x1c / 255.f, 0x14 / 255.f, 0x10 / 255.f, 1};
// World units of the game's candy, whose shapes the star is sized for.
constexpr float kCandyRadius = 2.4f;

void Over(Image& dst, const Image& src, int x0, int y0) {
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x) {
      const int dx = x0 + x, dy = y0 + y;
      if (dx < 0 || dy < 0 || dx >= dst.width || dy >= dst.height) continue;
      const uint8_t* s = src.Pixel(x, y);
      if (s[3] == 0) continue;
      content::BlendPixel(dst.Pixel(dx, dy), Color{s[0] / 255.f, s[1] / 255.f, s[2] / 255.f, s[3] / 255.f}, 1);
    }
}

// A `size` square icon; `fill` is how much of its width the candy takes
// (a maskable icon keeps it inside the middle circle any mask leaves).
Image PaintIcon(int size, float fill, bool background) {
  Image icon(size, size, background ? kBackground : Color{0, 0, 0, 0});
  const float radius = size * fill / 2;
  const int n = (int)std::ceil(radius * 2);
  const engine::ImagePtr disc = content::PaintCandyDisc(n, radius);
  const float ppu = radius / kCandyRadius;
  const content::Outline star =
      content::MakeShape(nlohmann::json{{"shape", "star"}, {"points", 5}, {"size", 1.6}, {"inner", 0.5}});
  content::Polygon px;
  for (engine::Vec2 v : star) px.push_back(engine::Vec2{n / 2.f, n / 2.f} + v * ppu);
  // The groove stays a visible line even on a small icon.
  const float half = std::max(0.09f * ppu, 1.2f);
  const content::LineField field = content::MeasureLine(px, n, half + 6);
  const engine::ImagePtr line = content::PaintPressedLine(field, *disc, half);
  const int at = (int)std::lround((size - n) / 2.f);
  Over(icon, *disc, at, at);
  Over(icon, *line, at, at);
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: dalgona_icons OUT_DIR\n";
    return 2;
  }
  const std::string out = argv[1];
  struct Want {
    const char* name;
    int size;
    float fill;
    bool background;
  };
  const Want wants[] = {
      {"icon-32.png", 32, 0.94f, false},   {"icon-180.png", 180, 0.8f, true},
      {"icon-192.png", 192, 0.94f, false}, {"icon-512.png", 512, 0.94f, false},
      {"icon-maskable-512.png", 512, 0.7f, true},
  };
  for (const Want& w : wants) {
    std::string error;
    if (!engine::SavePng(PaintIcon(w.size, w.fill, w.background), out + "/" + w.name, &error)) {
      std::cerr << "dalgona_icons: " << error << "\n";
      return 1;
    }
  }
  return 0;
}
