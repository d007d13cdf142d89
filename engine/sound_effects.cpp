/*
 * Keeps a table of clips by name and hands them to the current audio sink as one-shots or loops. A
 * name must be set before it can sound. A loop's voice number stays in its entry, and later level
 * changes and the stop go by that number. The table, the mute query and the voice counter are
 * function-local statics without a lock.
 */
#include "engine/sound_effects.h"

#include <map>

namespace engine {
namespace {
struct Effect {
  SoundClipPtr clip;
  float volume = 1;
  uint64_t loop_voice = 0;  // non-zero while its loop plays
};
std::map<std::string, Effect>& Effects() {
  static std::map<std::string, Effect> effects;
  return effects;
}
std::function<bool()>& MutedQuery() {
  static std::function<bool()> muted;
  return muted;
}
bool Muted() { return MutedQuery() && MutedQuery()(); }

// Voices of scene sources are keyed by component serials, which count up
// from 1; effects take theirs from the top half so the two never meet.
uint64_t NewVoice() {
  static uint64_t next = uint64_t{1} << 63;
  return next++;
}
}  // namespace

void SetEffect(const std::string& name, SoundClipPtr clip, float volume) {
  // A loop still playing under this name is stopped first: the assignment below zeroes loop_voice,
  // and without that number the old voice could no longer be stopped.
  HoldEffectLoop(name, false);
  Effects()[name] = {std::move(clip), volume, 0};
}

void SetEffectsMuted(std::function<bool()> muted) { MutedQuery() = std::move(muted); }

void PlayEffect(const std::string& name) {
  auto it = Effects().find(name);
  if (it == Effects().end() || !it->second.clip || Muted()) return;
  NotePlayedSound(it->second.clip->name, false);
  if (AudioSink* sink = CurrentAudioSink()) sink->Play(NewVoice(), it->second.clip, it->second.volume, false, false);
}

void HoldEffectLoop(const std::string& name, bool on) {
  auto it = Effects().find(name);
  if (it == Effects().end() || !it->second.clip) return;
  Effect& e = it->second;
  // Muting counts as letting go, but it is noticed only on a call, so the holder must keep
  // calling.
  on = on && !Muted();
  // A repeated call with the same state ends here, so holding every frame does not restart the
  // loop.
  if (on == (e.loop_voice != 0)) return;
  AudioSink* sink = CurrentAudioSink();
  if (on) {
    e.loop_voice = NewVoice();
    NotePlayedSound(e.clip->name, false);
    if (sink) sink->Play(e.loop_voice, e.clip, e.volume, true, false);
  } else {
    if (sink) sink->Stop(e.loop_voice);
    e.loop_voice = 0;
  }
}

void SetEffectLoopLevel(const std::string& name, float level) {
  auto it = Effects().find(name);
  if (it == Effects().end() || it->second.loop_voice == 0) return;
  if (AudioSink* sink = CurrentAudioSink()) sink->SetVolume(it->second.loop_voice, it->second.volume * level);
}

bool EffectLoopPlaying(const std::string& name) {
  auto it = Effects().find(name);
  return it != Effects().end() && it->second.loop_voice != 0;
}

}  // namespace engine
