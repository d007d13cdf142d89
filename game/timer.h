#pragma once
// The stage countdown, drawn as m:ss from digit sprites; red below 30 s.
// It keeps no time: the game controller hands over the seconds left.
#include <vector>

#include "engine/image.h"
#include "engine/node.h"
#include "engine/ui.h"

class Timer : public engine::ComponentOf<Timer> {
 public:
  engine::Ref<engine::UiImage> BG;  // carries the timer skin
  engine::Ref<engine::UiImage> MinuteImage;
  engine::Ref<engine::UiImage> Seconde_Ten;
  engine::Ref<engine::UiImage> Seconde_One;
  engine::Ref<engine::UiImage> Center;
  std::vector<engine::Sprite> NumberImages;  // digit d at index d

  // Shows `_totalSecond` (below 600), fractions cut off.
  void Setting(float _totalSecond);

  // What the digits show now, e.g. "2:00", and whether they are red.
  std::string Shown() const;
  bool Red() const;

  void RemapRefs(const engine::RefRemapper& r) override {
    r(BG);
    r(MinuteImage);
    r(Seconde_Ten);
    r(Seconde_One);
    r(Center);
  }

 private:
  int digits_[3] = {0, 0, 0};
};
