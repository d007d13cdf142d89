#include "screens/clear_popup.h"

#include <algorithm>
#include <string>

#include "carving/dalgona.h"
#include "carving/destructible_layer.h"
#include "content/layer_cache.h"
#include "data/data_manager.h"
#include "engine/heap.h"
#include "engine/sound_effects.h"
#include "engine/time.h"
#include "engine/wiring.h"
#include "game/ads_hooks.h"
#include "game/game_system.h"
#include "support/math_system.h"

using namespace engine;

namespace {
// The frames of a one-second animation add up to a second within rounding.
constexpr double kSecond = 1.0 - 1e-6;

// How full the special bar is.
float SpecialFill(int special_count) { return (float)special_count / kSpecialClears; }

float Lerp01(float from, float to, double t) {
  float f = (float)std::clamp(t, 0.0, 1.0);
  return std::clamp(from + (to - from) * f, 0.f, 1.f);
}

// A screen NEXT opens has its pictures painted beside the frame while this
// card shows, instead of in NEXT's frame.
void PaintPicturesAhead(const Node& screen) {
  for (const UiImage* i : screen.GetInChildren<UiImage>(true))
    if (i->sprite.image) i->sprite.image->PaintAhead();
}
}  // namespace

void CardPicturesAhead::Add(Node& card, const std::vector<Sprite>& also) {
  cards_.emplace_back(&card);
  auto add = [this](const ImagePtr& img) {
    if (img && std::find(pictures_.begin(), pictures_.end(), img) == pictures_.end()) pictures_.push_back(img);
  };
  for (const UiImage* i : card.GetInChildren<UiImage>(true)) add(i->sprite.image);
  for (const Sprite& s : also) add(s.image);
  if (ShownSoon* soon = card.Get<ShownSoon>()) soon_.emplace_back(soon);
}

void CardPicturesAhead::Update() {
  const bool shown = std::any_of(cards_.begin(), cards_.end(), [](const NodeRef& c) { return c && c->ActiveSelf(); });
  if (shown) {
    shown_ = true;
    return;
  }
  if (shown_) {
    shown_ = false;
    for (const ImagePtr& img : pictures_) img->LetAheadGo();
  }
  // Once for each candy played, a moment into its play: beside its own
  // painters and its first pictures rather than with them. Never where
  // nothing is drawn.
  GameSystem* g = GameSystem::Instance();
  const Dalgona* candy = g ? g->LiveDalgona() : nullptr;
  if (!candy || candy->serial() != candy_) {
    // Due while this candy is played, once it has settled.
    for (const auto& soon : soon_)
      if (ShownSoon* s = soon.get()) s->opener = candy ? &candy->node() : nullptr, s->ready = false;
    if (!candy) return;
    candy_ = candy->serial(), frames_ = 0;
  }
  if (++frames_ < kSettleFrames || candy_ == painted_for_ || !content::LayersAheadPainted() || !AnyPictureOnScreen())
    return;
  painted_for_ = candy_;
  for (const ImagePtr& img : pictures_) img->PaintAheadForShow();
  if (ClearPopup* c = clear.get()) c->ShowStageAhead();
  for (const auto& soon : soon_)
    if (ShownSoon* s = soon.get()) s->ready = true, ++s->version;
}

void ClearPopup::ShowStageAhead() {
  if (GameSystem* g = GameSystem::Instance()) LEVELTEXT->text = "LEVEL " + std::to_string(g->Index + 1);
}

void ClearPopup::CheckWiring() const {
  Wiring("ClearPopup")
      .Need(StarImages, "StarImages")
      .Need(GemText, "GemText")
      .Need(LEVELTEXT, "LEVELTEXT")
      .Need(SkinFill, "SkinFill")
      .Need(StageFill, "StageFill")
      .Need(StageObjs, "StageObjs")
      .Need(AdsBtn, "AdsBtn")
      .Need(NextObj, "NextObj")
      .Need(NewPlatePopup, "NewPlatePopup")
      .Need(ChestRoomPopup, "ChestRoomPopup")
      .Need(source, "source")
      .Need(AdsLabel, "AdsLabel")
      .Check();
}

int ClearPopup::Reward(int _Star) {
  if (_Star == 3) return 100;
  if (_Star == 2) return 75;
  return 50;
}

