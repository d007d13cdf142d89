#pragma once
// Swings a UI rect left and right at a steady speed, turning once its
// anchored x passes +X or -X (it may overshoot by one frame's move).
#include "engine/node.h"
#include "engine/ui.h"

class MoveAnimation : public engine::ComponentOf<MoveAnimation> {
 public:
  int X = 0;      // the bound, UI units either side of 0
  int Speed = 0;  // UI units per second
  engine::Ref<engine::UiRect> rect;

  void Start() override { Flag = false; }
  void Update() override;
  void RemapRefs(const engine::RefRemapper& remap) override { remap(rect); }
  bool MovingRight() const { return Flag; }

 private:
  bool Flag = false;  // true while moving right; the first move is left
};
