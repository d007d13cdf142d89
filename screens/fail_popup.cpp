#include "screens/fail_popup.h"

#include "carving/dalgona.h"
#include "engine/wiring.h"
#include "game/ads_hooks.h"
#include "game/game_system.h"
#include "screens/widgets.h"

using namespace engine;
using screens::NodeOf;
using screens::RevealOfferThenWayOn;

namespace {
bool SoundOn() {
  GameSystem* g = GameSystem::Instance();
  return g && !g->Data.SoundMuteFlag;
}
}  // namespace

FailCause WhyFailed(float time_left, bool broken, float line, float damage) {
  // The countdown's own crack breaks the candy too: time comes first.
  if (!(time_left > 0)) return FailCause::TimeUp;
  if (broken) return FailCause::Cracked;
  if (!(line <= GameSystem::MinDalgonaLine)) return FailCause::Unfinished;
  (void)damage;  // the only grade left that fails
  return FailCause::Overcut;
}

const char* FailReasonText(FailCause cause) {
  switch (cause) {
    case FailCause::Cracked: return "The candy cracked";
    case FailCause::TimeUp: return "Time ran out";
    case FailCause::Unfinished: return "The line was not finished";
    case FailCause::Overcut: return "Too much of the shape was cut away";
  }
  return "";
}

void FailPopup::CheckWiring() const {
  Wiring("FailPopup")
      .Need(Reason, "Reason")
      .Need(ShootList, "ShootList")
      .Need(RetryObj, "RetryObj")
      .Need(AdPopup, "AdPopup")
      .Need(source, "source")
      .Need(before, "before")
      .Check();
}

void BonusPopup::CheckWiring() const { Wiring("BonusPopup").Need(AdBtn, "AdBtn").Need(OutObj, "OutObj").Check(); }

void FailPopup::Open() {
  StopAllSequences();  // opened again while shown: the reveal starts afresh
  Reason->text.clear();
  if (GameSystem* g = GameSystem::Instance())
    if (::Dalgona* d = g->LiveDalgona())
      Reason->text = FailReasonText(
          WhyFailed(g->GetGameTime(), !d->CheckLiveFlag(), d->GetLineClearPercent(), d->GetDalgonaDamagePercent()));
  for (auto& mark : ShootList) mark->SetActive(false);
  AdPopup->RemoveAllListeners();
  AdPopup->AddListener([self = Ref<FailPopup>(this)] {
    // The next stage is painted while the advert plays: a retry, the card's
    // other way on, needs only the stage on show.
    if (GameSystem* g = GameSystem::Instance()) g->PaintNextStageAhead();
    ShowRewardAds([self] {
      if (GameSystem* g = GameSystem::Instance()) g->NextDalgona();
      // The screen may be gone when the advert ends.
      if (FailPopup* p = self.get()) {
        p->node().SetActive(false);
        p->AdPopup->RemoveAllListeners();
      }
    });
  });
  RetryObj->SetActive(false);
  AdPopup->node().SetActive(false);
  node().SetActive(true);
  StartSequence(OpenAsync());
}

Sequence FailPopup::OpenAsync() {
  if (SoundOn())
    before->Play();
  co_await WaitSeconds{0.3};
  for (auto& mark : ShootList) {
    if (SoundOn())
      source->Play();
    mark->SetActive(true);
    co_await WaitSeconds{0.2};
  }
  StartSequence(RevealOfferThenWayOn(0, NodeOf(AdPopup), RetryObj));
}

void FailPopup::ReTryBtn() {
  if (GameSystem* g = GameSystem::Instance()) g->LoadDalgona();
  GameSystem::UpPlayCount(1);
  node().SetActive(false);
}

void BonusPopup::Open() {
  StopAllSequences();
  AdBtn->RemoveAllListeners();
  AdBtn->AddListener([self = Ref<BonusPopup>(this), btn = AdBtn] {
    ShowRewardAds([self, btn] {
      // Unhooked first: a second reward cannot come from this opening. The
      // advert ends later, when the screen may be gone.
      if (Button* ad = btn.get()) ad->RemoveAllListeners();
      if (GameSystem* g = GameSystem::Instance()) g->AddGem(BonusGems);
      if (BonusPopup* p = self.get()) p->Out();
    });
  });
  AdBtn->node().SetActive(false);
  OutObj->SetActive(false);
  node().SetActive(true);
  StartSequence(OpenAsync());
}

Sequence BonusPopup::OpenAsync() { return RevealOfferThenWayOn(0.3, NodeOf(AdBtn), OutObj); }

void BonusPopup::Out() { node().SetActive(false); }
