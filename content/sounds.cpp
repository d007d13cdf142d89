#include "content/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/aside.h"

namespace content {
namespace {
constexpr double kPi = std::numbers::pi_v<double>;
constexpr int kRate = 44100;
using Samples = std::vector<float>;

int ToSamples(double seconds) { return (int)std::lround(seconds * kRate); }

// A sine by rotating a phasor: a few multiplies a sample instead of a sin
// call, so every sound is made in a few milliseconds at start-up.
struct Osc {
  double c = 1, s = 0, dc, ds;
  explicit Osc(double hz, double phase = 0) : c(std::cos(phase)), s(std::sin(phase)), dc(std::cos(2 * kPi * hz / kRate)), ds(std::sin(2 * kPi * hz / kRate)) {}
  float Next() {
    float out = (float)s;
    double nc = c * dc - s * ds;
    s = s * dc + c * ds;
    c = nc;
    return out;
  }
};

// Repeatable white noise in -1..1.
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed) {}
  float Next() {
    state = state * 1664525u + 1013904223u;
    return (float)(state >> 8) / 8388608.f - 1;
  }
};

// A two-pole band-pass (constant peak gain) around `hz`.
struct BandPass {
  double b0, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  BandPass(double hz, double q) {
    double w = 2 * kPi * hz / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    b0 = alpha / a0;
    b2 = -alpha / a0;
    a1 = -2 * std::cos(w) / a0;
    a2 = (1 - alpha) / a0;
  }
  float Next(float x) {
    double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return (float)y;
  }
};

// One-pole low-pass: smooths noise into a rumble.
struct LowPass {
  float k, y = 0;
  explicit LowPass(double hz) : k((float)(1 - std::exp(-2 * kPi * hz / kRate))) {}
  float Next(float x) { return y += k * (x - y); }
};

// A straight rise over `attack` seconds, then an exponential fall (`decay`
// per second), stepped a sample at a time.
struct Envelope {
  double rise, fall, level = 1, ramp = 0;
  Envelope(double attack, double decay) : rise(1.0 / std::max(1.0, attack * kRate)), fall(std::exp(-decay / kRate)) {}
  float Next() {
    ramp = std::min(1.0, ramp + rise);
    float out = (float)(ramp * level);
    level *= fall;
    return out;
  }
};

void Grow(Samples& out, size_t n) {
  if (out.size() < n) out.resize(n, 0.f);
}

// Adds `sound` to `out` from `start` on, a tail past the end folded round
// to the start.
void FoldIn(Samples& out, int start, const Samples& sound) {
  size_t to = (size_t)start % out.size();
  for (float v : sound) {
    out[to] += v;
    if (++to == out.size()) to = 0;
  }
}

// One overtone of a struck note: frequency ratio, level, extra fall per second.
struct Partial {
  double ratio, level, decay;
};
using Partials = std::span<const Partial>;
constexpr Partial kBell[] = {{1, 1, 0}, {2.0, 0.35, 4}, {3.0, 0.12, 8}, {4.16, 0.06, 14}};
constexpr Partial kMallet[] = {{1, 1, 0}, {3.0, 0.08, 18}, {4.0, 0.12, 30}};
constexpr Partial kWarm[] = {{1, 1, 0}, {2.0, 0.25, 2}, {3.0, 0.07, 4}};
constexpr Partial kPure[] = {{1, 1, 0}};
// A soft reed: odd overtones, the upper ones fading first.
constexpr Partial kReed[] = {{1, 1, 0}, {3.0, 0.3, 3}, {5.0, 0.12, 6}, {7.0, 0.05, 9}};

// Adds samples [from, from + n) of gain * envelope * sine to out[0, n):
// four samples a step from four rotating phasors, so the step's work does
// not wait on the one before (a few milliseconds for every sound). The
// phasors start where `from` puts them, so a note can be made a piece at a
// time.
void AddPartial(float* out, int from, int n, double hz, double gain, double attack, double fall) {
  const double w = 2 * kPi * hz / kRate;
  double c[4], s[4], level[4];
  const double step_fall = std::exp(-fall / kRate), rise = 1.0 / std::max(1.0, attack * kRate);
  for (int k = 0; k < 4; ++k) {
    c[k] = std::cos(w * (from + k));
    s[k] = std::sin(w * (from + k));
    level[k] = gain * std::pow(step_fall, from + k);
  }
  const double dc = std::cos(4 * w), ds = std::sin(4 * w), fall4 = std::pow(step_fall, 4);
  auto step = [&](int i, int k) {
    double ramp = std::min(1.0, (from + i + k) * rise);
    out[i + k] += (float)(ramp * level[k] * s[k]);
    double nc = c[k] * dc - s[k] * ds;
    s[k] = s[k] * dc + c[k] * ds;
    c[k] = nc;
    level[k] *= fall4;
  };
  const int whole = n & ~3;
  for (int i = 0; i < whole; i += 4)
    for (int k = 0; k < 4; ++k) step(i, k);
  for (int k = 0; k < n - whole; ++k) step(whole, k);
}