void ClearPopup::Open(int _Star) {
  GameSystem* g = GameSystem::Instance();
  if (!g) return;
  PlayerData& data = g->Data;
  StopAllSequences();  // opened again while shown: the reveal starts afresh
  Star = _Star;
  for (size_t i = 0; i < StarImages.size(); ++i)
    StarImages[i]->sprite = (int)i < Star ? StarOn : StarOff;
  const int reward = Reward(Star);
  ShowStageAhead();

  AdsBtn->RemoveAllListeners();
  AdsBtn->AddListener([reward, btn = AdsBtn] {
    ShowRewardAds([reward, btn] {
      if (GameSystem* gs = GameSystem::Instance()) gs->AddGem(reward * 2);
      if (Button* ads = btn.get()) ads->RemoveAllListeners();  // the screen may be gone when the advert ends
    });
  });
  AdsBtn->node().SetActive(false);
  AdsLabel->text = "WATCH AD  +" + std::to_string(reward * 2);

  GemText->text = "+" + std::to_string(reward);
  for (size_t i = 0; i < StageObjs.size(); ++i) StageObjs[i]->SetActive((int)i <= data.SpecialCount);
  StageFill->fill_amount = SpecialFill(data.SpecialCount);
  g->AddGem(reward);

  SkinFill->fill_amount = 0;
  NextObj->SetActive(false);
  node().SetActive(true);

  if (!data.SoundMuteFlag) source->Play();
  PlayEffect("stars " + std::to_string(Star));

  data.GiftSkinValue = SaturatingAdd(data.GiftSkinValue, data.GiftCount <= 0 ? 4 : 1);

  const int before = data.SpecialCount;
  int after = before;
  if (!MathSystem::GetDictionaryValueOverZero(g->Index, data.SpecialFlags)) {
    after = before + 1;
    data.SpecialCount = after;
    data.SpecialFlags[g->Index] = true;
  }
  // The save's copy of the record first, before anything beside may hold
  // the heap its allocations need.
  DataManager::SaveLocalPlayerData();
  // What NEXT leads to (CloseBtn), painted while this card shows: the
  // special candy when this clear brings it, else the next stage. Neither is
  // held while a stage is played (3 MB). The stage cleared is not played
  // again from here: its own pictures go (the candy shown keeps its copies).
  if (after < kSpecialClears) g->PaintNextStageAhead();
  else if (engine::Node* special = g->SpecialDalgona.get()) PaintLayersAhead(*special);
  if (data.Key >= 3)
    if (ChestRoomApi* room = ChestRoomPopup.get()) PaintPicturesAhead(room->node());
  content::LetTheStageOnShowGo();
  // The holes the stage's play left go back once those pictures are painted,
  // by their painter: the trim holds the heap while it walks it, and a thread
  // of its own woken here would take a slice of this frame's core.
  content::AfterLayersAhead([] { engine::GiveBackFreeHeap(); });
  StartSequence(SkinAsync(data.GiftSkinValue, before, after));
}

Sequence ClearPopup::SkinAsync(int _After, int BeforeSpecial, int AfterSpecial) {
  double elapsed = 0;
  do {
    elapsed += GameTime().delta;
    SkinFill->fill_amount = Lerp01(0, GameSystem::GiftFill(_After), elapsed);
    co_await NextFrame{};
  } while (elapsed < kSecond);
  StartSequence(StageAsync(BeforeSpecial, AfterSpecial));
}

Sequence ClearPopup::StageAsync(int _Before, int _After) {
  double elapsed = 0;
  do {
    elapsed += GameTime().delta;
    StageFill->fill_amount = Lerp01(SpecialFill(_Before), SpecialFill(_After), elapsed);
    co_await NextFrame{};
  } while (elapsed < kSecond);
  // A stored count past the last marker lights nothing more, but the
  // controls still come.
  if (_After >= 0 && _After < (int)StageObjs.size())
    StageObjs[_After]->SetActive(true);
  AdsBtn->node().SetActive(true);
  co_await WaitSeconds{1.0};
  NextObj->SetActive(true);
}

void ClearPopup::CloseBtn() {
  GameSystem* g = GameSystem::Instance();
  if (!g) return;
  if (g->Data.SpecialCount >= kSpecialClears) {
    g->Data.SpecialCount = 0;
    g->ClearDalgona_Special(Star);
    DataManager::SaveLocalPlayerData();
  } else {
    g->ClearDalgona(Star);
  }
  GameSystem::UpPlayCount(g->Index < 4 ? 2 : 4);
  node().SetActive(false);

  PlayerData& data = g->Data;
  if (data.GiftSkinValue >= GameSystem::GiftValue && data.HaveNeedle.size() < g->NeedleImages.size()) {
    std::vector<int> free;
    for (int i = 0; i < (int)g->NeedleImages.size(); ++i)
      if (!MathSystem::GetDictionaryValueOverZero(i, data.HaveNeedle)) free.push_back(i);
    if (!free.empty()) {
      int pick = MathSystem::GetRandom(free);
      data.GiftSkinValue = 0;
      data.GiftCount = SaturatingAdd(data.GiftCount, 1);
      g->GetNewNeedle(pick);
      if (g->Data.GiftCount >= 2) NewPlatePopup->Open();
    }
  }

  if (g->Data.Key >= 3) {
    // Saved at once: left unsaved, a quit in the room would hand the keys
    // back and the room would open again after the next clear.
    g->Data.Key = 0;
    DataManager::SaveLocalPlayerData();
    g->UpdateKeyUI();
    ChestRoomPopup->Open();
  }
}
