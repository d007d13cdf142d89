// MathSystem: canvas positions through the main camera and canvas.
#include "engine/render2d.h"
#include "engine/ui.h"
#include "support/math_system.h"

namespace {
// Refs read as null once their object is gone (or its tree), so a cache
// refills after a scene change instead of pointing at freed memory.
engine::Ref<engine::Camera> maincam;
engine::Ref<engine::Canvas> mainCanvas;
engine::Ref<engine::UiRect> mainCanvasRect;
}  // namespace

engine::Camera* MathSystem::MainCam() {
  if (!maincam) maincam = engine::Camera::Main();
  return maincam.get();
}

engine::Canvas* MathSystem::MainCanvas() {
  if (!mainCanvas) {
    engine::SceneTree* tree = engine::SceneTree::Current();
    mainCanvas = tree ? tree->FindComponent<engine::Canvas>() : nullptr;
  }
  return mainCanvas.get();
}

engine::UiRect* MathSystem::MainCanvasRect() {
  if (!mainCanvasRect) {
    engine::Canvas* canvas = MainCanvas();
    mainCanvasRect = canvas ? canvas->node().Get<engine::UiRect>() : nullptr;
  }
  return mainCanvasRect.get();
}

namespace {
engine::Vec2 Viewport(engine::Camera* cam, engine::Vec2 pos) {
  if (!cam) throw std::logic_error("GetCanvasPos: the scene has no camera");
  return cam->WorldToViewport({pos.x, pos.y, 0});
}
}  // namespace

engine::Vec2 MathSystem::GetCanvasPos(engine::Vec2 _pos) {
  engine::Vec2 v = Viewport(MainCam(), _pos);
  engine::UiRect* rect = MainCanvasRect();
  if (!rect) throw std::logic_error("GetCanvasPos: the scene has no canvas with a rectangle");
  engine::Rect r = rect->ScreenRect();
  return {v.x * r.w - r.w / 2, v.y * r.h - r.h};
}

engine::Vec2 MathSystem::GetCanvasPos(engine::Vec2 _pos, engine::Vec2 _Size) {
  engine::Vec2 v = Viewport(MainCam(), _pos);
  return {v.x * _Size.x - _Size.x / 2, v.y * _Size.y - _Size.y / 2};
}