// A struck note of layered partials.
struct Note {
  double at = 0;  // seconds into the clip
  double hz = 440;
  float level = 1;
  Partials partials = kPure;
  double attack = 0.004;  // seconds
  double decay = 4;       // fall per second
  double seconds = 1;     // how long it sounds
  bool wrap = false;      // fold the tail round to the start (a seamless loop)
};

// Adds samples [from, to) of a note, counted from its start, to out[0, to -
// from). Its last quarter fades out, so a cut-short note ends without a
// click; a partial stops once it has died away.
void AddNotePart(float* out, const Note& note, int from, int to) {
  const int n = ToSamples(note.seconds), release = std::max(1, n / 4);
  to = std::min(to, n);
  if (from >= to) return;
  Samples sound((size_t)(to - from), 0.f);
  for (const Partial& p : note.partials) {
    if (note.hz * p.ratio > kRate * 0.45) continue;
    const double fall = note.decay + p.decay;
    const int len = fall > 0 ? std::min(n, ToSamples(note.attack + 9.2 / fall)) : n;  // to 1/10000
    if (len > from)
      AddPartial(sound.data(), from, std::min(len, to) - from, note.hz * p.ratio, note.level * p.level, note.attack, fall);
  }
  for (int i = std::max(from, n - release); i < to; ++i) sound[(size_t)(i - from)] *= (float)(n - i) / (float)release;
  for (size_t i = 0; i < sound.size(); ++i) out[i] += sound[i];
}

// Adds a note where it starts, folding a wrapping note's tail round to the
// clip's start.
void AddNote(Samples& out, const Note& note) {
  const int start = ToSamples(note.at), n = ToSamples(note.seconds);
  if (!note.wrap) Grow(out, (size_t)(start + n));
  if (out.empty() || n <= 0) return;
  Samples sound((size_t)n, 0.f);
  AddNotePart(sound.data(), note, 0, n);
  FoldIn(out, start, sound);
}

// A grain of band-passed noise: a crackle, a tick, a shaker.
struct Grain {
  double at = 0;  // seconds into the clip
  double hz = 3000;
  double q = 1;
  float level = 1;
  double attack = 0.0005;  // seconds
  double decay = 200;      // fall per second
  double seconds = 0.03;
  bool wrap = false;  // fold the tail round to the start
};

// Adds samples [from, to) of a grain, counted from its start, to out[0, to -
// from); the filter runs from the grain's start, so `noise` is where it was
// there.
void AddGrainPart(float* out, Noise& noise, const Grain& g, int from, int to) {
  to = std::min(to, ToSamples(g.seconds));
  BandPass bp(g.hz, g.q);
  Envelope env(g.attack, g.decay);
  for (int i = 0; i < to; ++i) {
    const float v = g.level * env.Next() * bp.Next(noise.Next());
    if (i >= from) out[i - from] += v;
  }
}

void AddGrain(Samples& out, Noise& noise, const Grain& g) {
  const int start = ToSamples(g.at), n = ToSamples(g.seconds);
  if (!g.wrap) Grow(out, (size_t)(start + n));
  if (out.empty() || n <= 0) return;
  Samples sound((size_t)n, 0.f);
  AddGrainPart(sound.data(), noise, g, 0, n);
  FoldIn(out, start, sound);
}

void ScaleToPeak(Samples& s, float peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (float& v : s) v *= peak / m;
}

// Rounds off the highest peaks (a gentle tanh curve), so a noisy sound can
// be as loud on average without its peaks crowding the mix.
void SoftenPeaks(Samples& s, float drive) {
  ScaleToPeak(s, 1);
  const float k = 1 / std::tanh(drive);
  for (float& v : s) v = std::tanh(v * drive) * k;
}

