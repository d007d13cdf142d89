/*
 * Builds UI nodes in code, so a text or a button takes one call. Label and Button place a node
 * with Rect and then add components to it; Button also uses Image for its panel and Stretch for
 * its caption.
 */
#include "app/ui_build.h"

namespace build {
using namespace engine;

Node& Rect(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
  return AddUiNode(parent, name, anchor, pos, size);
}

Node& Stretch(Node& parent, const std::string& name) { return AddStretchedUiNode(parent, name); }

UiImage& Image(Node& n, Color c, const Sprite& s) {
  auto& img = n.Add<UiImage>();
  img.color = c;
  img.sprite = s;
  return img;
}

Text& Label(Node& parent, const std::string& name, const std::string& text, float size, Vec2 anchor, Vec2 pos,
            Vec2 box, Color c) {
  Node& n = Rect(parent, name, anchor, pos, box);
  auto& t = n.Add<Text>();
  t.text = text;
  t.font_size = size;
  t.color = c;
  return t;
}

engine::Button& Button(Node& parent, const std::string& name, const std::string& path, const std::string& label,
                       Vec2 anchor, Vec2 pos, Vec2 size, Color c) {
  Node& n = Rect(parent, name, anchor, pos, size);
  Image(n, c);
  auto& b = n.Add<engine::Button>();
  b.path = path;
  // An empty label adds no child node at all.
  if (!label.empty()) {
    Node& l = Stretch(n, "Label");
    auto& t = l.Add<Text>();
    t.text = label;
    // The caption takes 45% of the height, up to 64: a height of 100 gives 45, while 200 would
    // give 90 and gets 64.
    t.font_size = std::min(size.y * 0.45f, 64.f);
  }
  return b;
}

}  // namespace build
