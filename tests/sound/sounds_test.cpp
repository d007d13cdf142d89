// The sounds made by code: heard, within range, without clicks, and the
// music under the effects.
#include "content/sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace {
double Rms(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += (double)v * v;
  return s.empty() ? 0 : std::sqrt(sum / (double)s.size());
}
float Peak(const std::vector<float>& s) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  return m;
}
// The loudest stretch of 10 ms: how loud a sound is while it sounds.
double LoudestRms(const std::vector<float>& s) {
  const size_t w = 441;
  double best = 0;
  for (size_t i = 0; i + w <= s.size(); i += w / 2)
    best = std::max(best, Rms(std::vector<float>(s.begin() + (long)i, s.begin() + (long)(i + w))));
  return best;
}
}  // namespace

TEST(Sounds, EachIsHeardInRangeAndEndsWithoutAClick) {
  const content::Sounds& s = content::GameSounds();
  std::vector<engine::SoundClipPtr> one_shots = {s.break_sound, s.clear_sound, s.fail_sound,
                                                 s.pick_sound,  s.click_sound, s.pop_sound, s.mark_sound,
                                                 s.tick_sound,  s.urgent_tick_sound};
  one_shots.insert(one_shots.end(), s.star_sounds.begin(), s.star_sounds.end());
  ASSERT_EQ(s.star_sounds.size(), 3u);
  for (const auto& clip : one_shots) {
    SCOPED_TRACE(clip->name);
    ASSERT_FALSE(clip->samples.empty());
    EXPECT_GT(Peak(clip->samples), 0.15f);
    EXPECT_LE(Peak(clip->samples), 0.7f);  // room for the music and a second effect
    EXPECT_LT(std::fabs(clip->samples.front()), 0.01f);
    EXPECT_LT(std::fabs(clip->samples.back()), 0.001f);
    EXPECT_LT(clip->samples.size(), 44100u * 2);
  }
}

TEST(Sounds, LoopsJoinWithoutASeam) {
  const content::Sounds& s = content::GameSounds();
  for (const auto& clip : {s.music, s.scrape_sound, s.creak_sound}) {
    SCOPED_TRACE(clip->name);
    const std::vector<float> v = engine::AllSamples(*clip);
    ASSERT_GT(v.size(), 44100u / 2);
    // The step from the last sample to the first is no bigger than the
    // steps inside the clip.
    float biggest = 0;
    for (size_t i = 1; i < v.size(); ++i) biggest = std::max(biggest, std::fabs(v[i] - v[i - 1]));
    EXPECT_LE(std::fabs(v.front() - v.back()), biggest);
  }
}

TEST(Sounds, TheMusicMadeInPiecesIsTheWholeLoopAtItsLevel) {
  const engine::SoundClip& music = *content::GameSounds().music;
  ASSERT_TRUE(music.make) << "the music is made as it plays";
  const std::vector<float> whole = engine::AllSamples(music);
  EXPECT_NEAR(Rms(whole), content::kMusicRms, content::kMusicRms * 0.02);
  // Pieces of uneven sizes from all over the loop, its end (where the tails
  // fold round) and its start included, each alike wherever it was cut.
  const size_t n = whole.size();
  const std::pair<size_t, size_t> pieces[] = {{0, 1}, {0, 4096}, {3, 4093}, {12345, 777}, {n / 2, 1000},
                                              {n - 4096, 4096}, {n - 5, 5}, {n - 1, 1}};
  for (auto [from, size] : pieces) {
    SCOPED_TRACE(testing::Message() << "from " << from << ", " << size << " samples");
    std::vector<float> piece(size, 99.f);
    engine::ReadClip(music, from, piece);
    float worst = 0;
    for (size_t i = 0; i < size; ++i) worst = std::max(worst, std::fabs(piece[i] - whole[from + i]));
    EXPECT_LT(worst, 1e-5f);
  }
}

double Db(double ratio) { return 20 * std::log10(ratio); }

