#pragma once
// The platform's haptics service. The desktop stand-in only counts pulses.
#include <string>

namespace engine {

class Haptics {
 public:
  virtual ~Haptics() = default;
  // Android
  virtual void Vibrate(int milliseconds, int amplitude) = 0;
  // iOS
  virtual int SystemMajorVersion() = 0;
  virtual bool SupportsHaptics() = 0;
  virtual void TransientHaptic(float intensity, float sharpness) = 0;
  virtual void SoftImpact() = 0;
};

// Counts and logs what a phone would have felt.
class CountingHaptics : public Haptics {
 public:
  void Vibrate(int milliseconds, int amplitude) override;
  int SystemMajorVersion() override { return ios_version; }
  bool SupportsHaptics() override { return ios_supports; }
  void TransientHaptic(float intensity, float sharpness) override;
  void SoftImpact() override;
  int pulses = 0;
  std::string last;  // e.g. "vibrate 20ms 20"
  int ios_version = 17;
  bool ios_supports = true;
};

Haptics& HapticsService();
void SetHapticsService(Haptics* h);  // the browser's vibration; null: the counting stand-in
CountingHaptics& DesktopHaptics();

}  // namespace engine
