/*
 * Builds UI nodes in code: one helper makes a child with a placed rect, another a child that fills
 * its parent, and the picture, label and button helpers add components to such nodes. Button faces
 * are painted in grey and cached by size; the colour is set on each button's UiImage, so one face
 * serves every colour.
 */
#include "engine/ui_build.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {
namespace {

// Turns a distance from an edge, negative inside, into a soft border one pixel wide: -0.5 gives 1,
// 0 gives 0.5 and 0.5 gives 0.
float Coverage(float signed_distance) { return std::clamp(0.5f - signed_distance, 0.f, 1.f); }

// Painted at half size and drawn stretched: a face is mostly flat colour.
// Painted when first drawn: most buttons sit on screens not yet shown, and
// headless play draws none.
ImagePtr PaintButton(Vec2 size) {
  constexpr float kScale = 0.5f;
  const int w = std::max(8, (int)std::lround(size.x * kScale)), h = std::max(8, (int)std::lround(size.y * kScale));
  // The sizes are captured by value because the painter may run long after this function has
  // returned.
  return Image::PaintedWhenDrawn(w, h, [w, h](Image& img) {
    // A 400 x 120 button is painted at 200 x 60, with radius min(27, 20) = 20 and a lip of 4.
    const float radius = std::min(h * 0.45f, 40 * kScale), lip = 8 * kScale;
    const Vec2 half{w / 2.f, h / 2.f};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Vec2 p{x + 0.5f, y + 0.5f};
        float body = Coverage(RoundRectDistance(p, half, half, radius));
        if (body <= 0) continue;
        // The face sits a lip above the bottom; below it the darker base shows.
        float face = Coverage(RoundRectDistance(p, {half.x, half.y + lip / 2}, {half.x, half.y - lip / 2}, radius));
        // The base is 0.62; where the face covers fully, the shade rises with y from about 0.96
        // towards 1.
        float shade = 0.62f + 0.38f * face * (0.9f + 0.1f * (float)y / h);
        uint8_t* px = img.Pixel(x, y);
        px[0] = px[1] = px[2] = (uint8_t)std::lround(std::clamp(shade, 0.f, 1.f) * 255);
        // Alpha comes from the whole body, not the face, so the lip stays opaque and only the
        // outer edge is soft.
        px[3] = (uint8_t)std::lround(body * 255);
      }
  });
}

}  // namespace

Node& Area(Node& parent, const std::string& name, Vec2 pos, Vec2 size, Vec2 anchor) {
  Node& n = parent.tree().CreateNode(name, &parent);
  n.Add<UiRect>().Place(anchor, pos, size);
  return n;
}

Node& Stretch(Node& parent, const std::string& name) {
  Node& n = parent.tree().CreateNode(name, &parent);
  n.Add<UiRect>().Fill();
  return n;
}

UiImage& Picture(Node& n, const Sprite& s, Color c) {
  auto& img = n.Add<UiImage>();
  img.sprite = s;
  img.color = c;
  // Pictures let presses through to what lies under them; MakeButton adds its UiImage directly and
  // keeps the blocking default.
  img.raycast_target = false;
  img.preserve_aspect = s.Valid();
  return img;
}

UiImage& Picture(Node& parent, const std::string& name, const Sprite& s, Vec2 pos, Vec2 size, Color c,
                 Vec2 anchor) {
  return Picture(Area(parent, name, pos, size, anchor), s, c);
}

Text& Label(Node& parent, const std::string& name, const std::string& text, float font_size, Vec2 pos, Vec2 box,
            Color c, Vec2 anchor) {
  auto& t = Area(parent, name, pos, box, anchor).Add<Text>();
  t.text = text;
  t.font_size = font_size;
  t.color = c;
  return t;
}

Button& MakeButton(Node& parent, const std::string& name, const std::string& path, const std::string& text,
                   Vec2 pos, Vec2 size, Color c, Vec2 anchor) {
  Node& n = Area(parent, name, pos, size, anchor);
  auto& img = n.Add<UiImage>();
  img.sprite = ButtonFace(size);
  img.color = c;
  auto& b = n.Add<Button>();
  b.path = path;
  auto& t = Stretch(n, "Label").Add<Text>();
  t.text = text;
  // A height of 100 gives 42; from about 143 up the size stays at 60.
  t.font_size = std::min(size.y * 0.42f, 60.f);
  return b;
}

// Needs a child named "Label" that carries a Text, as MakeButton builds it; the two names must
// change together.
Text& ButtonLabel(const Button& b) { return *b.node().FindChild("Label")->Get<Text>(); }

Sprite ButtonFace(Vec2 size) {
  // Keyed by exact size and not emptied here, so each new size adds an entry that stays.
  static std::map<std::pair<float, float>, Sprite> cache;
  auto key = std::pair{size.x, size.y};
  auto it = cache.find(key);
  if (it == cache.end()) {
    Sprite s;
    s.image = PaintButton(size);
    s.name = "button";
    it = cache.emplace(key, s).first;
  }
  return it->second;
}

}  // namespace engine
