/*
 * Drives a carving needle from pointer input. Pointer events set the press state and shift the
 * node; the fixed step raises or lowers the needle and, once it is down, cuts at the node's
 * position. Down holds the stage: 0 lifts, anything higher lowers and then cuts, and 2 also links
 * this step's cut to the last one. The per-frame update just shows the height through the ring's
 * size and opacity.
 */
#include "carving/needle.h"

#include <algorithm>

#include "carving/carving_host.h"
#include "carving/destructible_layer.h"
#include "engine/haptics.h"
#include "engine/platform.h"
#include "engine/random.h"
#include "engine/time.h"

using namespace engine;

void Needle::Setting() {
  Down = 0;
  ChangeNeedleY(MaxNeedleY);
  node().SetActive(true);
}

void Needle::ChangeNeedleY(float Ypos) {
  NeedleObj->local_position = {0, std::clamp(Ypos, 0.f, MaxNeedleY), 0};
}

float Needle::GetNowNeedleY() { return NeedleObj->local_position.y; }

bool Needle::GetNeedleTouchFlag() { return GetNowNeedleY() <= 0; }

void Needle::MouseDown(const PointerEvent&) {
  if (CarvingHost* host = CarvingHost::Instance()) host->ChangeTouchFlag(true, false);
  if (Down == 0 || Down == 1) ++Down;
}

void Needle::MouseUp(const PointerEvent&) { Down = 0; }

void Needle::MoveMouse(const PointerEvent& e) {
  // Relative, scaled by the fixed step: one screen pixel of drag moves the
  // needle fixed_delta * MoveSpeed * 0.5 world units.
  float k = (float)Time::kFixedStep * MoveSpeed * 0.5f;
  Vec3 p = node().WorldPosition();
  node().SetWorldPosition({p.x + e.delta.x * k, p.y + e.delta.y * k, p.z});
}

void Needle::FixedUpdate() {
  const float dt = (float)Time::kFixedStep;
  const float y = GetNowNeedleY();
  if (Down == 0) {
    if (y < MaxNeedleY) ChangeNeedleY(y + DownSpeed * dt);
    Vibratetime = 0;
    return;
  }
  if (y > 0) {
    // The clamp ends the descent at exactly 0. Cutting begins on the following step, because y was
    // read before this move.
    ChangeNeedleY(y - DownSpeed * dt);
    return;
  }
  Vec2 p = node().WorldPosition().xy();
  static const Image kNoBrush(1, 1, Color::White());
  const Image& brush = ClickSprite ? *ClickSprite : kNoBrush;
  StampCut(p, ClickSize, 0, brush, color, -1);
  Vibratetime += dt;
  if (Vibratetime > 0.2f) {
    CarvingHost* host = CarvingHost::Instance();
    // With no host the pulse still fires; when muted, the timer restarts all the same.
    if (!host || !host->VibrationMuted()) HapticPulse();
    Vibratetime = 0;
  }
  // After a single press the first cutting step finds Down at 1 and only stamps, as BeforeVec does
  // not yet belong to this stroke. Later steps slice from the previous point, which bridges the
  // gap between stamps in a fast drag.
  if (Down < 2) ++Down;
  else SliceCut(BeforeVec, p, CutThickness, brush, color, -1);
  if (ParticleEmitter* pe = particle.get()) pe->Emit(RandomRange(2, 5));
  BeforeVec = p;
}

void Needle::Update() {
  SpriteRenderer* ring = Target.get();
  if (!ring) return;
  // Halfway up with a TargetDownScale of 0.5, raised is 0.5, the scale 0.75 and the alpha 0.775.
  const float raised = std::clamp(GetNowNeedleY() / MaxNeedleY, 0.f, 1.f);
  const float s = TargetDownScale + (1 - TargetDownScale) * raised;
  ring->node().local_scale = {s, s, 1};
  // Fainter when high, firm when about to touch.
  ring->color.a = 0.55f + 0.45f * (1 - raised);
}

void Needle::HapticPulse() {
  Haptics& h = HapticsService();
  switch (CurrentPlatform()) {
    case Platform::Android:
      h.Vibrate(20, 20);
      break;
    case Platform::IOS:
      if (h.SystemMajorVersion() >= 13 && h.SupportsHaptics()) h.TransientHaptic(0.25f, 0.25f);
      else h.SoftImpact();
      break;
    case Platform::Desktop:
      break;
  }
}
