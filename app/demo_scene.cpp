/*
 * Builds a demo with a draggable disc, a press counter and a half-second ticker. BuildDemoScene
 * creates the nodes, then gives the ball and both labels to DemoController, which holds the
 * counts. The button, drag and dump callbacks reach them through a captured Ref to that
 * controller.
 */
#include "app/demo_scene.h"

#include <nlohmann/json.hpp>

#include "engine/driver.h"
#include "engine/render2d.h"
#include "engine/scene_tree.h"
#include "engine/ui.h"
#include "engine/ui_build.h"
#include "support/otrho_cam.h"

using namespace engine;

namespace {
// Alpha is the depth inside the edge, clamped to one pixel: at size 128, a pixel centre 63.5 from
// the middle gets 0.5.
ImagePtr Disc(int size, Color c) {
  auto img = std::make_shared<Image>(size, size);
  float r = size / 2.f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float dx = x + 0.5f - r, dy = y + 0.5f - r;
      float a = std::clamp(r - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
      uint8_t* p = img->Pixel(x, y);
      p[0] = (uint8_t)(c.r * 255), p[1] = (uint8_t)(c.g * 255), p[2] = (uint8_t)(c.b * 255), p[3] = (uint8_t)(a * 255);
    }
  return img;
}

class DemoController : public ComponentOf<DemoController> {
 public:
  NodeRef ball;
  Ref<Text> label;
  Ref<Text> ticker;
  int presses = 0;
  int ticks = 0;
  void Start() override { StartSequence(Tick()); }
  void Count() {
    ++presses;
    label->text = "Presses: " + std::to_string(presses);
  }
  // Never finishes. Each pass waits before counting, so the label keeps its initial text for the
  // first half second.
  Sequence Tick() {
    for (;;) {
      co_await WaitSeconds{0.5};
      ++ticks;
      ticker->text = "Ticks: " + std::to_string(ticks);
    }
  }
};
}  // namespace

void BuildDemoScene(SceneTree& tree) {
  Node& cam = tree.CreateNode("Main Camera");
  cam.local_position = {0, 0, -10};
  cam.Add<Camera>().size = 5;
  cam.Add<OtrhoCam>();  // 10 units across a portrait screen, 10 high on a landscape one

  Node& ball = tree.CreateNode("Ball");
  Sprite s;
  s.image = Disc(128, {0.95f, 0.7f, 0.3f, 1});
  // The 128-pixel disc at 128 pixels per unit is one world unit across.
  s.pixels_per_unit = 128;
  ball.Add<SpriteRenderer>().sprite = s;

  Node& canvas = tree.CreateNode("Canvas");
  canvas.Add<Canvas>();
  canvas.Add<UiRect>();
  auto& pa = Stretch(canvas, "PlayArea").Add<PointerArea>();
  auto& b = MakeButton(canvas, "CountButton", "Demo/CountButton", "Presses: 0", {0, -200}, {500, 160},
                       {0.25f, 0.5f, 0.85f, 1}, {0.5f, 1});
  auto& label = ButtonLabel(b);
  auto& ticker = Label(canvas, "Ticker", "Ticks: 0", 60, {0, 150}, {600, 100}, Color::White(), {0.5f, 0});

  auto& ctl = tree.CreateNode("Demo").Add<DemoController>();
  ctl.ball = &ball;
  ctl.label = &label;
  ctl.ticker = &ticker;
  Ref<DemoController> ref = &ctl;
  b.AddListener([ref] { ref->Count(); });
  // One screen pixel of drag moves the ball one screen pixel.
  pa.on_drag = [ref](const PointerEvent& e) {
    Camera* c = Camera::Main();
    if (!c || !ref || !ref->ball) return;
    Node* n = ref->ball.get();
    // Dividing turns screen pixels into world units: at 100 pixels per unit, a 50-pixel drag moves
    // the ball 0.5.
    n->local_position = n->local_position + Vec3(e.delta / c->PixelsPerWorldUnit());
  };
  // Reports null when the controller or ball is gone. Coordinates keep three decimals, so 1.23456
  // reads 1.235.
  Driver::AddDumpField("Ball", [ref]() -> nlohmann::json {
    if (!ref || !ref->ball) return nullptr;
    Vec3 p = ref->ball->WorldPosition();
    return {{"x", std::round((double)p.x * 1000) / 1000}, {"y", std::round((double)p.y * 1000) / 1000}};
  });
  // Here -1 means no controller, which keeps it distinct from a count of 0.
  Driver::AddDumpField("Presses", [ref]() -> nlohmann::json { return ref ? ref->presses : -1; });
  Driver::AddDumpField("Ticks", [ref]() -> nlohmann::json { return ref ? ref->ticks : -1; });
}