void ScaleToRms(Samples& s, float rms) {
  double sum = 0;
  for (float v : s) sum += (double)v * v;
  if (sum > 0) {
    float k = rms / (float)std::sqrt(sum / (double)s.size());
    for (float& v : s) v *= k;
  }
}

// The last few milliseconds fall to nothing, so a clip never ends on a click.
Samples FadeOut(Samples s) {
  const size_t n = std::min(s.size(), (size_t)ToSamples(0.015));
  for (size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= (float)i / (float)n;
  return s;
}

engine::SoundClipPtr Clip(std::string name, Samples samples) {
  auto clip = std::make_shared<engine::SoundClip>();
  clip->name = std::move(name);
  clip->samples = std::move(samples);
  return clip;
}

double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// ---- the sounds, their levels set against the music's (kMusicRms).

// The score's gain that brings the whole loop to kMusicRms (the sound tests
// measure it).
constexpr float kMusicGain = 0.368f;

// The music: 28 bars at 100 beats a minute (67.2 s) in four sections, so
// nothing repeats within a stage's first minute: the mallet tune, a bell
// verse over a shaker, the tune low on a reed with a high answer, and a
// quiet bridge of long bells. Folded into a seamless loop.
constexpr double kBeat = 60.0 / 100;
constexpr int kBars = 28;

struct Bar {
  int root;      // bass, MIDI
  int chord[3];  // the pad
  int tune[8];   // melody by eighth notes (0: the last note rings)
};

// clang-format off
constexpr Bar kSong[kBars] = {
  // A: the tune on the mallet
  {48, {60, 64, 67}, {76, 0, 79, 0, 81, 79, 76, 0}}, {45, {57, 60, 64}, {74, 0, 76, 0, 72, 0, 0, 0}},
  {41, {57, 60, 65}, {69, 0, 72, 0, 74, 72, 69, 0}}, {43, {55, 59, 62}, {67, 0, 69, 0, 72, 0, 74, 0}},
  {48, {60, 64, 67}, {76, 0, 79, 0, 81, 79, 76, 0}}, {45, {57, 60, 64}, {74, 0, 76, 0, 79, 0, 0, 0}},
  {41, {57, 60, 65}, {81, 0, 79, 76, 74, 0, 72, 0}}, {43, {55, 59, 62}, {74, 0, 71, 0, 72, 0, 0, 0}},
  // B: a verse on bells, the shaker comes in
  {41, {57, 60, 65}, {69, 0, 72, 0, 77, 0, 76, 0}}, {43, {55, 59, 62}, {74, 0, 0, 0, 71, 0, 74, 0}},
  {40, {55, 59, 64}, {76, 0, 0, 0, 79, 0, 76, 0}}, {45, {57, 60, 64}, {72, 0, 0, 0, 69, 0, 0, 0}},
  {41, {57, 60, 65}, {69, 0, 72, 0, 77, 0, 81, 0}}, {43, {55, 59, 62}, {79, 0, 0, 0, 74, 0, 77, 0}},
  {48, {60, 64, 67}, {76, 0, 72, 0, 79, 0, 76, 0}}, {48, {60, 64, 67}, {72, 0, 0, 0, 0, 0, 0, 0}},
  // A2: the tune low on the reed
  {48, {60, 64, 67}, {64, 0, 67, 0, 69, 67, 64, 0}}, {45, {57, 60, 64}, {62, 0, 64, 0, 60, 0, 0, 0}},
  {41, {57, 60, 65}, {57, 0, 60, 0, 62, 60, 57, 0}}, {43, {55, 59, 62}, {55, 0, 57, 0, 60, 0, 62, 0}},
  // C: the bridge, one long bell a bar
  {45, {57, 60, 64}, {81, 0, 0, 0, 0, 0, 0, 0}}, {41, {57, 60, 65}, {77, 0, 0, 0, 0, 0, 0, 0}},
  {48, {60, 64, 67}, {79, 0, 0, 0, 0, 0, 0, 0}}, {43, {55, 59, 62}, {74, 0, 0, 0, 0, 0, 0, 0}},
  {45, {57, 60, 64}, {76, 0, 0, 0, 72, 0, 0, 0}}, {41, {57, 60, 65}, {72, 0, 0, 0, 69, 0, 0, 0}},
  {43, {55, 59, 62}, {74, 0, 0, 0, 0, 0, 0, 0}}, {43, {55, 59, 62}, {71, 0, 0, 0, 74, 0, 0, 0}},
};
// clang-format on

enum class Section { A, B, A2, C };
Section SectionOf(int bar) { return bar < 8 ? Section::A : bar < 16 ? Section::B : bar < 20 ? Section::A2 : Section::C; }

// A loop as what sounds when, made a stretch at a time: each note and grain
// that sounds in the stretch adds its part, a tail past the end folded round
// to the start.
struct Score {
  int length = 0;  // samples
  float gain = 1;
  std::vector<Note> notes;
  struct NoisyGrain {
    Grain grain;
    Noise noise;  // as it is where the grain starts
  };
  std::vector<NoisyGrain> grains;
};

// Samples [from, from + out.size()) of the loop, within it.
void MakeScorePart(const Score& score, size_t from, std::span<float> out) {
  std::fill(out.begin(), out.end(), 0.f);
  const long begin = (long)from, end = begin + (long)out.size();
  // `add(a, b, to)` adds part [a, b) of a sound `n` long from `start` at `to`.
  auto in_stretch = [&](int start, int n, auto add) {
    for (long at : {(long)start, (long)start - score.length}) {
      const long a = std::max(at, begin), b = std::min(at + n, end);
      if (a < b) add((int)(a - at), (int)(b - at), out.data() + (a - begin));
    }
  };
  for (const Note& note : score.notes)
    in_stretch(ToSamples(note.at), ToSamples(note.seconds), [&](int a, int b, float* to) { AddNotePart(to, note, a, b); });
  for (const Score::NoisyGrain& g : score.grains)
    in_stretch(ToSamples(g.grain.at), ToSamples(g.grain.seconds), [&g](int a, int b, float* to) {
      Noise noise = g.noise;
      AddGrainPart(to, noise, g.grain, a, b);
    });
  for (float& v : out) v *= score.gain;
}

Score Music() {
  Score score;
  score.length = ToSamples(kBars * 4 * kBeat);
  score.gain = kMusicGain;
  Noise noise(21);
  auto note = [&](const Note& n) { score.notes.push_back(n); };
  auto grain = [&](const Grain& g) {
    score.grains.push_back({g, noise});
    for (int i = ToSamples(g.seconds); i > 0; --i) noise.Next();  // as if it were made here
  };
  for (int bar = 0; bar < kBars; ++bar) {
    const Bar& b = kSong[bar];
    const Section sec = SectionOf(bar);
    const double t = bar * 4 * kBeat;
    for (int e = 0; e < 8; ++e) {
      if (!b.tune[e]) continue;
      const double at = t + e * kBeat / 2, hz = Midi(b.tune[e]);
      switch (sec) {
        case Section::A: note({.at = at, .hz = hz, .level = 0.55f, .partials = kMallet, .decay = 4, .seconds = 1.1}); break;
        case Section::B: note({.at = at, .hz = hz, .level = 0.42f, .partials = kBell, .attack = 0.003, .decay = 2.5, .seconds = 1.6}); break;
        case Section::A2: note({.at = at, .hz = hz, .level = 0.5f, .partials = kReed, .attack = 0.03, .decay = 2.2, .seconds = 1.2}); break;
        case Section::C: note({.at = at, .hz = hz, .level = 0.4f, .partials = kBell, .attack = 0.004, .decay = 0.9, .seconds = 3.6}); break;
      }
    }
    if (sec == Section::A2)  // the high answer on beats two and four
      for (int beat : {1, 3})
        note({.at = t + beat * kBeat, .hz = Midi(b.chord[2] + 12), .level = 0.22f, .partials = kMallet, .decay = 6, .seconds = 0.6});
    // The bass: root and octave, held to half notes on the bridge.
    const bool bridge = sec == Section::C;
    note({.at = t, .hz = Midi(b.root), .level = 0.5f, .partials = kWarm, .attack = 0.01, .decay = bridge ? 0.8 : 1.6, .seconds = 2.4});
    note({.at = t + 2 * kBeat, .hz = Midi(b.root + (bridge ? 7 : 12)), .level = 0.3f, .partials = kWarm, .attack = 0.01, .decay = 2.0, .seconds = 1.6});
    for (int k = 0; k < 3; ++k)  // the pad: a slow swell under each bar, fuller on the bridge
      note({.at = t, .hz = Midi(b.chord[k]), .level = bridge ? 0.17f : 0.12f, .attack = 0.6, .decay = 0.45, .seconds = 4 * kBeat + 0.6});
    if (sec == Section::B || sec == Section::A2)  // the shaker: off-beat eighths, softer on the reed
      for (int e = 1; e < 8; e += 2)
        grain({.at = t + e * kBeat / 2, .hz = 7000, .q = 1.2, .level = sec == Section::B ? 0.22f : 0.14f, .attack = 0.004, .decay = 60, .seconds = 0.08});
  }
  return score;
}

// A sharp snap, a scatter of crackles that thin out, a low thump and a crumbly tail.
Samples Break() {
  Samples out;
  Noise noise(7);
  AddGrain(out, noise, {.hz = 3200, .q = 0.7, .decay = 60, .seconds = 0.06});
  double t = 0.012;
  for (int k = 0; k < 16; ++k) {
    float level = 0.7f * std::exp(-0.18f * k) * (0.6f + 0.4f * (noise.Next() + 1) / 2);
    AddGrain(out, noise, {.at = t, .hz = 1500 + 2500 * (noise.Next() + 1) / 2, .q = 1.5, .level = level, .attack = 0.0003, .decay = 300, .seconds = 0.025});
    t += 0.012 + 0.02 * (noise.Next() + 1) / 2 + 0.004 * k;
  }
  Osc thump(90);
  LowPass crumble(700);
  Envelope thump_env(0.002, 14), crumble_env(0.005, 6);
  const int n = ToSamples(0.6);
  Grow(out, (size_t)n);
  for (int i = 0; i < n; ++i)
    out[(size_t)i] += 0.6f * thump_env.Next() * thump.Next() + 0.5f * crumble_env.Next() * crumble.Next(noise.Next());
  ScaleToPeak(out, 0.62f);
  return out;
}

// Bell arpeggio up the major chord, ringing out.
Samples Clear() {
  Samples out;
  const int notes[4] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) AddNote(out, {.at = i * 0.09, .hz = Midi(notes[i]), .partials = kBell, .attack = 0.003, .decay = 3.5, .seconds = 1.2});
  ScaleToPeak(out, 0.4f);
  return out;
}

