#pragma once
// Small helpers for laying out the screens by code. Positions are in the
// 1080 x 1920 reference units, relative to an anchor of the parent.
#include <string>

#include "engine/image.h"
#include "engine/scene_tree.h"
#include "engine/ui.h"

namespace screens {

using engine::Color;
using engine::Vec2;

namespace colors {
inline constexpr Color kCard{0.2f, 0.15f, 0.19f, 1};
inline constexpr Color kCardEdge{0.96f, 0.72f, 0.32f, 1};
inline constexpr Color kDim{0.04f, 0.03f, 0.05f, 0.72f};
inline constexpr Color kTitle{1, 0.84f, 0.4f, 1};
inline constexpr Color kText{1, 0.96f, 0.9f, 1};
inline constexpr Color kSoftText{1, 0.93f, 0.84f, 0.75f};
inline constexpr Color kAdvert{0.22f, 0.68f, 0.4f, 1};
inline constexpr Color kOnward{0.95f, 0.55f, 0.2f, 1};
inline constexpr Color kDecline{0.42f, 0.38f, 0.42f, 1};
}  // namespace colors

engine::Node& Area(engine::Node& parent, const std::string& name, Vec2 pos, Vec2 size, Vec2 anchor = {0.5f, 0.5f});
engine::Node& Stretch(engine::Node& parent, const std::string& name);
// A picture that does not take presses (so it never hides a control).
engine::UiImage& Picture(engine::Node& n, const engine::Sprite& s, Color c = Color::White());
engine::UiImage& Picture(engine::Node& parent, const std::string& name, const engine::Sprite& s, Vec2 pos,
                         Vec2 size, Color c = Color::White());
engine::Text& Label(engine::Node& parent, const std::string& name, const std::string& text, float font_size,
                    Vec2 pos, Vec2 box, Color c = colors::kText);
// A rounded, tinted button with a centred label; `path` is its driver name.
// The label is returned through `label` when asked for.
engine::Button& MakeButton(engine::Node& parent, const std::string& name, const std::string& path,
                           const std::string& text, Vec2 pos, Vec2 size, Color c, engine::Text** label = nullptr);

// The root of a full-screen screen: takes every press that reaches it, so
// nothing under it can be pressed, and carries the driver's screen tag.
engine::Node& ScreenRoot(engine::Node& parent, const std::string& tag);
// A card centred on the screen, with the screen around it dimmed. With a
// window, that circle of the card is left open so the world shows through.
struct Window {
  Vec2 centre;  // from the card's centre
  float radius = 0;
};
engine::Node& Card(engine::Node& root, Vec2 size, const Window* window = nullptr);

}  // namespace screens
