#pragma once
// The one way to lay out UI nodes by code. Positions and sizes are in the
// 1080 x 1920 reference units, `pos` is the node's centre from `anchor` of
// its parent (anchor in parent units: {0, 0} bottom-left, {1, 1} top-right).
//
//   Node& card = Area(root, "Card", {0, 0}, {800, 900});
//   Label(card, "Title", "FREE GEMS", 80, {0, 340}, {740, 100});
//   MakeButton(card, "OutObj", "BonusPopup/OutObj", "NO THANKS", {0, -350}, {400, 100}, grey);
#include <string>

#include "engine/image.h"
#include "engine/scene_tree.h"
#include "engine/ui.h"

namespace engine {

inline constexpr Vec2 kCentre{0.5f, 0.5f};

Node& Area(Node& parent, const std::string& name, Vec2 pos, Vec2 size, Vec2 anchor = kCentre);
// Stretched over the whole parent.
Node& Stretch(Node& parent, const std::string& name);
// A picture that does not take presses (so it never hides a control); a
// sprite keeps its aspect inside the box.
UiImage& Picture(Node& n, const Sprite& s, Color c = Color::White());
UiImage& Picture(Node& parent, const std::string& name, const Sprite& s, Vec2 pos, Vec2 size,
                 Color c = Color::White(), Vec2 anchor = kCentre);
Text& Label(Node& parent, const std::string& name, const std::string& text, float font_size, Vec2 pos, Vec2 box,
            Color c = Color::White(), Vec2 anchor = kCentre);
// A rounded, tinted button with a centred label (its child "Label"); `path`
// is its driver name.
Button& MakeButton(Node& parent, const std::string& name, const std::string& path, const std::string& text,
                   Vec2 pos, Vec2 size, Color c, Vec2 anchor = kCentre);
Text& ButtonLabel(const Button& b);
// White, rounded, with a darker lower lip; tinted by the button's colour.
// Same size, same picture.
Sprite ButtonFace(Vec2 size);

}  // namespace engine
