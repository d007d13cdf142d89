#pragma once
// The game's mixer: every playing source is one voice. The window plays it
// through SDL's sound device; the browser pulls it each frame (MixOnly).
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "engine/render2d.h"

namespace engine {

class SdlAudio : public AudioSink {
 public:
  SdlAudio();
  struct MixOnly {};
  explicit SdlAudio(MixOnly) {}  // no device: the owner calls Mix
  ~SdlAudio() override;
  bool ok() const { return device_ != 0; }
  // Samples mixed so far: where in the output the next started sound begins.
  uint64_t SamplesMixed() const { return mixed_; }
  void Play(uint64_t voice, SoundClipPtr clip, float volume, bool loop, bool mute) override;
  void Stop(uint64_t voice) override;
  void SetMute(uint64_t voice, bool mute) override;
  void SetVolume(uint64_t voice, float volume) override;
  // The next n samples of every voice, summed and clipped.
  void Mix(float* out, int n);

 private:
  static void Callback(void* self, Uint8* stream, int len);
  struct Voice {
    SoundClipPtr clip;
    size_t pos = 0;
    float volume = 1;
    bool loop = false, mute = false;
    float target = volume;  // SetVolume eases `volume` here, without a click
    // A clip made as it plays: the piece being played, made before its
    // first sample is mixed.
    std::vector<float> piece;
    size_t piece_from = 0;
  };
  static float Sample(Voice& v);
  SDL_AudioDeviceID device_ = 0;
  std::mutex mutex_;
  std::map<uint64_t, Voice> voices_;
  std::atomic<uint64_t> mixed_ = 0;
};

}  // namespace engine
