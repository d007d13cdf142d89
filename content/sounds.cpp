#include "content/sounds.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace content {
namespace {
constexpr float kPi = 3.14159265358979f;
constexpr int kRate = 44100;

engine::SoundClipPtr Tone(std::string name, std::vector<std::pair<float, float>> notes, float gain, float decay) {
  auto clip = std::make_shared<engine::SoundClip>();
  clip->name = std::move(name);
  for (auto [freq, seconds] : notes) {
    int n = (int)(seconds * kRate);
    for (int i = 0; i < n; ++i) {
      float t = (float)i / kRate;
      float env = std::exp(-t * decay) * std::min(1.f, t * 200);
      clip->samples.push_back(gain * env * (freq > 0 ? std::sin(2 * kPi * freq * t) : 0.f));
    }
  }
  return clip;
}

engine::SoundClipPtr Noise(std::string name, float seconds, float gain) {
  auto clip = std::make_shared<engine::SoundClip>();
  clip->name = std::move(name);
  uint32_t s = 1;
  int n = (int)(seconds * kRate);
  float prev = 0;
  for (int i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    float v = ((float)(s >> 8) / 8388608.f - 1) * gain * std::exp(-6.f * i / n);
    prev = prev * 0.6f + v * 0.4f;
    clip->samples.push_back(prev);
  }
  return clip;
}

Sounds MakeSounds() {
  Sounds s;
  s.music = Tone("music", {{392, 0.4f}, {440, 0.4f}, {523, 0.4f}, {440, 0.4f}, {349, 0.4f}, {392, 0.8f}, {0, 0.6f}}, 0.08f, 2);
  s.break_sound = Noise("break", 0.6f, 0.5f);
  s.clear_sound = Tone("clear", {{523, 0.12f}, {659, 0.12f}, {784, 0.3f}}, 0.25f, 4);
  s.fail_sound = Tone("fail", {{330, 0.2f}, {262, 0.4f}}, 0.25f, 3);
  s.pick_sound = Tone("pick", {{988, 0.08f}}, 0.2f, 20);
  s.click_sound = Tone("click", {{660, 0.04f}}, 0.15f, 40);
  return s;
}
}  // namespace

const Sounds& GameSounds() {
  static const Sounds sounds = MakeSounds();
  return sounds;
}

}  // namespace content
