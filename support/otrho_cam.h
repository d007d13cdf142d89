#pragma once
// Fits the main camera to the screen's shape once, when the scene starts:
// 10 world units across on a portrait screen, 10 high on a landscape one.
#include "engine/node.h"

class OtrhoCam : public engine::ComponentOf<OtrhoCam> {
 public:
  void Start() override;
  // The orthographic size for a screen of width x height pixels.
  static float SizeFor(int width, int height);
};
