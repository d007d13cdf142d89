#include "support/rotation.h"

#include <algorithm>
#include <cmath>

#include "engine/time.h"

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;
}  // namespace

Rotation::ZTurn Rotation::Turn(float degrees) {
  float half = degrees * kDegToRad / 2;
  return {std::cos(half), std::sin(half)};
}

float Rotation::Blend(float t) const {
  t = std::clamp(t, 0.f, 1.f);
  float w = before.w + (after.w - before.w) * t;
  float z = before.z + (after.z - before.z) * t;
  // Normalising does not change the angle; a zero blend (Angle 180 at the
  // middle) reads as no turn.
  return 2 * std::atan2(z, w) * kRadToDeg;
}

void Rotation::FixedUpdate() {
  // Rebuilt every step, so a change of Angle shows at once.
  before = Turn(-Angle);
  after = Turn(Angle);
  float dt = (float)engine::GameTime().fixed_delta;
  if (Flag) {
    time += dt * Speed;
    node().local_rotation = Blend(time);
    if (time >= 1) Flag = false;
  } else {
    time -= dt * Speed;
    node().local_rotation = Blend(time);
    if (time <= 0) Flag = true;
  }
}
