#pragma once
// The candy of one stage: three destructible layers, an optional key item
// and gem items. The game controller copies a template, calls Setting, polls
// it every frame and ends it with ClearAsync or FailFracture.
#include <string>
#include <vector>

#include "carving/destructible_layer.h"
#include "engine/node.h"
#include "engine/physics2d.h"
#include "engine/sequence.h"
#include "engine/ui.h"

class DalgonaGem;
namespace engine {
class Wiring;
}  // namespace engine

class Dalgona : public engine::ComponentOf<Dalgona> {
 public:
  engine::Ref<DestructibleLayer> InSprite;    // inner layer: damage, clear outline
  engine::Ref<DestructibleLayer> OutSprite;   // outer layer: the stage's picture
  engine::Ref<DestructibleLayer> LineSprite;  // the pressed line
  engine::Ref<DalgonaGem> Key;                // may be absent
  static constexpr engine::Vec3 SmallSize{0.35f, 0.35f, 0};

  void Setting(int _Index);
  float GetDalgonaDamagePercent();
  float GetLineClearPercent();
  bool CheckLiveFlag() const;
  void FailFracture();
  engine::Sequence ClearAsync();
  // Adds the three layers to a check, named under `name`.
  void NeedWiring(engine::Wiring& w, const std::string& name) const;

  void RemapRefs(const engine::RefRemapper& r) override {
    r(InSprite);
    r(OutSprite);
    r(LineSprite);
    r(Key);
    r(Incols);
  }

 private:
  void EnableColliders(bool _Flag);
  engine::Sequence SmallFuncAsync(engine::Ref<engine::UiRect> _rect);
  std::vector<engine::Ref<engine::Collider2D>> Incols;
};

// A key hidden in a candy; collected once per stage, for good.
class DalgonaGem : public engine::ComponentOf<DalgonaGem> {
 public:
  void Setting(int _Index);
  void Update() override;

 private:
  int Index = 0;
};

// A gem item: 10 gems when the needle touches it.
class DalgonaRealGem : public engine::ComponentOf<DalgonaRealGem> {
 public:
  void Update() override;
};

// Tracks the colliders overlapping its trigger (no game rule reads it).
class CheckCol : public engine::ComponentOf<CheckCol> {
 public:
  static std::vector<engine::Ref<engine::Collider2D>> overlappingColliders;
  void OnTriggerEnter(engine::Collider2D& other) override;
  void OnTriggerExit(engine::Collider2D& other) override;
  static void UpdateCollider();
};
