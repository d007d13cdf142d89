// The sounds made by code: heard, within range, without clicks, and the
// music under the effects.
#include "content/sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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
                                                 s.pick_sound,  s.click_sound, s.pop_sound, s.mark_sound};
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
  for (const auto& clip : {s.music, s.scrape_sound}) {
    SCOPED_TRACE(clip->name);
    const auto& v = clip->samples;
    ASSERT_GT(v.size(), 44100u / 2);
    // The step from the last sample to the first is no bigger than the
    // steps inside the clip.
    float biggest = 0;
    for (size_t i = 1; i < v.size(); ++i) biggest = std::max(biggest, std::fabs(v[i] - v[i - 1]));
    EXPECT_LE(std::fabs(v.front() - v.back()), biggest);
  }
}

TEST(Sounds, TheMusicStaysUnderTheEffectsAndTheScrapeIsSoft) {
  const content::Sounds& s = content::GameSounds();
  const double music = LoudestRms(s.music->samples);
  for (const auto& clip : {s.break_sound, s.clear_sound, s.fail_sound, s.pick_sound, s.pop_sound}) {
    SCOPED_TRACE(clip->name);
    EXPECT_GT(LoudestRms(clip->samples), music * 1.5);
  }
  EXPECT_LT(Rms(s.scrape_sound->samples), Rms(s.music->samples));
  EXPECT_GT(Rms(s.scrape_sound->samples), 0.01);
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
