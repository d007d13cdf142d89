#include "app/game_sounds.h"

#include <algorithm>

#include "carving/needle.h"
#include "content/sounds.h"
#include "engine/sound_effects.h"
#include "engine/time.h"
#include "game/game_system.h"

using namespace engine;

namespace {
// Plays the scrape loop exactly while the needle is down on the candy and
// cutting; it stops when the needle lifts, is hidden or goes away. Louder
// while the needle moves, a faint grind while it stands.
class NeedleScrape : public ComponentOf<NeedleScrape> {
 public:
  Ref<Needle> needle;
  void Update() override {
    Needle* n = needle.get();
    const bool cutting = n && n->node().ActiveInHierarchy() && n->DownState() != 0 && n->GetNeedleTouchFlag();
    HoldEffectLoop("scrape", cutting);
    if (!cutting) {
      was_cutting_ = false;
      return;
    }
    const Vec2 at = n->node().WorldPosition().xy();
    if (!was_cutting_) last_ = at;  // a fresh cut starts from where the needle is
    was_cutting_ = true;
    const float dt = (float)GameTime().delta;
    const float speed = dt > 0 ? Distance(at, last_) / dt : 0;  // world units a second
    last_ = at;
    SetEffectLoopLevel("scrape", 0.35f + 0.65f * std::min(1.f, speed / kBriskSpeed));
  }
  void OnDestroy() override { HoldEffectLoop("scrape", false); }
  void RemapRefs(const RefRemapper& r) override { r(needle); }

 private:
  static constexpr float kBriskSpeed = 3;  // world units a second: full scrape
  Vec2 last_;
  bool was_cutting_ = false;
};

// Time running out is heard: a tick as the digits show each second from
// 0:10, a more urgent one from 0:03. Only while the countdown runs.
class CountdownTicks : public ComponentOf<CountdownTicks> {
 public:
  void Update() override {
    GameSystem* g = GameSystem::Instance();
    if (!g || !g->GetGameFlag() || !g->GetTouchFlag()) {
      shown_ = -1;
      return;
    }
    const int second = (int)g->GetGameTime();  // as the digits show it
    if (shown_ >= 0 && second < shown_ && second >= 1 && second <= kFrom)
      PlayEffect(second <= kUrgentFrom ? "tick urgent" : "tick");
    shown_ = second;
  }

 private:
  static constexpr int kFrom = 10, kUrgentFrom = 3;
  int shown_ = -1;
};
}  // namespace

void SetUpGameSounds(Node& owner, Needle& needle, const content::Sounds& s) {
  SetEffect("click", s.click_sound);
  SetEffect("pick", s.pick_sound);
  SetEffect("pop", s.pop_sound);
  for (size_t k = 0; k < s.star_sounds.size(); ++k) SetEffect("stars " + std::to_string(k + 1), s.star_sounds[k]);
  SetEffect("scrape", s.scrape_sound);
  SetEffect("tick", s.tick_sound);
  SetEffect("tick urgent", s.urgent_tick_sound);
  SetEffect("creak", s.creak_sound);
  SetEffectsMuted([] {
    GameSystem* g = GameSystem::Instance();
    return g && g->Data.SoundMuteFlag;
  });
  owner.Add<NeedleScrape>().needle = &needle;
  owner.Add<CountdownTicks>();
}
