#pragma once
// What the needle and the candy need of the game controller. The controller
// implements it; carving code never sees the game layer itself.
#include "engine/node.h"

class Needle;
namespace engine {
class Camera;
class UiRect;
}  // namespace engine

class CarvingHost : public engine::Component {
 public:
  virtual void ChangeTouchFlag(bool _flag, bool _Force) = 0;
  virtual bool VibrationMuted() = 0;
  virtual bool KeyTaken(int stage_index) = 0;
  virtual void AddKey(int _Index) = 0;
  virtual void AddGem(int _value) = 0;
  virtual Needle* GetNeedle() = 0;
  virtual engine::Camera* GetBackCam() = 0;
  virtual engine::UiRect* GetClearDalgonaRect() = 0;
  virtual engine::UiRect* GetFailDalgonaRect() = 0;

  // The game controller's single instance, as the game layer finds it.
  static CarvingHost* Instance();
  static void SetFinder(CarvingHost* (*finder)());
};
