#pragma once
// The carving needle: steered by drags, sinks while a finger is down and
// cuts every destructible layer at each fixed step once fully down.
//
// Units: world units and seconds. The needle object's world (x, y) is the
// cutting point; NeedleObj's local y is the height, 0 (touching) to 2.5.
#include "engine/image.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/render2d.h"

class Needle : public engine::ComponentOf<Needle> {
 public:
  engine::Ref<engine::SpriteRenderer> NeedleImage;
  engine::NodeRef PointObj;
  engine::NodeRef NeedleObj;  // the lift: always wired
  engine::Ref<engine::ParticleEmitter> particle;  // may be absent: no crumbs
  // Where the needle will cut: a ring on the candy under the cutting point,
  // full size with the needle raised, shrinking to the tip as it sinks. May
  // be absent: no ring.
  engine::Ref<engine::SpriteRenderer> Target;
  static constexpr float TargetDownScale = 0.3f;  // of the ring's full size
  engine::Vec2 ClickSize{1, 1};
  engine::ImagePtr ClickSprite;
  engine::Color color = engine::Color::White();
  float CutThickness = 0.5f;
  static constexpr float MaxNeedleY = 2.5f;
  float DownSpeed = 1;
  float MoveSpeed = 1;

  void Setting();
  void MouseDown(const engine::PointerEvent& _data);
  void MouseUp(const engine::PointerEvent& _data);
  void MoveMouse(const engine::PointerEvent& _data);
  bool GetNeedleTouchFlag();
  void FixedUpdate() override;
  void Update() override;

  // Read-only views for the driver and tests.
  int DownState() const { return Down; }
  engine::Vec2 LastContact() const { return BeforeVec; }
  float Height() { return GetNowNeedleY(); }

  void RemapRefs(const engine::RefRemapper& r) override {
    r(NeedleImage);
    r(PointObj);
    r(NeedleObj);
    r(particle);
    r(Target);
  }

 private:
  void ChangeNeedleY(float Ypos);
  float GetNowNeedleY();
  void HapticPulse();

  uint8_t Down = 0;
  engine::Vec2 BeforeVec;
  float Vibratetime = 0;
};
