/*
 * Each frame moves the rect by delta times Speed, then flips Flag once x has passed the bound.
 */
#include "support/move_animation.h"

#include "engine/time.h"

void MoveAnimation::Update() {
  if (!rect) return;
  float step = (float)engine::GameTime().delta * (float)Speed;
  float& x = rect->anchored_position.x;
  if (Flag) {
    x += step;
    if (x > (float)X) Flag = false;
  } else {
    x -= step;
    if (x < (float)-X) Flag = true;
  }
}
