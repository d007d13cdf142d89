#include "app/game_sounds.h"

#include "carving/needle.h"
#include "content/sounds.h"
#include "engine/sound_effects.h"
#include "game/game_system.h"

using namespace engine;

namespace {
// Plays the scrape loop exactly while the needle is down on the candy and
// cutting; it stops when the needle lifts, is hidden or goes away.
class NeedleScrape : public ComponentOf<NeedleScrape> {
 public:
  Ref<Needle> needle;
  void Update() override {
    Needle* n = needle.get();
    HoldEffectLoop("scrape", n && n->node().ActiveInHierarchy() && n->DownState() != 0 && n->GetNeedleTouchFlag());
  }
  void OnDestroy() override { HoldEffectLoop("scrape", false); }
  void RemapRefs(const RefRemapper& r) override { r(needle); }
};
}  // namespace

void SetUpGameSounds(Node& owner, Needle& needle) {
  const content::Sounds& s = content::GameSounds();
  SetEffect("click", s.click_sound);
  SetEffect("pick", s.pick_sound);
  SetEffect("pop", s.pop_sound);
  for (size_t k = 0; k < s.star_sounds.size(); ++k) SetEffect("stars " + std::to_string(k + 1), s.star_sounds[k]);
  SetEffect("scrape", s.scrape_sound);
  SetEffectsMuted([] {
    GameSystem* g = GameSystem::Instance();
    return g && g->Data.SoundMuteFlag;
  });
  owner.Add<NeedleScrape>().needle = &needle;
}