// Two soft falling notes with a slight waver.
Samples Fail() {
  Samples out;
  const double notes[2][3] = {{Midi(64), 0, 0.28}, {Midi(60), 0.26, 0.8}};
  for (auto& note : notes) {
    const int start = ToSamples(note[1]), n = ToSamples(note[2]);
    Grow(out, (size_t)(start + n));
    Envelope env(0.02, 3.5);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
      double t = (double)i / kRate;
      double hz = note[0] * (1 + 0.004 * std::sin(2 * kPi * 5 * t));
      phase += 2 * kPi * hz / kRate;
      float v = (float)(std::sin(phase) + 0.25 * std::sin(2 * phase) + 0.07 * std::sin(3 * phase));
      out[(size_t)(start + i)] += env.Next() * v;
    }
  }
  ScaleToPeak(out, 0.3f);
  return out;
}

// Two bright bell notes a fifth apart.
Samples Chime() {
  Samples out;
  AddNote(out, {.hz = Midi(88), .partials = kBell, .attack = 0.002, .decay = 6, .seconds = 0.7});
  AddNote(out, {.at = 0.07, .hz = Midi(95), .level = 0.8f, .partials = kBell, .attack = 0.002, .decay = 6, .seconds = 0.7});
  ScaleToPeak(out, 0.32f);
  return out;
}

