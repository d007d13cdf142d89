/*
 * Paints a hand picture in code and sets two widgets in motion. FingerSprite colours each pixel
 * from the signed distances to two shapes, and AddDecorations hangs the result under BeforeGame
 * with a MoveAnimation. The new-item needle gets a Rotation only if the popup is already in the
 * tree, so the screens must be built first.
 */
#include "app/decorations.h"

#include <algorithm>
#include <cmath>

#include "app/game_scene.h"
#include "engine/ui_build.h"
#include "game/game_system.h"
#include "screens/new_item_popup.h"
#include "support/move_animation.h"
#include "support/rotation.h"

using namespace engine;

namespace {

// Signed distance to the segment a-b thickened by r, negative inside. The clamp rounds both ends;
// a and b must differ, or this divides by zero.
float CapsuleDistance(Vec2 p, Vec2 a, Vec2 b, float r) {
  Vec2 ab = b - a, ap = p - a;
  float t = std::clamp((ap.x * ab.x + ap.y * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.f, 1.f);
  return (ap - ab * t).Length() - r;
}

// The extent in half already includes the corner radius, so {32, 30} spans 64 by 60 pixels
// whatever r is.
float RoundBoxDistance(Vec2 p, Vec2 centre, Vec2 half, float r) {
  Vec2 q{std::fabs(p.x - centre.x) - half.x + r, std::fabs(p.y - centre.y) - half.y + r};
  Vec2 out{std::max(q.x, 0.f), std::max(q.y, 0.f)};
  return out.Length() + std::min(std::max(q.x, q.y), 0.f) - r;
}

// A hand pointing up: one raised finger over a closed fist, cream with a
// brown rim.
Sprite FingerSprite() {
  const int w = 96, h = 128;
  auto img = std::make_shared<Image>(w, h);
  const Color fill{1, 0.93f, 0.82f, 1}, rim{0.45f, 0.27f, 0.15f, 1};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Vec2 p{x + 0.5f, y + 0.5f};
      // Taking the smaller distance merges finger and fist into one outline, with no rim where
      // they overlap.
      float d = std::min(CapsuleDistance(p, {36, 60}, {36, 112}, 13),
                         RoundBoxDistance(p, {52, 36}, {32, 30}, 16));
      float a = std::clamp(0.5f - d, 0.f, 1.f);
      if (a <= 0) continue;
      float t = std::clamp(-d - 3.5f, 0.f, 1.f);  // 0 on the rim, 1 inside
      uint8_t* px = img->Pixel(x, y);
      px[0] = (uint8_t)std::lround((rim.r + (fill.r - rim.r) * t) * 255);
      px[1] = (uint8_t)std::lround((rim.g + (fill.g - rim.g) * t) * 255);
      px[2] = (uint8_t)std::lround((rim.b + (fill.b - rim.b) * t) * 255);
      px[3] = (uint8_t)std::lround(a * 255);
    }
  Sprite s;
  s.image = img;
  s.pixels_per_unit = 100;
  return s;
}

}  // namespace

void AddDecorations(SceneTree& tree, const GameScene& scene) {
  // Under the start text, so it hides with it once play starts.
  UiImage& finger =
      Picture(*scene.game->BeforeGame, "FingerHint", FingerSprite(), {0, 95}, {96, 128}, Color::White(), {0.5f, 1});
  auto& swing = finger.node().Add<MoveAnimation>();
  swing.X = 150;
  swing.Speed = 200;
  swing.rect = finger.node().Get<UiRect>();
  if (auto* popup = tree.FindComponent<NewItemPopup>(true)) {
    auto& rock = popup->Needle->node().Add<Rotation>();
    rock.Angle = 8;
    rock.Speed = 0.7f;
  }
}
