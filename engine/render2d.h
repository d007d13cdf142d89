#pragma once
// World-space drawing pieces: sprites, the camera, particles, sound.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/node.h"

namespace engine {

class SpriteRenderer : public ComponentOf<SpriteRenderer> {
 public:
  Sprite sprite;
  Color color = Color::White();
  int sorting_order = 0;  // higher draws later (on top)
};

// Orthographic camera looking down the z axis at its node's position.
class Camera : public ComponentOf<Camera> {
 public:
  float size = 5;  // half the visible height, world units
  Color background{0.12f, 0.1f, 0.14f, 1};
  static Camera* Main();  // first shown camera
  float Aspect() const;   // width / height of the screen
  // World point -> viewport (0..1 across the screen, y up).
  Vec2 WorldToViewport(Vec3 p) const;
  Vec2 WorldToScreen(Vec3 p) const;
  // Screen point -> world point on the z plane `plane_z`.
  Vec3 ScreenToWorld(Vec2 screen, float plane_z = 0) const;
  float PixelsPerWorldUnit() const;
};

struct Particle {
  Vec2 position, velocity;
  float life = 0, max_life = 1, size = 0.05f;
  float angle = 0, spin = 0;  // degrees, degrees a second
  float shade = 1;            // times the emitter's colour
};

class ParticleEmitter : public ComponentOf<ParticleEmitter> {
 public:
  Color color{0.85f, 0.6f, 0.25f, 1};
  float speed = 1.5f;
  float lifetime = 0.5f;
  float gravity = -6.f;
  float particle_size = 0.06f;
  int sorting_order = 50;
  // With a picture, each particle is drawn turned and shaded; without, a
  // plain square.
  Sprite sprite;
  float shade_spread = 0;  // each particle's colour times 1 +- this
  float spin = 0;          // degrees a second, at most, either way
  float size_spread = 0.3f;  // sizes from 1 - this to 1 + this of particle_size
  void Emit(int n);
  void Update() override;
  const std::vector<Particle>& Particles() const { return particles_; }

 private:
  std::vector<Particle> particles_;
};

// A sound: mono float samples at 44.1 kHz, made by code: whole, or, for a
// long one, a piece at a time as it plays (`make` writes samples [from,
// from + out.size()) of a clip `length` long; it must be safe on any thread).
struct SoundClip {
  std::string name;
  std::vector<float> samples;
  size_t length = 0;  // with `make`
  std::function<void(size_t from, std::span<float> out)> make;
};
using SoundClipPtr = std::shared_ptr<const SoundClip>;

size_t ClipLength(const SoundClip& clip);
// Samples [from, from + out.size()) of the clip, which must lie within it.
void ReadClip(const SoundClip& clip, size_t from, std::span<float> out);
// The whole clip, made now.
std::vector<float> AllSamples(const SoundClip& clip);

class AudioSource : public ComponentOf<AudioSource> {
 public:
  SoundClipPtr clip;
  bool loop = false;
  float volume = 1;
  bool play_on_start = false;
  void Start() override;
  void OnDestroy() override { Stop(); }
  void Play();
  void Stop();
  bool Mute() const { return mute_; }
  void SetMute(bool m);

 private:
  bool mute_ = false;
};

// What sounds were played (name, whether heard), for the driver.
struct PlayedSound {
  std::string name;
  bool muted;
};
std::vector<PlayedSound> TakePlayedSounds();
void NotePlayedSound(const std::string& name, bool muted);

// The mixer the window backend plays through; headless has none.
// Voices are keyed by the playing source's serial: one voice per source.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void Play(uint64_t voice, SoundClipPtr clip, float volume, bool loop, bool mute) = 0;
  virtual void Stop(uint64_t voice) = 0;
  virtual void SetMute(uint64_t voice, bool mute) = 0;
  // A playing voice's level, eased towards over a few milliseconds.
  virtual void SetVolume(uint64_t voice, float volume) = 0;
};
void SetAudioSink(AudioSink* sink);
AudioSink* CurrentAudioSink();  // null: no sound device (headless, or none opened)

}  // namespace engine
