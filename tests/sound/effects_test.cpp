// What the effects ask of the sound device: a voice per one-shot, one voice
// per held loop, nothing while muted, and the scrape's level following the
// needle.
#include <gtest/gtest.h>

#include <map>

#include "engine/sound_effects.h"
#include "tests/common/game_session.h"

namespace {
// The device as the effects see it: what plays, at what level.
struct RecordingSink : engine::AudioSink {
  struct Voice {
    std::string name;
    float volume;
    bool loop;
  };
  // A voice stays here until Stop erases it, because the sink never ends a clip by itself.
  // Presence therefore means started and not stopped, and one-shots remain countable however many
  // frames pass.
  std::map<uint64_t, Voice> playing;
  // Counts every Play and never goes down, so a loop started again on the same voice shows here
  // even though the map would look unchanged.
  int started = 0;
  void Play(uint64_t voice, engine::SoundClipPtr clip, float volume, bool loop, bool) override {
    playing[voice] = {clip->name, volume, loop};
    ++started;
  }
  void Stop(uint64_t voice) override { playing.erase(voice); }
  void SetMute(uint64_t, bool) override {}
  void SetVolume(uint64_t voice, float volume) override {
    // A level for a voice that is not playing is dropped. Writing through operator[] instead would
    // invent an entry and make a stopped voice look alive.
    if (auto it = playing.find(voice); it != playing.end()) it->second.volume = volume;
  }
  // Gives the first match in voice order. The pointer refers into the map, so it dangles once that
  // voice is stopped.
  const Voice* Find(const std::string& name) const {
    for (auto& [id, v] : playing)
      if (v.name == name) return &v;
    return nullptr;
  }
};

engine::SoundClipPtr Clip(const std::string& name) {
  auto c = std::make_shared<engine::SoundClip>();
  c->name = name;
  c->samples.assign(100, 0.1f);
  return c;
}

class Effects : public ::testing::Test {
 protected:
  void SetUp() override { engine::SetAudioSink(&sink_); }
  void TearDown() override {
    // The loop is let go while the sink is still set. The sink is a member of the fixture, so it
    // must be withdrawn before the fixture is destroyed.
    engine::HoldEffectLoop("test loop", false);
    engine::SetEffectsMuted(nullptr);
    engine::SetAudioSink(nullptr);
  }
  RecordingSink sink_;
};
}  // namespace

TEST_F(Effects, OneShotsOverlapLoopsStartOnceAndMutedPlaysNothing) {
  engine::SetEffect("test shot", Clip("shot"), 0.5f);
  engine::SetEffect("test loop", Clip("loop"));
  bool muted = false;
  // Captured by reference, so changing the local later switches the mute without registering
  // again.
  engine::SetEffectsMuted([&] { return muted; });

  engine::PlayEffect("test shot");
  engine::PlayEffect("test shot");
  EXPECT_EQ(sink_.playing.size(), 2u) << "a second shot does not cut the first";
  for (auto& [id, v] : sink_.playing) EXPECT_FLOAT_EQ(v.volume, 0.5f);
  engine::PlayEffect("no such effect");
  EXPECT_EQ(sink_.started, 2);

  // Three holds add one start to the two shots: 2 + 1 = 3.
  for (int i = 0; i < 3; ++i) engine::HoldEffectLoop("test loop", true);
  EXPECT_EQ(sink_.started, 3);
  ASSERT_NE(sink_.Find("loop"), nullptr);
  EXPECT_TRUE(sink_.Find("loop")->loop);
  engine::SetEffectLoopLevel("test loop", 0.25f);
  EXPECT_FLOAT_EQ(sink_.Find("loop")->volume, 0.25f);

  muted = true;  // switched off while the loop plays: the next hold stops it
  engine::HoldEffectLoop("test loop", true);
  EXPECT_EQ(sink_.Find("loop"), nullptr);
  engine::PlayEffect("test shot");
  EXPECT_EQ(sink_.started, 3);
  EXPECT_FALSE(engine::EffectLoopPlaying("test loop"));
}

TEST_F(Effects, TheScrapeIsFainterWhileTheNeedleStands) {
  GameSession session("effects", Build::Play);
  session.Start();
  session.Run("frames 2\npress\nframes 60");
  const RecordingSink::Voice* scrape = sink_.Find("scrape");
  ASSERT_NE(scrape, nullptr);
  // Copied out, because later level changes are written into the same Voice.
  const float standing = scrape->volume;
  // Each drag gets a single frame, so the level is read while the needle is still moving.
  session.Run("drag 6 0\nframes 1\ndrag 6 0\nframes 1");
  const float moving = sink_.Find("scrape")->volume;
  EXPECT_LT(standing, 0.5f);
  EXPECT_GT(moving, standing * 1.5f);
  session.Run("release\nframes 1");
  EXPECT_EQ(sink_.Find("scrape"), nullptr);
}

TEST_F(Effects, TheCreakRisesAsTheCutStraysTowardsTheShapesInside) {
  GameSession session("effects", Build::Play);
  session.Start();
  // Stage 1's circle, radius 1.3 about the middle; the cut touches the
  // breakable inside 0.22 in from the line.
  session.Run("frames 2\npress\nneedle-to 0 -1.3\nframes 30");
  EXPECT_EQ(sink_.Find("creak"), nullptr) << "none on the line";
  float before = 0;
  // All three depths stay short of the breakable at 0.22. The needle goes to y = -1.17, -1.13 and
  // -1.10.
  for (float in : {0.13f, 0.17f, 0.2f}) {
    SCOPED_TRACE(in);
    char to[64];
    std::snprintf(to, sizeof to, "needle-to 0 %.3f\nframes 30", -1.3f + in);
    session.Run(to);
    // Looked up afresh each round, since a creak stopped and restarted would leave an old pointer
    // dangling.
    const RecordingSink::Voice* creak = sink_.Find("creak");
    ASSERT_NE(creak, nullptr);
    EXPECT_TRUE(creak->loop);
    // Starting from 0, the first round also demands a creak with some level.
    EXPECT_GT(creak->volume, before);
    before = creak->volume;
  }
  session.Run("release\nframes 1");
  EXPECT_EQ(sink_.Find("creak"), nullptr) << "it stops when the needle lifts";
}
