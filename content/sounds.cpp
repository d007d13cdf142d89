#include "content/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/aside.h"

namespace content {
namespace {
constexpr double kPi = 3.14159265358979323846;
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

// One overtone of a struck note: frequency ratio, level, extra fall per second.
struct Partial {
  double ratio, level, decay;
};
const std::initializer_list<Partial> kBell = {{1, 1, 0}, {2.0, 0.35, 4}, {3.0, 0.12, 8}, {4.16, 0.06, 14}};
const std::initializer_list<Partial> kMallet = {{1, 1, 0}, {3.0, 0.08, 18}, {4.0, 0.12, 30}};
const std::initializer_list<Partial> kWarm = {{1, 1, 0}, {2.0, 0.25, 2}, {3.0, 0.07, 4}};

// Adds gain * envelope * sine to out[0, n), n rounded up to a multiple of 4:
// four samples a step from four rotating phasors, so the step's work does
// not wait on the one before (a few milliseconds for every sound).
void AddPartial(float* out, int n, double hz, double gain, double attack, double fall) {
  const double w = 2 * kPi * hz / kRate;
  double c[4], s[4];
  for (int k = 0; k < 4; ++k) {
    c[k] = std::cos(w * k);
    s[k] = std::sin(w * k);
  }
  const double dc = std::cos(4 * w), ds = std::sin(4 * w);
  const double step_fall = std::exp(-fall / kRate), rise = 1.0 / std::max(1.0, attack * kRate);
  double level[4];
  for (int k = 0; k < 4; ++k) level[k] = gain * std::pow(step_fall, k);
  const double fall4 = std::pow(step_fall, 4);
  for (int i = 0; i < n; i += 4) {
    for (int k = 0; k < 4; ++k) {
      double ramp = std::min(1.0, (i + k) * rise);
      out[i + k] += (float)(ramp * level[k] * s[k]);
      double nc = c[k] * dc - s[k] * ds;
      s[k] = s[k] * dc + c[k] * ds;
      c[k] = nc;
      level[k] *= fall4;
    }
  }
}

// Adds a note of layered partials at `at` seconds. Its last quarter fades
// out, so a cut-short note ends without a click; a partial stops once it
// has died away. `wrap` folds the tail round to the start (a seamless loop).
void AddNote(Samples& out, double at, double hz, float level, std::initializer_list<Partial> partials,
             double attack, double decay, double seconds, bool wrap = false) {
  const int start = ToSamples(at), n = ToSamples(seconds), release = std::max(1, n / 4);
  if (!wrap) Grow(out, (size_t)(start + n));
  Samples note((size_t)n + 3, 0.f);
  for (const Partial& p : partials) {
    if (hz * p.ratio > kRate * 0.45) continue;
    const double fall = decay + p.decay;
    const int len = fall > 0 ? std::min(n, ToSamples(attack + 9.2 / fall)) : n;  // to 1/10000
    AddPartial(note.data(), len, hz * p.ratio, level * p.level, attack, fall);
  }
  for (int i = n - release; i < n; ++i) note[(size_t)i] *= (float)(n - i) / (float)release;
  size_t to = (size_t)start % out.size();
  for (int i = 0; i < n; ++i) {
    out[to] += note[(size_t)i];
    if (++to == out.size()) to = 0;
  }
}

// Band-passed noise grain (a crackle, a tick) at `at` seconds.
void AddGrain(Samples& out, Noise& noise, double at, double hz, double q, float level, double attack, double decay, double seconds) {
  const int start = ToSamples(at), n = ToSamples(seconds);
  Grow(out, (size_t)(start + n));
  BandPass bp(hz, q);
  Envelope env(attack, decay);
  for (int i = 0; i < n; ++i) out[(size_t)(start + i)] += level * env.Next() * bp.Next(noise.Next());
}

void ScaleToPeak(Samples& s, float peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (float& v : s) v *= peak / m;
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

// ---- the sounds. Levels: effects peak at 0.25-0.6, the music stays under
// them (about 0.1 at its peak once the music source's volume is applied).

// Four bars on a pentatonic tune over C, A minor, F and G, mallet melody,
// a round bass and a quiet pad; folded into a seamless loop.
Samples Music() {
  const double beat = 60.0 / 100;  // 100 beats a minute
  Samples out((size_t)ToSamples(16 * beat), 0.f);
  // Melody by eighth notes (MIDI numbers; 0 lets the last note ring).
  const int tune[32] = {76, 0, 79, 0, 81, 79, 76, 0, 74, 0, 76, 0, 72, 0, 0, 0,
                        69, 0, 72, 0, 74, 72, 69, 0, 67, 0, 69, 0, 72, 0, 74, 0};
  for (int i = 0; i < 32; ++i)
    if (tune[i]) AddNote(out, i * beat / 2, Midi(tune[i]), 0.55f, kMallet, 0.004, 4, 1.1, true);
  const int roots[4] = {48, 45, 41, 43};  // C3, A2, F2, G2
  const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {57, 60, 65}, {55, 59, 62}};
  for (int bar = 0; bar < 4; ++bar) {
    double t = bar * 4 * beat;
    AddNote(out, t, Midi(roots[bar]), 0.5f, kWarm, 0.01, 1.6, 2.4, true);
    AddNote(out, t + 2 * beat, Midi(roots[bar] + 12), 0.3f, kWarm, 0.01, 2.0, 1.6, true);
    for (int k = 0; k < 3; ++k)  // the pad: a slow swell under each bar
      AddNote(out, t, Midi(chords[bar][k]), 0.12f, {{1, 1, 0}}, 0.6, 0.45, 4 * beat + 0.6, true);
  }
  ScaleToPeak(out, 0.16f);
  return out;
}

// A sharp snap, a scatter of crackles that thin out, a low thump and a crumbly tail.
Samples Break() {
  Samples out;
  Noise noise(7);
  AddGrain(out, noise, 0, 3200, 0.7, 1.0f, 0.0005, 60, 0.06);
  double t = 0.012;
  for (int k = 0; k < 16; ++k) {
    float level = 0.7f * std::exp(-0.18f * k) * (0.6f + 0.4f * (noise.Next() + 1) / 2);
    AddGrain(out, noise, t, 1500 + 2500 * (noise.Next() + 1) / 2, 1.5, level, 0.0003, 300, 0.025);
    t += 0.012 + 0.02 * (noise.Next() + 1) / 2 + 0.004 * k;
  }
  Osc thump(90);
  LowPass crumble(700);
  Envelope thump_env(0.002, 14), crumble_env(0.005, 6);
  const int n = ToSamples(0.6);
  Grow(out, (size_t)n);
  for (int i = 0; i < n; ++i)
    out[(size_t)i] += 0.6f * thump_env.Next() * thump.Next() + 0.5f * crumble_env.Next() * crumble.Next(noise.Next());
  ScaleToPeak(out, 0.6f);
  return out;
}

// Bell arpeggio up the major chord, ringing out.
Samples Clear() {
  Samples out;
  const int notes[4] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) AddNote(out, i * 0.09, Midi(notes[i]), 1.0f, kBell, 0.003, 3.5, 1.2);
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
  AddNote(out, 0, Midi(88), 1.0f, kBell, 0.002, 6, 0.7);
  AddNote(out, 0.07, Midi(95), 0.8f, kBell, 0.002, 6, 0.7);
  ScaleToPeak(out, 0.32f);
  return out;
}

// A soft tick: a band of noise and a little high blip, over in 30 ms.
Samples Click() {
  Samples out;
  Noise noise(3);
  AddGrain(out, noise, 0, 3500, 1.2, 1.0f, 0.0005, 220, 0.03);
  AddNote(out, 0, 1800, 0.35f, {{1, 1, 0}}, 0.0005, 160, 0.03);
  ScaleToPeak(out, 0.22f);
  return out;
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
  ScaleToPeak(out, 0.35f);
  return out;
}

// The stars of a clear: one bell tone per star, each higher, after the
// clear arpeggio has sounded.
Samples Stars(int count) {
  Samples out;
  const int notes[3] = {79, 84, 88};  // G5, C6, E6
  for (int k = 0; k < count; ++k) AddNote(out, 0.3 + 0.22 * k, Midi(notes[k]), 1.0f, kBell, 0.003, 4, 0.8);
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
  ScaleToRms(out, 0.022f);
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

// The clips by name; `clip(name, make)` turns each into a clip, `make`
// giving its samples.
template <class MakeClip>
Sounds NameSounds(MakeClip clip) {
  Sounds s;
  s.music = clip("music", [] { return Music(); });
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
  return s;
}
}  // namespace

const Sounds& GameSounds() {
  static const Sounds sounds = [] {
    // Every clip made side by side (the music takes longest), then named in
    // the same order.
    std::vector<std::future<engine::SoundClipPtr>> made;
    NameSounds([&made](std::string name, auto make) {
      made.push_back(engine::StartAside([name = std::move(name), make] { return Clip(name, make()); }));
      return engine::SoundClipPtr{};
    });
    size_t next = 0;
    return NameSounds([&](std::string, auto) { return made[next++].get(); });
  }();
  return sounds;
}

const Sounds& QuietSounds() {
  static const Sounds sounds = NameSounds([](std::string name, auto) { return Clip(std::move(name), Samples(64, 0.f)); });
  return sounds;
}

}  // namespace content