// Taps at their moments: a grain of noise with a short blip on top.
struct Tap {
  Grain grain;
  Note blip;
};
Samples Taps(uint32_t seed, std::initializer_list<Tap> taps, float peak) {
  Samples out;
  Noise noise(seed);
  for (const Tap& t : taps) {
    AddGrain(out, noise, t.grain);
    AddNote(out, t.blip);
  }
  ScaleToPeak(out, peak);
  return out;
}

// A soft tick: a band of noise and a little high blip, over in 30 ms.
Samples Click() {
  return Taps(3, {{{.hz = 3500, .q = 1.2, .decay = 220, .seconds = 0.03}, {.hz = 1800, .level = 0.35f, .attack = 0.0005, .decay = 160, .seconds = 0.03}}}, 0.5f);
}

// A bubble pop: a quick upward glide with a breath of noise.
Samples Pop() {
  Samples out((size_t)ToSamples(0.12), 0.f);
  Noise noise(5);
  LowPass air(2500);
  Envelope tone(0.001, 45), breath(0.0005, 120);
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = (double)i / kRate;
    double hz = 320 + 780 * (1 - std::exp(-t / 0.012));
    phase += 2 * kPi * hz / kRate;
    out[i] = tone.Next() * (float)std::sin(phase) + 0.25f * breath.Next() * air.Next(noise.Next());
  }
  ScaleToPeak(out, 0.3f);
  return out;
}

