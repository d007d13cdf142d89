/*
 * Maps between world and screen for an orthographic camera, simulates a simple particle emitter,
 * and passes sounds to an optional sink. Emit adds particles at the node's position; Update moves
 * and expires them. Play records the sound in g_played, then hands the clip to g_sink under the
 * component's serial, which Stop and SetMute use to reach it again. g_sound_mutex guards g_played
 * but not g_sink.
 */
#include "engine/render2d.h"

#include <algorithm>
#include <mutex>

#include "engine/random.h"
#include "engine/scene_tree.h"
#include "engine/ui.h"

namespace engine {

// ---------------------------------------------------------------- camera

Camera* Camera::Main() {
  SceneTree* t = SceneTree::Current();
  return t ? t->FindComponent<Camera>() : nullptr;
}

float Camera::Aspect() const { return (float)Screen().width / (float)Screen().height; }

Vec2 Camera::WorldToViewport(Vec3 p) const {
  // size is half the visible height, so a point at c.y + size maps to 1 and the camera's centre to
  // 0.5.
  Vec3 c = node().WorldPosition();
  float h = 2 * size, w = h * Aspect();
  return {(p.x - c.x) / w + 0.5f, (p.y - c.y) / h + 0.5f};
}

Vec2 Camera::WorldToScreen(Vec3 p) const {
  Vec2 v = WorldToViewport(p);
  return {v.x * Screen().width, v.y * Screen().height};
}

// Inverse of WorldToScreen in x and y; plane_z is returned as it came, since depth doesn't affect
// the mapping.
Vec3 Camera::ScreenToWorld(Vec2 s, float plane_z) const {
  Vec3 c = node().WorldPosition();
  float h = 2 * size, w = h * Aspect();
  return {c.x + (s.x / Screen().width - 0.5f) * w, c.y + (s.y / Screen().height - 0.5f) * h, plane_z};
}

float Camera::PixelsPerWorldUnit() const { return Screen().height / (2 * size); }

// ---------------------------------------------------------------- particles

void ParticleEmitter::Emit(int n) {
  Vec2 at = node().WorldPosition().xy();
  for (int i = 0; i < n; ++i) {
    float ang = EffectRandom(0, 6.2831853f);
    float sp = speed * EffectRandom(0.4f, 1.0f);
    // The added speed * 0.5 tips the burst upwards.
    Particle p{at, {std::cos(ang) * sp, std::sin(ang) * sp + speed * 0.5f}, 0,
               lifetime * EffectRandom(0.6f, 1.0f), particle_size * EffectRandom(1 - size_spread, 1 + size_spread)};
    if (sprite.Valid()) {
      p.angle = EffectRandom(0, 360);
      p.spin = EffectRandom(-spin, spin);
      p.shade = 1 + EffectRandom(-shade_spread, shade_spread);
    }
    particles_.push_back(p);
  }
  // Keeps the newest 512: with 600 particles, the first 88 go.
  if (particles_.size() > 512) particles_.erase(particles_.begin(), particles_.begin() + (particles_.size() - 512));
}

void ParticleEmitter::Update() {
  float dt = (float)GameTime().delta;
  for (auto& p : particles_) {
    // Velocity changes before position, so this frame's gravity already moves the particle.
    p.velocity.y += gravity * dt;
    p.position += p.velocity * dt;
    p.angle += p.spin * dt;
    p.life += dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.life >= p.max_life; });
}

// ---------------------------------------------------------------- audio

namespace {
std::mutex g_sound_mutex;
std::vector<PlayedSound> g_played;
AudioSink* g_sink = nullptr;
}  // namespace

size_t ClipLength(const SoundClip& clip) { return clip.make ? clip.length : clip.samples.size(); }

// The sample branch doesn't check bounds: from + out.size() must stay within ClipLength.
void ReadClip(const SoundClip& clip, size_t from, std::span<float> out) {
  if (clip.make) clip.make(from, out);
  else std::copy_n(clip.samples.begin() + (ptrdiff_t)from, out.size(), out.begin());
}

std::vector<float> AllSamples(const SoundClip& clip) {
  std::vector<float> all(ClipLength(clip));
  ReadClip(clip, 0, all);
  return all;
}

void SetAudioSink(AudioSink* sink) { g_sink = sink; }
AudioSink* CurrentAudioSink() { return g_sink; }

void NotePlayedSound(const std::string& name, bool muted) {
  std::lock_guard lock(g_sound_mutex);
  g_played.push_back({name, muted});
  // Only the driver reads these; the window would otherwise keep them all.
  if (g_played.size() > 1000) g_played.erase(g_played.begin(), g_played.begin() + 500);
}

std::vector<PlayedSound> TakePlayedSounds() {
  std::lock_guard lock(g_sound_mutex);
  std::vector<PlayedSound> out;
  // Swapping under the lock hands each entry out once and leaves the log empty.
  out.swap(g_played);
  return out;
}

void AudioSource::Start() {
  if (play_on_start) Play();
}

void AudioSource::Play() {
  if (!clip) return;
  NotePlayedSound(clip->name, mute_);
  if (g_sink) g_sink->Play(serial(), clip, volume, loop, mute_);
}

void AudioSource::Stop() {
  if (g_sink) g_sink->Stop(serial());
}

void AudioSource::SetMute(bool m) {
  // Kept even without a sink, so a later Play starts with it.
  mute_ = m;
  if (g_sink) g_sink->SetMute(serial(), m);
}

}  // namespace engine
