#include "screens/chest_room.h"

#include <string>

#include "engine/random.h"
#include "engine/sound_effects.h"
#include "game/ads_hooks.h"
#include "game/game_system.h"
#include "screens/widgets.h"
#include "support/math_system.h"

using namespace engine;
using screens::NodeOf;
using screens::RevealOfferThenWayOn;

// ---------------------------------------------------------------- box

void CHESTROOMBox::Setting(std::function<bool()> CanClick, std::function<bool()> Spot,
                           std::function<void()> ClickAct, Sprite TimerImage) {
  CanClick_ = std::move(CanClick);
  Spot_ = std::move(Spot);
  ClickAct_ = std::move(ClickAct);
  TimerImage_ = std::move(TimerImage);
  if (Button* b = btn.get()) {
    b->RemoveAllListeners();
    Ref<CHESTROOMBox> self = this;
    b->AddListener([self] {
      if (CHESTROOMBox* box = self.get()) box->Press();
    });
  }
  ClickFlag = false;
  if (Node* l = Lock.get()) l->SetActive(true);
}

void CHESTROOMBox::Press() {
  if (!CanClick_ || !CanClick_() || ClickFlag) return;
  const bool prize = Spot_ && Spot_();
  if (UiImage* t = TImer.get()) t->node().SetActive(prize);
  if (Node* g = Gem.get()) g->SetActive(!prize);
  if (prize) {
    if (UiImage* t = TImer.get()) t->sprite = TimerImage_;
  } else {
    const int gems = RandomRange(50, 150);
    if (GameSystem* g = GameSystem::Instance()) g->AddGem(gems);
    if (Text* t = GemText.get()) t->text = std::to_string(gems);
  }
  if (ClickAct_) ClickAct_();
  if (Node* l = Lock.get()) l->SetActive(false);
  ClickFlag = true;
  PlayEffect("pop");
}

// ---------------------------------------------------------------- room

void CHESTROOMPopup::Open() {
  StopAllSequences();  // opened again while shown: no reveal of the last set carries over
  Count = 0;
  AdCount = 0;
  if (Button* b = AdBtn.get()) b->node().SetActive(false);
  if (Button* b = NextBtn.get()) b->node().SetActive(false);

  GameSystem* g = GameSystem::Instance();
  if (!g) return;
  std::vector<int> free;
  for (int i = 0; i < (int)g->TimerImages.size(); ++i)
    if (!MathSystem::GetDictionaryValueOverZero(i, g->Data.HaveTimer)) free.push_back(i);
  if (free.empty()) return;
  TimerIndex = MathSystem::GetRandom(free);
  const Sprite prize = g->TimerImages[TimerIndex];

  Ref<CHESTROOMPopup> self = this;
  for (auto& box : Boxes)
    if (CHESTROOMBox* b = box.get())
      b->Setting([self] { return self && self->CanOpen(); }, [self] { return self && self->GetGift(); },
                 [self] {
                   if (CHESTROOMPopup* room = self.get()) room->ClickBox();
                 },
                 prize);
  if (UiImage* r = RewardImage.get()) r->sprite = prize;
  UpdateKeyUI();
  node().SetActive(true);
}

bool CHESTROOMPopup::CanOpen() const { return Count < 3 * (1 + AdCount) && Count < 9; }

bool CHESTROOMPopup::GetGift() const { return Count > 7; }

void CHESTROOMPopup::ClickBox() {
  Count += 1;
  UpdateKeyUI();
  if (Count % 3 != 0) return;
  if (Text* t = LoseText.get()) t->text = "LOSE IT";
  if (Count < 9) {
    StartSequence(OpenAsync());
  } else {
    if (Button* b = AdBtn.get()) b->node().SetActive(false);
    if (Button* b = NextBtn.get()) b->node().SetActive(true);
    if (Text* t = LoseText.get()) t->text = "NICE";
  }
}

Sequence CHESTROOMPopup::OpenAsync() { return RevealOfferThenWayOn(0.5, NodeOf(AdBtn), NodeOf(NextBtn)); }

void CHESTROOMPopup::UpdateKeyUI() {
  const int lit = 3 - Count % 3;
  const bool can = CanOpen();
  ShowKeyRow(KeyImages, lit, Key_On, Key_Off);
  for (const Ref<UiImage>& k : KeyImages)
    if (k) k->node().SetActive(can);
  if (Node* k = KeyText.get()) k->SetActive(can);
}

void CHESTROOMPopup::ShowAd() {
  Ref<CHESTROOMPopup> self = this;
  ShowRewardAds([self] {
    CHESTROOMPopup* room = self.get();
    if (!room) return;
    room->AdCount += 1;
    room->UpdateKeyUI();
    if (Button* b = room->AdBtn.get()) b->node().SetActive(false);
    if (Button* b = room->NextBtn.get()) b->node().SetActive(false);
  });
}

void CHESTROOMPopup::Close() {
  if (AdCount >= 2)
    if (GameSystem* g = GameSystem::Instance()) g->GetNewTimer(TimerIndex);
  node().SetActive(false);
}