// The stars of a clear: one bell tone per star, each higher, after the
// clear arpeggio has sounded.
Samples Stars(int count) {
  Samples out;
  const int notes[3] = {79, 84, 88};  // G5, C6, E6
  for (int k = 0; k < count; ++k) AddNote(out, {.at = 0.3 + 0.22 * k, .hz = Midi(notes[k]), .partials = kBell, .attack = 0.003, .decay = 4, .seconds = 0.8});
  ScaleToPeak(out, 0.3f);
  return out;
}

// The needle on the candy: grainy band-passed noise with an uneven grain,
// folded so that it loops without a seam.
Samples Scrape() {
  const int n = ToSamples(1.2), fold = ToSamples(0.1);
  Samples raw((size_t)(n + fold), 0.f);
  Noise noise(9);
  BandPass hiss(2400, 0.9), body(700, 1.4);
  LowPass grain(30);
  for (size_t i = 0; i < raw.size(); ++i) {
    float g = 0.5f + std::fabs(grain.Next(noise.Next())) * 12;
    double t = (double)i / kRate;
    float wobble = 0.8f + 0.2f * (float)std::sin(2 * kPi * 2.5 * t);
    raw[i] = g * wobble * (hiss.Next(noise.Next()) + 0.6f * body.Next(noise.Next()));
  }
  Samples out(raw.begin(), raw.begin() + n);
  for (int i = 0; i < fold; ++i) {  // equal-power cross-fade of the end into the start
    float a = (float)i / fold;
    out[(size_t)i] = std::sqrt(a) * raw[(size_t)i] + std::sqrt(1 - a) * raw[(size_t)(n + i)];
  }
  SoftenPeaks(out, 2.5f);
  ScaleToRms(out, 0.105f);
  return out;
}

// The countdown's tick: a dry wooden tap.
Samples Tick() {
  return Taps(13, {{{.hz = 2200, .q = 3, .decay = 260, .seconds = 0.04}, {.hz = 1050, .level = 0.5f, .attack = 0.0005, .decay = 120, .seconds = 0.05}}}, 0.42f);
}

// The last seconds: a brighter double tap, the second a step higher.
Samples UrgentTick() {
  auto tap = [](double at, double hz) {
    return Tap{{.at = at, .hz = 3000, .q = 2.5, .decay = 200, .seconds = 0.05},
               {.at = at, .hz = hz, .level = 0.8f, .partials = kBell, .attack = 0.0005, .decay = 40, .seconds = 0.12}};
  };
  return Taps(17, {tap(0, 1480), tap(0.11, 1760)}, 0.42f);
}

// The candy under strain: slow stick-slip creaks (trains of tiny clicks
// through two woody resonances, their rate gliding) over a faint crackle,
// folded so that it loops without a seam. Its level is set by how close
// the candy is to breaking.
Samples Creak() {
  Samples out((size_t)ToSamples(1.6), 0.f);
  Noise noise(19);
  struct Event {
    double at, seconds, from_hz, to_hz;
  };
  const Event events[] = {{0.05, 0.42, 55, 120}, {0.62, 0.3, 90, 60}, {1.05, 0.45, 70, 150}};
  for (const Event& e : events) {
    BandPass low(650, 5), high(1500, 7);
    const int start = ToSamples(e.at), n = ToSamples(e.seconds);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
      const double u = (double)i / n;
      phase += (e.from_hz + (e.to_hz - e.from_hz) * u) / kRate;
      float pulse = 0;
      if (phase >= 1) {
        phase -= 1;
        pulse = 0.6f + 0.4f * (noise.Next() + 1) / 2;  // uneven slips
      }
      const float env = (float)std::sin(kPi * u);
      out[(size_t)(start + i) % out.size()] += env * (low.Next(pulse) + 0.6f * high.Next(pulse));
    }
  }
  for (int k = 0; k < 14; ++k)
    AddGrain(out, noise, {.at = 1.6 * (noise.Next() + 1) / 2, .hz = 2500 + 1500 * (noise.Next() + 1) / 2, .q = 2, .level = 0.15f, .decay = 400, .seconds = 0.02, .wrap = true});
  SoftenPeaks(out, 3);
  ScaleToRms(out, 0.05f);
  return out;
}

