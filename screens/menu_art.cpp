/*
 * Builds the menu pictures from shapes placed in each picture's own pixels. Every public function
 * keeps its sprites in a static, so the first call sets them up and later calls hand back copies
 * of the same sprite. The painting itself is left to a stored function, in which later shapes
 * cover earlier ones, so the order of the fills matters.
 */
#include "screens/menu_art.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "content/paint.h"

namespace screens {
using namespace engine;
namespace {
constexpr float kPi = std::numbers::pi_v<float>;

// Painted when first drawn: the menus are not in the first frame, and
// headless play draws none. Kept on the screen only, painted again if read.
Sprite Painted(int w, int h, const char* name, std::function<void(Image&)> paint) {
  Sprite s;
  // The function outlives this call and may run more than once, so it must own what it captures
  // and paint the same each time.
  s.image = Image::Repaintable(w, h, std::move(paint));
  s.name = name;
  return s;
}

const Color kInk{1, 0.96f, 0.9f, 1};
const Color kCross{0.95f, 0.3f, 0.28f, 1};

// Placed by fractions of the size: at 128 pixels the line runs from about 15 to 113 both ways. The
// wider dark stroke goes first and shows as a rim on both sides of the red one.
void CrossOut(Image& img) {
  const float w = (float)img.width, h = (float)img.height;
  content::Stroke(img, {w * 0.12f, h * 0.12f}, {w * 0.88f, h * 0.88f}, w * 0.09f, {0.12f, 0.08f, 0.1f, 1});
  content::Stroke(img, {w * 0.12f, h * 0.12f}, {w * 0.88f, h * 0.88f}, w * 0.055f, kCross);
}
}  // namespace

Sprite CellSprite() {
  static const Sprite s = Painted(135, 175, "cell", [](Image& img) {
    content::FillRoundRect(img, {0, 0, 135, 175}, 18, {0.48f, 0.36f, 0.3f, 1});
    // The inset fill leaves the first one showing as a thin border; its corner radius is 3 smaller
    // to follow the outer curve.
    content::FillRoundRect(img, {3, 4, 129, 168}, 15, {0.33f, 0.25f, 0.24f, 1});
  });
  return s;
}

Sprite InUseFrameSprite() {
  static const Sprite s = Painted(135, 175, "in use", [](Image& img) {
    // Rounded-rectangle distance, kept only near the edge: a frame.
    const Vec2 centre{67.5f, 87.5f}, half{67.5f - 2, 87.5f - 2};
    const float radius = 16, width = 5;
    content::PaintSdf(img, {0, 0, 135, 175}, {1, 0.82f, 0.3f, 1}, [&](Vec2 p) {
      // Turns the distance to the edge, negative inside, into a band 5 wide just within it: 0 and
      // -5 both give 0, -2.5 gives -2.5 (the middle of the band), and -10 gives 5, which is
      // outside.
      return std::abs(RoundRectDistance(p, centre, half, radius) + width / 2) - width / 2;
    });
  });
  return s;
}

Sprite PanelSprite() {
  static const Sprite s = Painted(140, 280, "panel", [](Image& img) {
    content::FillRoundRect(img, {0, 0, 140, 280}, 22, {0.96f, 0.72f, 0.32f, 1});
    content::FillRoundRect(img, {4, 4, 132, 272}, 19, {0.22f, 0.17f, 0.21f, 0.97f});
  });
  return s;
}

Sprite PageDotOn() {
  static const Sprite s = Painted(48, 48, "page on", [](Image& img) {
    content::FillCircle(img, {24, 24}, 22, {1, 0.84f, 0.4f, 1});
  });
  return s;
}

Sprite PageDotOff() {
  static const Sprite s = Painted(48, 48, "page off", [](Image& img) {
    // The canvas is the same size as the other dot's, with radius 16 against 22, so one can
    // replace the other in place.
    content::FillCircle(img, {24, 24}, 16, {0.55f, 0.5f, 0.52f, 1});
  });
  return s;
}

Sprite SoundIcon(bool on) {
  // Off must stay first: the return picks entry 0 for off and 1 for on.
  static const Sprite shown[2] = {
      Painted(128, 128, "sound off", [](Image& img) {
        content::FillPolygon(img, {{20, 48}, {44, 48}, {72, 22}, {72, 106}, {44, 80}, {20, 80}}, kInk);
        CrossOut(img);
      }),
      Painted(128, 128, "sound on", [](Image& img) {
        // The same speaker as above moved 6 pixels left, which makes room for the waves.
        content::FillPolygon(img, {{14, 48}, {38, 48}, {66, 22}, {66, 106}, {38, 80}, {14, 80}}, kInk);
        for (float r : {22.f, 40.f}) {
          content::Polygon arc;
          for (int i = -5; i <= 5; ++i) {
            // Eleven points from about -64 to 64 degrees, so each wave opens to the right of the
            // speaker.
            float a = i * kPi / 14;
            arc.push_back({70 + r * std::cos(a), 64 + r * std::sin(a)});
          }
          content::StrokePolyline(img, arc, false, 8, kInk);
        }
      })};
  return shown[on ? 1 : 0];
}

Sprite VibrationIcon(bool on) {
  auto phone = [](Image& img) {
    content::FillRoundRect(img, {40, 14, 48, 100}, 10, kInk);
    content::FillRoundRect(img, {47, 26, 34, 72}, 4, {0.2f, 0.15f, 0.19f, 1});
    content::FillCircle(img, {64, 20}, 3.5f, {0.2f, 0.15f, 0.19f, 1});
  };
  // These sprites are static and paint later, so they hold their own copy of the phone lambda.
  static const Sprite shown[2] = {
      Painted(128, 128, "vibration off", [phone](Image& img) {
        phone(img);
        CrossOut(img);
      }),
      Painted(128, 128, "vibration on", [phone](Image& img) {
        phone(img);
        for (float side : {-1.f, 1.f})
          for (float d : {14.f, 26.f}) {
            // The body reaches 24 from the centre, so d is the gap beyond its edge: the right-hand
            // lines start at x 102 and 114, the left-hand ones at 26 and 14.
            float x = 64 + side * (24 + d);
            content::StrokePolyline(img, {{x, 44}, {x + side * 6, 54}, {x, 64}, {x + side * 6, 74}, {x, 84}}, false, 5,
                                    kInk);
          }
      })};
  return shown[on ? 1 : 0];
}

Sprite GearIcon() {
  static const Sprite s = Painted(128, 128, "gear", [](Image& img) {
    content::Polygon teeth;
    for (int i = 0; i < 32; ++i) {
      float a = 2 * kPi * i / 32;
      // Whole-number division pairs the points, two out at 58 and two in at 44, which makes eight
      // flat-topped teeth from 32 points.
      float r = (i / 2) % 2 ? 44 : 58;
      teeth.push_back({64 + r * std::cos(a), 64 + r * std::sin(a)});
    }
    content::FillPolygon(img, teeth, kInk);
    // The hole is cut by clearing alpha, so whatever lies behind the icon shows through it. The
    // added 0.5 measures from pixel centres.
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x)
        if (std::hypot(x + 0.5f - 64, y + 0.5f - 64) < 19) img.Pixel(x, y)[3] = 0;
  });
  return s;
}

Sprite ShopIcon() {
  static const Sprite s = Painted(128, 128, "shop", [](Image& img) {
    content::FillRoundRect(img, {18, 10, 92, 80}, 12, kInk);
    // The ring shares the body's colour and the body ends at y 90, so only the ring's lower part
    // stands out.
    content::Ring(img, {64, 92}, 24, 8, kInk);
    content::FillPolygon(img, {{64, 30}, {80, 50}, {72, 62}, {56, 62}, {48, 50}}, {0.3f, 0.7f, 1, 1});
  });
  return s;
}

Sprite StagesIcon() {
  static const Sprite s = Painted(128, 128, "stages", [](Image& img) {
    // Squares of 28 at steps of 36 leave gaps of 8; the last ends at 114, matching the margin of
    // 14 at the start.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) content::FillRoundRect(img, {14.f + c * 36, 14.f + r * 36, 28, 28}, 6, kInk);
  });
  return s;
}

}  // namespace screens
