/*
 * Turns a number of seconds into three digits and puts the matching sprite and tint on each image
 * that is set; the two read-backs work from the stored digits and the minute image's colour.
 */
#include "game/timer.h"

#include <cmath>

using namespace engine;

void Timer::Setting(float _totalSecond) {
  Color tint = _totalSecond < 30 ? Color::Red() : Color::White();
  for (auto* img : {MinuteImage.get(), Seconde_Ten.get(), Seconde_One.get(), Center.get()})
    if (img) img->color = tint;
  // 95.7 gives minute 1 and second 35, so the digits become 1, 3 and 5.
  int minutes = (int)(_totalSecond / 60);
  int seconds = (int)std::fmod(_totalSecond, 60.f);
  digits_[0] = minutes;
  digits_[1] = seconds / 10;
  digits_[2] = seconds % 10;
  auto show = [&](UiImage* img, int d) {
    if (img && d >= 0 && d < (int)NumberImages.size()) img->sprite = NumberImages[d];
  };
  show(MinuteImage.get(), digits_[0]);
  show(Seconde_Ten.get(), digits_[1]);
  show(Seconde_One.get(), digits_[2]);
}

std::string Timer::Shown() const {
  return std::to_string(digits_[0]) + ":" + std::to_string(digits_[1]) + std::to_string(digits_[2]);
}

bool Timer::Red() const {
  const UiImage* m = MinuteImage.get();
  return m && m->color == Color::Red();
}