// A short knock: a low thump under a little filtered noise, quickly gone;
// a 2 ms rise so it starts without a click.
Samples Knock() {
  const int n = kRate / 7;
  Samples out;
  uint32_t seed = 11;
  float prev = 0;
  for (int i = 0; i < n; ++i) {
    float t = (float)i / kRate;
    seed = seed * 1664525u + 1013904223u;
    float noise = (float)(seed >> 8) / 8388608.f - 1;
    prev = prev * 0.7f + noise * 0.3f;
    float thump = std::sin(2 * 3.14159265f * 110 * t);
    out.push_back((0.35f * prev + 0.3f * thump) * std::exp(-t * 28) * std::min(1.f, t / 0.002f));
  }
  return out;
}

// The effects by name; `clip(name, make)` turns each into a clip, `make`
// giving its samples.
template <class MakeClip>
Sounds NameEffects(MakeClip clip) {
  Sounds s;
  s.break_sound = clip("break", [] { return FadeOut(Break()); });
  s.clear_sound = clip("clear", [] { return FadeOut(Clear()); });
  s.fail_sound = clip("fail", [] { return FadeOut(Fail()); });
  s.pick_sound = clip("pick", [] { return FadeOut(Chime()); });
  s.click_sound = clip("click", [] { return FadeOut(Click()); });
  s.pop_sound = clip("pop", [] { return FadeOut(Pop()); });
  for (int k = 1; k <= 3; ++k)
    s.star_sounds.push_back(clip("stars " + std::to_string(k), [k] { return FadeOut(Stars(k)); }));
  s.scrape_sound = clip("scrape", [] { return Scrape(); });
  s.mark_sound = clip("mark", [] { return FadeOut(Knock()); });
  s.tick_sound = clip("tick", [] { return FadeOut(Tick()); });
  s.urgent_tick_sound = clip("tick urgent", [] { return FadeOut(UrgentTick()); });
  s.creak_sound = clip("creak", [] { return Creak(); });
  return s;
}

// The music is made as it plays, a piece at a time: over a minute of it
// would otherwise be made before the first frame.
engine::SoundClipPtr MusicClip() {
  auto clip = std::make_shared<engine::SoundClip>();
  clip->name = "music";
  auto score = std::make_shared<const Score>(Music());
  clip->length = (size_t)score->length;
  clip->make = [score](size_t from, std::span<float> out) { MakeScorePart(*score, from, out); };
  return clip;
}
}  // namespace

const Sounds& GameSounds() {
  static const Sounds sounds = [] {
#ifdef __EMSCRIPTEN__
    // The page has one thread and plays nothing before the first touch: the
    // effects are made in the frame after the first, before it takes input;
    // until then each clip is there, empty.
    std::vector<std::pair<std::shared_ptr<engine::SoundClip>, std::function<Samples()>>> later;
    Sounds s = NameEffects([&later](std::string name, auto make) {
      auto clip = std::make_shared<engine::SoundClip>();
      clip->name = std::move(name);
      later.emplace_back(clip, make);
      return engine::SoundClipPtr(clip);
    });
    engine::AfterFirstFrame([later] {
      for (auto& [clip, make] : later) clip->samples = make();
    });
    s.music = MusicClip();
    return s;
#else
    // Every effect made side by side, then named in the same order.
    std::vector<std::future<engine::SoundClipPtr>> made;
    NameEffects([&made](std::string name, auto make) {
      made.push_back(engine::StartAside([name = std::move(name), make] { return Clip(name, make()); }));
      return engine::SoundClipPtr{};
    });
    engine::SoundClipPtr music = MusicClip();
    size_t next = 0;
    Sounds s = NameEffects([&](std::string, auto) { return made[next++].get(); });
    s.music = std::move(music);
    return s;
#endif
  }();
  return sounds;
}

const Sounds& QuietSounds() {
  static const Sounds sounds = [] {
    auto quiet = [](std::string name, auto) { return Clip(std::move(name), Samples(64, 0.f)); };
    Sounds s = NameEffects(quiet);
    s.music = quiet("music", 0);
    return s;
  }();
  return sounds;
}

}  // namespace content
