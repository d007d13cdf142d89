/*
 * Runs a room of boxes opened in rounds of three, where an advert buys each further round. Opening
 * the room gives its boxes three callbacks, and a press uses them in a fixed order: may it open,
 * does it hold the prize, then count it. The boxes keep no count themselves; the room's two
 * counters decide what may open, which keys are lit and when the buttons appear.
 */
#include "screens/chest_room.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/random.h"
#include "engine/sound_effects.h"
#include "engine/time.h"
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
  // Setting runs again at each opening of the room, so listeners would pile up without this.
  btn->RemoveAllListeners();
  btn->AddListener([this] { Press(); });  // the box's own button: pressed, the box is there
  ClickFlag = false;
  Lock->SetActive(true);
  // A motion cut off part way leaves the box enlarged and its lid in the air, so it is stopped
  // before the rest pose is set.
  StopAllSequences();
  RestLid();
}

void CHESTROOMBox::RestLid() {
  node().local_scale = {1, 1, 1};
  Lid->node().SetActive(false);
  Lid->node().local_rotation = 0;
  Lid->color.a = 1;
  if (UiRect* r = Lid->node().Get<UiRect>()) r->anchored_position = {0, 0};
}

// The lid flies up, turning and fading, while the box pops a little larger
// and settles.
Sequence CHESTROOMBox::OpenMotion() {
  RestLid();
  UiImage& lid = *Lid;
  lid.node().SetActive(true);
  const float tilt = EffectRandom(-1, 1) < 0 ? 24.f : -24.f;
  // Lasts for the longer time, 0.35 s; the pop ends at 0.25 s and the clamp then holds the scale
  // at 1.
  for (float t = 0; t < std::max(kLidSeconds, kPopSeconds); t += (float)GameTime().delta) {
    const float pop = std::clamp(t / kPopSeconds, 0.f, 1.f);
    // Half a sine wave: the scale is 1 at the start, 1.14 at half time and 1 again at the end.
    const float s = 1 + (kPopScale - 1) * std::sin(3.14159265f * pop);
    node().local_scale = {s, s, 1};
    const float u = std::clamp(t / kLidSeconds, 0.f, 1.f);
    if (UiRect* r = lid.node().Get<UiRect>()) r->anchored_position = {tilt * 1.5f * u, 150 * u - 60 * u * u};
    lid.node().local_rotation = tilt * u;
    lid.color.a = 1 - u * u;
    co_await NextFrame{};
  }
  RestLid();
}

void CHESTROOMBox::Press() {
  // A box without callbacks ignores presses, and an open one does so until Setting runs again.
  if (!CanClick_ || !CanClick_() || ClickFlag) return;
  // Asked before ClickAct_ raises the room's count: the ninth press still sees 8, which passes the
  // test in GetGift.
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
  StartSequence(OpenMotion());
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
      w.Need(b->GemText, (box + "GemText").c_str()).Need(b->Lid, (box + "Lid").c_str());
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
  // With every timer owned there is no prize to offer, and the room is not switched on.
  if (free.empty()) return;
  TimerIndex = MathSystem::GetRandom(free);
  const Sprite prize = g->TimerImages[TimerIndex];

  // Run by the room's own boxes: when one is pressed, the room is there.
  for (auto& box : Boxes)
    box->Setting([this] { return CanOpen(); }, [this] { return GetGift(); }, [this] { ClickBox(); }, prize);
  RewardImage->sprite = prize;
  UpdateKeyUI();
  node().SetActive(true);
}

// Three boxes to begin with and three more for each advert: 3, 6, then 9. The second test holds
// the limit at nine however many adverts are seen.
bool CHESTROOMPopup::CanOpen() const { return Count < 3 * (1 + AdCount) && Count < 9; }

bool CHESTROOMPopup::GetGift() const { return Count > 7; }

void CHESTROOMPopup::ClickBox() {
  Count += 1;
  UpdateKeyUI();
  // Only the third, sixth and ninth boxes end a round. The first two of these offer the advert;
  // the ninth leaves just the way on.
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
  // Counts of 0, 1 and 2 light 3, 2 and 1 keys. A count of 3 gives 3 again, but the row stays
  // hidden until an advert lets CanOpen pass.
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
    // Raised before UpdateKeyUI, which reads it through CanOpen to show the keys again.
    room->AdCount += 1;
    room->UpdateKeyUI();
    room->AdBtn->node().SetActive(false);
    room->NextBtn->node().SetActive(false);
  });
}

void CHESTROOMPopup::Close() {
  // The adverts decide this, not the number of boxes opened; TimerIndex is still the one picked in
  // Open.
  if (AdCount >= 2)
    if (GameSystem* g = GameSystem::Instance()) g->GetNewTimer(TimerIndex);
  node().SetActive(false);
}
