#include "screens/widgets.h"

#include "screens/screen_art.h"

namespace screens {
using namespace engine;

// Both nodes are the screen's own, and its sequences stop with it.
Sequence RevealOfferThenWayOn(double delay, NodeRef offer, NodeRef way_on) {
  if (delay > 0) co_await WaitSeconds{delay};
  offer->SetActive(true);
  co_await WaitSeconds{1.5};
  way_on->SetActive(true);
}

NodeRef NodeOf(const Ref<Button>& control) { return NodeRef(&control->node()); }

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
