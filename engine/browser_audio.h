#pragma once
// The browser's sound: the game's mixer, pulled once a frame and handed to an
// AudioWorklet on the page (no script processor, nothing on another thread).
// The page makes the audio context on the first touch, as browsers ask.
#include <vector>

#include "engine/sdl_audio.h"

namespace engine {

class BrowserAudio {
 public:
  BrowserAudio();
  AudioSink& sink() { return mixer_; }
  // Mixes what the worklet will need until the next frame or so; while
  // there is no running context the mix is made and dropped, so sounds keep
  // their time.
  void Pump(double now_ms);

 private:
  SdlAudio mixer_{SdlAudio::MixOnly{}};
  std::vector<float> buffer_;
  double last_ms_ = -1;
};

}  // namespace engine
