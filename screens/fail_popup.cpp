#include "screens/fail_popup.h"

#include "carving/dalgona.h"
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

void FailPopup::Open() {
  StopAllSequences();  // opened again while shown: the reveal starts afresh
  if (Text* t = Reason.get()) {
    t->text.clear();
    if (GameSystem* g = GameSystem::Instance())
      if (::Dalgona* d = g->LiveDalgona())
        t->text = FailReasonText(
            WhyFailed(g->GetGameTime(), !d->CheckLiveFlag(), d->GetLineClearPercent(), d->GetDalgonaDamagePercent()));
  }
  for (auto& mark : ShootList)
    if (Node* m = mark.get()) m->SetActive(false);
  if (Button* b = AdPopup.get()) {
    b->RemoveAllListeners();
    Ref<FailPopup> self = this;
    b->AddListener([self] {
      ShowRewardAds([self] {
        if (GameSystem* g = GameSystem::Instance()) g->NextDalgona();
        if (FailPopup* p = self.get()) {
          p->node().SetActive(false);
          if (Button* ad = p->AdPopup.get()) ad->RemoveAllListeners();
        }
      });
    });
  }
  if (Node* r = RetryObj.get()) r->SetActive(false);
  if (Button* b = AdPopup.get()) b->node().SetActive(false);
  node().SetActive(true);
  StartSequence(OpenAsync());
}

Sequence FailPopup::OpenAsync() {
  if (SoundOn())
    if (AudioSource* s = before.get()) s->Play();
  co_await WaitSeconds{0.3};
  for (auto& mark : ShootList) {
    if (SoundOn())
      if (AudioSource* s = source.get()) s->Play();
    if (Node* m = mark.get()) m->SetActive(true);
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
  if (Button* b = AdBtn.get()) {
    b->RemoveAllListeners();
    Ref<BonusPopup> self = this;
    Ref<Button> btn = b;
    b->AddListener([self, btn] {
      ShowRewardAds([self, btn] {
        // Unhooked first: a second reward cannot come from this opening.
        if (Button* ad = btn.get()) ad->RemoveAllListeners();
        if (GameSystem* g = GameSystem::Instance()) g->AddGem(BonusGems);
        if (BonusPopup* p = self.get()) p->Out();
      });
    });
    b->node().SetActive(false);
  }
  if (Node* o = OutObj.get()) o->SetActive(false);
  node().SetActive(true);
  StartSequence(OpenAsync());
}

Sequence BonusPopup::OpenAsync() { return RevealOfferThenWayOn(0.3, NodeOf(AdBtn), OutObj); }

void BonusPopup::Out() { node().SetActive(false); }
