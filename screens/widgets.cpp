#include "screens/widgets.h"

#include <algorithm>

#include "screens/screen_art.h"

namespace screens {
using namespace engine;

Node& Area(Node& parent, const std::string& name, Vec2 pos, Vec2 size, Vec2 anchor) {
  return AddUiNode(parent, name, anchor, pos, size);
}

Node& Stretch(Node& parent, const std::string& name) { return AddStretchedUiNode(parent, name); }

UiImage& Picture(Node& n, const Sprite& s, Color c) {
  auto& img = n.Add<UiImage>();
  img.sprite = s;
  img.color = c;
  img.raycast_target = false;
  img.preserve_aspect = s.Valid();
  return img;
}

UiImage& Picture(Node& parent, const std::string& name, const Sprite& s, Vec2 pos, Vec2 size, Color c) {
  return Picture(Area(parent, name, pos, size), s, c);
}

Text& Label(Node& parent, const std::string& name, const std::string& text, float font_size, Vec2 pos, Vec2 box,
            Color c) {
  auto& t = Area(parent, name, pos, box).Add<Text>();
  t.text = text;
  t.font_size = font_size;
  t.color = c;
  return t;
}

engine::Button& MakeButton(Node& parent, const std::string& name, const std::string& path, const std::string& text,
                           Vec2 pos, Vec2 size, Color c, Text** label) {
  Node& n = Area(parent, name, pos, size);
  auto& img = n.Add<UiImage>();
  img.sprite = ButtonSprite(size);
  img.color = c;
  auto& b = n.Add<engine::Button>();
  b.path = path;
  auto& t = Stretch(n, "Label").Add<Text>();
  t.text = text;
  t.font_size = std::min(size.y * 0.42f, 60.f);
  if (label) *label = &t;
  return b;
}

Node& ScreenRoot(Node& parent, const std::string& tag) {
  Node& root = Stretch(parent, tag);
  root.Add<ScreenTag>().name = tag;
  // Invisible (alpha 0 is not drawn) but still a press target.
  root.Add<UiImage>().color = {0, 0, 0, 0};
  return root;
}

Node& Card(Node& root, Vec2 size, const Window* window) {
  // The dim goes around the card, not under it, so an open window in the
  // card shows the world undimmed.
  const float w = (float)kScreenWidth, h = (float)kScreenHeight;
  const float x0 = (w - size.x) / 2, y0 = (h - size.y) / 2;
  auto dim = [&](const char* name, float x, float y, float dw, float dh) {
    Node& d = Area(root, name, {x + dw / 2, y + dh / 2}, {dw, dh}, {0, 0});
    auto& img = d.Add<UiImage>();
    img.color = colors::kDim;
    img.raycast_target = false;
  };
  dim("DimTop", 0, y0 + size.y, w, h - y0 - size.y);
  dim("DimBottom", 0, 0, w, y0);
  dim("DimLeft", 0, y0, x0, size.y);
  dim("DimRight", x0 + size.x, y0, w - x0 - size.x, size.y);
  Node& card = Area(root, "Card", {0, 0}, size);
  auto& img = card.Add<UiImage>();
  img.sprite = window ? CardSprite(size, window->centre, window->radius) : CardSprite(size, {}, 0);
  img.raycast_target = false;
  return card;
}

}  // namespace screens
