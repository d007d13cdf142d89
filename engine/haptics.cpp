/*
 * Records each pulse as a count and a short text, and hands out the haptics service in use, which
 * is the shared counting one unless another is set.
 */
#include "engine/haptics.h"

#include <cstdio>

namespace engine {
void CountingHaptics::Vibrate(int ms, int amplitude) {
  ++pulses;
  last = "vibrate " + std::to_string(ms) + "ms " + std::to_string(amplitude);
}
void CountingHaptics::TransientHaptic(float intensity, float sharpness) {
  ++pulses;
  char buf[64];
  std::snprintf(buf, sizeof buf, "transient %.2f %.2f", intensity, sharpness);
  last = buf;
}
void CountingHaptics::SoftImpact() {
  ++pulses;
  last = "soft impact";
}

namespace {
Haptics* g_service = nullptr;
}  // namespace

CountingHaptics& DesktopHaptics() {
  static CountingHaptics h;
  return h;
}
Haptics& HapticsService() { return g_service ? *g_service : DesktopHaptics(); }
// Only the pointer is kept, so `h` must outlive its use.
void SetHapticsService(Haptics* h) { g_service = h; }

}  // namespace engine
