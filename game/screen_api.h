#pragma once
// What the game controller calls on the screens. The screens implement these
// (they sit above the game layer), so the controller reaches them through
// its fields without knowing them.
#include "engine/node.h"

class ClearPopupApi : public engine::Component {
 public:
  virtual void Open(int _Star) = 0;
};

class FailPopupApi : public engine::Component {
 public:
  virtual void Open() = 0;
};

class BonusPopupApi : public engine::Component {
 public:
  virtual void Open() = 0;
};

class NewItemPopupApi : public engine::Component {
 public:
  virtual void OpenNeedle(int _index) = 0;
  virtual void OpenPlate(int _index) = 0;
  virtual void OpenTimer(int _index) = 0;
};

class ChestRoomApi : public engine::Component {
 public:
  virtual void Open() = 0;
};

class SkinShopApi : public engine::Component {
 public:
  virtual void UpdateRedDot() = 0;
};
