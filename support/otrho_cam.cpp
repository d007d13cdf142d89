/*
 * Sets the main camera's size from the screen's aspect: 1080 x 1920 gives 5 / 0.5625, about 8.89;
 * without a camera it only logs.
 */
#include "support/otrho_cam.h"

#include "engine/log.h"
#include "engine/render2d.h"
#include "engine/ui.h"

float OtrhoCam::SizeFor(int width, int height) {
  float aspect = (float)width / (float)height;
  return aspect >= 1 ? 5.f : 5.f / aspect;
}

void OtrhoCam::Start() {
  engine::Camera* cam = engine::Camera::Main();
  if (!cam) {
    engine::Log("OtrhoCam: no camera to fit");
    return;
  }
  cam->size = SizeFor(engine::Screen().width, engine::Screen().height);
}
