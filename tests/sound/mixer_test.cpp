// The mixer plays a clip made as it plays exactly as the same clip made
// whole: across its pieces, round its loop, and to its end.
#include <gtest/gtest.h>

#include <memory>

#include "engine/sdl_audio.h"

namespace {
constexpr size_t kLength = 10007;  // not a multiple of any piece or block size

float At(size_t i) { return (float)(i % 613) / 613.f - 0.5f; }

engine::SoundClipPtr WholeClip() {
  auto clip = std::make_shared<engine::SoundClip>();
  clip->name = "whole";
  for (size_t i = 0; i < kLength; ++i) clip->samples.push_back(At(i));
  return clip;
}

struct MadeCount {
  int calls = 0;
  size_t samples = 0;
};

engine::SoundClipPtr MadeClip(std::shared_ptr<MadeCount> count) {
  auto clip = std::make_shared<engine::SoundClip>();
  clip->name = "made";
  clip->length = kLength;
  clip->make = [count](size_t from, std::span<float> out) {
    ++count->calls;
    count->samples += out.size();
    for (size_t i = 0; i < out.size(); ++i) out[i] = At(from + i);
  };
  return clip;
}

// Mixes `total` samples in blocks of `block`, as the device asks.
std::vector<float> Mixed(engine::SdlAudio& mixer, size_t total, int block) {
  std::vector<float> out(total);
  for (size_t at = 0; at < total; at += (size_t)block) mixer.Mix(out.data() + at, (int)std::min<size_t>(block, total - at));
  return out;
}
}  // namespace

TEST(Mixer, AClipMadeAsItPlaysSoundsAsTheWholeClip) {
  struct Case {
    bool loop;
    int block;
  };
  for (Case c : {Case{true, 1024}, Case{true, 333}, Case{false, 1024}, Case{false, 4096}}) {
    SCOPED_TRACE(testing::Message() << (c.loop ? "looped" : "once") << ", blocks of " << c.block);
    const size_t total = 3 * kLength + 500;
    auto count = std::make_shared<MadeCount>();
    engine::SdlAudio whole_mixer{engine::SdlAudio::MixOnly{}}, made_mixer{engine::SdlAudio::MixOnly{}};
    whole_mixer.Play(1, WholeClip(), 0.5f, c.loop, false);
    made_mixer.Play(1, MadeClip(count), 0.5f, c.loop, false);
    const std::vector<float> whole = Mixed(whole_mixer, total, c.block), made = Mixed(made_mixer, total, c.block);
    for (size_t i = 0; i < total; ++i) {
      const float expected = i < kLength || c.loop ? 0.5f * At(i % kLength) : 0.f;
      ASSERT_FLOAT_EQ(whole[i], expected) << "sample " << i;
      ASSERT_FLOAT_EQ(made[i], expected) << "sample " << i;
    }
    // Each sample made once a time round, in pieces (not sample by sample),
    // at most a piece ahead of what was heard.
    const size_t heard = c.loop ? total : kLength;
    EXPECT_GE(count->samples, heard);
    EXPECT_LT(count->samples, heard + kLength);
    EXPECT_LE(count->calls, (int)(heard / 1024) + 4);
  }
}

TEST(Mixer, AMutedClipMadeAsItPlaysIsNotMade) {
  auto count = std::make_shared<MadeCount>();
  engine::SdlAudio mixer{engine::SdlAudio::MixOnly{}};
  mixer.Play(1, MadeClip(count), 1, true, true);
  const std::vector<float> out = Mixed(mixer, 5000, 1024);
  for (float v : out) ASSERT_EQ(v, 0.f);
  EXPECT_EQ(count->calls, 0);
  mixer.SetMute(1, false);  // heard from where it has got to
  const std::vector<float> heard = Mixed(mixer, 100, 100);
  for (size_t i = 0; i < heard.size(); ++i) ASSERT_FLOAT_EQ(heard[i], At(5000 + i)) << i;
}
