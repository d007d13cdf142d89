#ifdef __EMSCRIPTEN__
#include "engine/browser_audio.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

namespace engine {
namespace {
constexpr int kRate = 44100;
// Kept queued in the worklet: three frames, plus the worklet's report of
// what it played arriving up to 1024 samples late.
constexpr int kLead = 3 * kRate / 60 + 1024;
constexpr int kMaxChunk = kRate / 10;
}  // namespace

BrowserAudio::BrowserAudio() {
  // browser_audio.js (run before the game) defines Module.dalgonaAudio.
  EM_ASM({ Module.dalgonaAudio.configure($0, $1); }, kRate, kLead);
}

void BrowserAudio::Pump(double now_ms) {
  const double elapsed = last_ms_ < 0 ? 0 : now_ms - last_ms_;
  last_ms_ = now_ms;
  int need = EM_ASM_INT({ return Module.dalgonaAudio.need(); });
  const bool playing = need >= 0;
  if (!playing) need = (int)std::lround(elapsed * kRate / 1000.0);
  need = std::clamp(need, 0, kMaxChunk);
  if (need == 0) return;
  buffer_.resize((size_t)need);
  mixer_.Mix(buffer_.data(), need);
  if (playing) EM_ASM({ Module.dalgonaAudio.push($0, $1); }, buffer_.data(), need);
}

}  // namespace engine
#endif