TEST(Sounds, EffectsSitAboutNineDecibelsOverTheMusicAndTheScrapeLiftsItBySix) {
  const content::Sounds& s = content::GameSounds();
  const double music = Rms(engine::AllSamples(*s.music)) * content::kMusicVolume;  // as heard
  std::vector<double> over;
  for (const auto& clip : {s.break_sound, s.clear_sound, s.fail_sound, s.pick_sound, s.click_sound, s.pop_sound,
                           s.mark_sound, s.tick_sound, s.urgent_tick_sound, s.star_sounds[2]}) {
    SCOPED_TRACE(clip->name);
    const double db = Db(LoudestRms(clip->samples) / music);
    EXPECT_GE(db, 6);  // heard over the music
    EXPECT_LE(db, 13);  // without jumping out of it
    over.push_back(db);
  }
  std::sort(over.begin(), over.end());
  const double median = (over[over.size() / 2 - 1] + over[over.size() / 2]) / 2;
  EXPECT_GE(median, 8);
  EXPECT_LE(median, 10);
  // The scrape at its moving level, mixed with the music, against the music alone.
  const double scrape = Rms(s.scrape_sound->samples);
  EXPECT_GE(10 * std::log10((scrape * scrape + music * music) / (music * music)), 6);
  EXPECT_GT(LoudestRms(s.urgent_tick_sound->samples), LoudestRms(s.tick_sound->samples) * 1.2)
      << "the last seconds tick louder";
}

namespace {
// In-place radix-2 transform; `inverse` without the 1/n.
void Fft(std::vector<std::complex<double>>& a, bool inverse) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double ang = 2 * 3.14159265358979323846 / (double)len * (inverse ? 1 : -1);
    const std::complex<double> w(std::cos(ang), std::sin(ang));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wk(1);
      for (size_t k = 0; k < len / 2; ++k, wk *= w) {
        auto u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// How alike the loop is to itself shifted by each lag, wrapping round
// (1: the same). Worked on an 8-sample average (to 2.7 kHz), which keeps the
// bass, the pad and the melody's fundamentals.
std::vector<double> LoopAutocorrelation(const std::vector<float>& loop, int decimate) {
  std::vector<double> x(loop.size() / (size_t)decimate);
  for (size_t i = 0; i < x.size(); ++i)
    for (int k = 0; k < decimate; ++k) x[i] += loop[i * (size_t)decimate + (size_t)k];
  size_t m = 1;
  while (m < 2 * x.size()) m <<= 1;
  std::vector<std::complex<double>> f(m);
  for (size_t i = 0; i < x.size(); ++i) f[i] = x[i];
  Fft(f, false);
  for (auto& v : f) v = std::norm(v);
  Fft(f, true);
  // Circular: the part shifted past the end comes round to the start.
  const size_t n = x.size();
  std::vector<double> r(n);
  for (size_t lag = 0; lag < n; ++lag) r[lag] = (f[lag].real() + (lag ? f[n - lag].real() : 0)) / f[0].real();
  return r;
}
}  // namespace

TEST(Sounds, TheMusicPlaysAMinuteBeforeItRepeats) {
  const std::vector<float> loop = engine::AllSamples(*content::GameSounds().music);
  ASSERT_GE(loop.size(), 60u * 44100u);
  const int decimate = 8;
  const std::vector<double> r = LoopAutocorrelation(loop, decimate);
  const double rate = 44100.0 / decimate;
  double worst = 0, worst_at = 0;
  for (size_t lag = (size_t)(0.3 * rate); lag < r.size() && lag < (size_t)(60 * rate); ++lag)
    if (r[lag] > worst) worst = r[lag], worst_at = (double)lag / rate;
  EXPECT_LT(worst, 0.8) << "the music nearly repeats after " << worst_at << " s";
  // The measure finds a repeat where there is one: the same loop twice over.
  std::vector<float> twice(loop.begin(), loop.begin() + (long)(loop.size() / 2 / decimate * decimate));
  twice.insert(twice.end(), twice.begin(), twice.end());
  const std::vector<double> r2 = LoopAutocorrelation(twice, decimate);
  EXPECT_GT(r2[r2.size() / 2], 0.999);
}

TEST(Sounds, EachStarRingsHigherThanTheOneBefore) {
  // Dominant frequency of each tone by zero crossings over its first 50 ms.
  const auto& three = content::GameSounds().star_sounds[2]->samples;
  auto pitch = [&](double at) {
    size_t from = (size_t)(at * 44100), to = from + 2205;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) crossings += (three[i - 1] < 0) != (three[i] < 0);
    return crossings / 2 / 0.05;
  };
  double first = pitch(0.31), second = pitch(0.53), third = pitch(0.75);
  EXPECT_GT(first, 600);
  EXPECT_GT(second, first * 1.2);
  EXPECT_GT(third, second * 1.1);
}
