#pragma once
// Pointer input. Screen points are in pixels of the game's screen
// (1080 x 1920 portrait), origin at the bottom-left, y up.
#include "engine/math.h"

namespace engine {

inline constexpr int kScreenWidth = 1080;
inline constexpr int kScreenHeight = 1920;

enum class PointerKind { Down, Up, Move };

struct PointerEvent {
  PointerKind kind = PointerKind::Down;
  Vec2 position;  // screen pixels
  Vec2 delta;     // movement since the previous event of this pointer
};

}  // namespace engine
