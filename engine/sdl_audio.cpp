/*
 * Mixes sounds into mono float samples and feeds them to SDL's audio device. Play, Stop, SetMute
 * and SetVolume edit a map of voices under one mutex. Mix takes the same mutex while it reads and
 * advances them, because SDL runs the callback on a thread of its own.
 */
#include "engine/sdl_audio.h"

#include <algorithm>

namespace engine {

SdlAudio::SdlAudio() {
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  // With 0 allowed changes SDL converts to the hardware's format itself, so Mix can count on mono
  // floats. The device opens paused, hence the call below.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_) SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (device_) SDL_CloseAudioDevice(device_);
}

void SdlAudio::Play(uint64_t voice, SoundClipPtr clip, float volume, bool loop, bool mute) {
  std::lock_guard lock(mutex_);
  voices_[voice] = {std::move(clip), 0, volume, loop, mute, volume};
}

void SdlAudio::Stop(uint64_t voice) {
  std::lock_guard lock(mutex_);
  voices_.erase(voice);
}

void SdlAudio::SetMute(uint64_t voice, bool mute) {
  std::lock_guard lock(mutex_);
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.mute = mute;
}

void SdlAudio::SetVolume(uint64_t voice, float volume) {
  std::lock_guard lock(mutex_);
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.target = volume;
}

void SdlAudio::Callback(void* userdata, Uint8* stream, int len) {
  static_cast<SdlAudio*>(userdata)->Mix(reinterpret_cast<float*>(stream), len / (int)sizeof(float));
}

namespace {
// About a tenth of a second: a piece costs well under a millisecond to make.
constexpr size_t kPiece = 4096;
}  // namespace

float SdlAudio::Sample(Voice& v) {
  const SoundClip& clip = *v.clip;
  if (!clip.make) return clip.samples[v.pos];
  // Also true after a loop jumps back to 0. A 10000-sample clip is made in pieces of 4096, 4096
  // and 1808.
  if (v.pos < v.piece_from || v.pos >= v.piece_from + v.piece.size()) {
    v.piece_from = v.pos;
    v.piece.resize(std::min(kPiece, clip.length - v.pos));
    clip.make(v.pos, v.piece);
  }
  return v.piece[v.pos - v.piece_from];
}

void SdlAudio::Mix(float* out, int n) {
  std::fill(out, out + n, 0.f);
  std::lock_guard lock(mutex_);
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    const size_t length = ClipLength(*v.clip);
    for (int i = 0; i < n && length > 0; ++i) {
      if (v.pos >= length) {
        if (!v.loop) break;
        v.pos = 0;
      }
      v.volume += (v.target - v.volume) * 0.002f;  // about 10 ms to settle
      if (!v.mute) out[i] += Sample(v) * v.volume;
      // A muted voice moves on too, so unmuting joins the sound where it would have been.
      ++v.pos;
    }
    if (!v.loop && v.pos >= length) it = voices_.erase(it);
    else ++it;
  }
  // Clamped after all voices are summed: 0.8 + 0.7 goes out as 1.
  for (int i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.f, 1.f);
  mixed_ += (uint64_t)n;
}

}  // namespace engine
