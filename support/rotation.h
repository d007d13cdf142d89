#pragma once
// Rocks its object about the view axis between -Angle and +Angle, one swing
// every 1 / Speed seconds, stepped with the fixed step. It starts in the
// middle (angle 0) and swings toward -Angle first.
#include "engine/node.h"

class Rotation : public engine::ComponentOf<Rotation> {
 public:
  float Angle = 0;  // degrees either side of 0
  float Speed = 0;  // swings per second

  void Start() override {
    Flag = false;
    time = 0.5f;
  }
  void FixedUpdate() override;
  float Progress() const { return time; }

 private:
  // A turn about z as the two parts of its unit quaternion that can be non-zero.
  struct ZTurn {
    float w = 1, z = 0;
  };
  static ZTurn Turn(float degrees);
  // Normalised linear blend of the two turns, t clamped to [0, 1]; degrees.
  float Blend(float t) const;

  ZTurn before, after;  // the turns by -Angle and +Angle
  bool Flag = false;    // true while swinging toward +Angle
  float time = 0.5f;    // 0 at -Angle, 1 at +Angle; may pass either end by one step
};
