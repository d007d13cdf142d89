#include "screens/chest_room.h"

#include <string>

#include "engine/random.h"
#include "engine/sound_effects.h"
#include "engine/wiring.h"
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
  btn->RemoveAllListeners();
  btn->AddListener([self = Ref<CHESTROOMBox>(this)] {
    if (CHESTROOMBox* box = self.get()) box->Press();
  });
  ClickFlag = false;
  Lock->SetActive(true);
}

void CHESTROOMBox::Press() {
  if (!CanClick_ || !CanClick_() || ClickFlag) return;
  const bool prize = Spot_ && Spot_();
  TImer->node().SetActive(prize);
  Gem->SetActive(!prize);
  if (prize) {
    TImer->sprite = TimerImage_;
  } else {
    const int gems = RandomRange(50, 150);
    if (GameSystem* g = GameSystem::Instance()) g->AddGem(gems);
    GemText->text = std::to_string(gems);
  }
  if (ClickAct_) ClickAct_();
  Lock->SetActive(false);
  ClickFlag = true;
  PlayEffect("pop");
}

// ---------------------------------------------------------------- room

void CHESTROOMPopup::CheckWiring() const {
  Wiring w("CHESTROOMPopup");
  w.Need(KeyText, "KeyText").Need(KeyImages, "KeyImages").Need(RewardImage, "RewardImage");
  w.Need(AdBtn, "AdBtn").Need(NextBtn, "NextBtn").Need(LoseText, "LoseText").Need(Boxes, "Boxes");
  for (size_t i = 0; i < Boxes.size(); ++i)
    if (const CHESTROOMBox* b = Boxes[i].get()) {
      const std::string box = "Boxes[" + std::to_string(i) + "].";
      w.Need(b->btn, (box + "btn").c_str()).Need(b->Lock, (box + "Lock").c_str());
      w.Need(b->TImer, (box + "TImer").c_str()).Need(b->Gem, (box + "Gem").c_str());
      w.Need(b->GemText, (box + "GemText").c_str());
    }
  w.Check();
}

void CHESTROOMPopup::Open() {
  StopAllSequences();  // opened again while shown: no reveal of the last set carries over
  Count = 0;
  AdCount = 0;
  AdBtn->node().SetActive(false);
  NextBtn->node().SetActive(false);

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
    box->Setting([self] { return self && self->CanOpen(); }, [self] { return self && self->GetGift(); },
                 [self] {
                   if (CHESTROOMPopup* room = self.get()) room->ClickBox();
                 },
                 prize);
  RewardImage->sprite = prize;
  UpdateKeyUI();
  node().SetActive(true);
}

bool CHESTROOMPopup::CanOpen() const { return Count < 3 * (1 + AdCount) && Count < 9; }

bool CHESTROOMPopup::GetGift() const { return Count > 7; }

void CHESTROOMPopup::ClickBox() {
  Count += 1;
  UpdateKeyUI();
  if (Count % 3 != 0) return;
  LoseText->text = "LOSE IT";
  if (Count < 9) {
    StartSequence(OpenAsync());
  } else {
    AdBtn->node().SetActive(false);
    NextBtn->node().SetActive(true);
    LoseText->text = "NICE";
  }
}

Sequence CHESTROOMPopup::OpenAsync() { return RevealOfferThenWayOn(0.5, NodeOf(AdBtn), NodeOf(NextBtn)); }

void CHESTROOMPopup::UpdateKeyUI() {
  const int lit = 3 - Count % 3;
  const bool can = CanOpen();
  ShowKeyRow(KeyImages, lit, Key_On, Key_Off);
  for (const Ref<UiImage>& k : KeyImages) k->node().SetActive(can);
  KeyText->SetActive(can);
}

void CHESTROOMPopup::ShowAd() {
  Ref<CHESTROOMPopup> self = this;
  ShowRewardAds([self] {
    CHESTROOMPopup* room = self.get();
    if (!room) return;
    room->AdCount += 1;
    room->UpdateKeyUI();
    room->AdBtn->node().SetActive(false);
    room->NextBtn->node().SetActive(false);
  });
}

void CHESTROOMPopup::Close() {
  if (AdCount >= 2)
    if (GameSystem* g = GameSystem::Instance()) g->GetNewTimer(TimerIndex);
  node().SetActive(false);
}
