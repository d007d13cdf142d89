#pragma once
// The screens' palette and the parts every screen shares, built with the
// engine's UI builders (engine/ui_build.h).
#include <string>

#include "engine/image.h"
#include "engine/sequence.h"
#include "engine/scene_tree.h"
#include "engine/ui.h"
#include "engine/ui_build.h"

namespace screens {

using engine::Color;
using engine::Vec2;

namespace colors {
inline constexpr Color kCard{0.2f, 0.15f, 0.19f, 1};
inline constexpr Color kCardEdge{0.96f, 0.72f, 0.32f, 1};
inline constexpr Color kDim{0.04f, 0.03f, 0.05f, 0.8f};
inline constexpr Color kTitle{1, 0.84f, 0.4f, 1};
inline constexpr Color kText{1, 0.96f, 0.9f, 1};
inline constexpr Color kSoftText{1, 0.93f, 0.84f, 0.75f};
inline constexpr Color kAdvert{0.22f, 0.68f, 0.4f, 1};
inline constexpr Color kOnward{0.95f, 0.55f, 0.2f, 1};
inline constexpr Color kDecline{0.42f, 0.38f, 0.42f, 1};
}  // namespace colors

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

// How a result or reward screen finishes opening: after `delay` seconds its
// offer (the advert button) shows, and 1.5 s later the way on, so the offer
// is seen before it can be passed by.
engine::Sequence RevealOfferThenWayOn(double delay, engine::NodeRef offer, engine::NodeRef way_on);
// Runs `f(target)` on each press of `b`. A button may sit outside its
// target's node (the play screen's openers), so a press that finds the
// target gone does nothing rather than reach freed memory.
template <class T, class F>
void OnPress(engine::Button& b, T& target, F f) {
  b.AddListener([self = engine::Ref<T>(&target), f] {
    if (T* t = self.get()) f(*t);
  });
}

// The node of a control.
engine::NodeRef NodeOf(const engine::Ref<engine::Button>& control);

}  // namespace screens
