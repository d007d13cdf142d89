/*
 * Announces a newly won skin, and offers a plate in return for watching an advert. The
 * announcement's three openers share Show, which sets the sprite and leaves one of three pictures
 * active. The offer draws a random plate the player lacks, ties it to the advert button and starts
 * a sequence that brings in the buttons. Opening either does nothing while there is no GameSystem.
 */
#include "screens/new_item_popup.h"

#include <vector>

#include "engine/wiring.h"
#include "game/ads_hooks.h"
#include "game/game_system.h"
#include "screens/widgets.h"
#include "support/math_system.h"

using namespace engine;
using screens::NodeOf;
using screens::RevealOfferThenWayOn;

void NewItemPopup::OpenNeedle(int _Index) { Show(Kind::Needle, _Index); }
void NewItemPopup::OpenPlate(int _Index) { Show(Kind::Plate, _Index); }
void NewItemPopup::OpenTimer(int _Index) { Show(Kind::Timer, _Index); }

void NewItemPopup::Show(Kind kind, int _Index) {
  GameSystem* g = GameSystem::Instance();
  if (!g) return;
  const std::vector<Sprite>& sprites =
      kind == Kind::Needle ? g->NeedleImages : kind == Kind::Plate ? g->PlateImages : g->TimerImages;
  UiImage& shown = *(kind == Kind::Needle ? Needle : kind == Kind::Plate ? Plate : TImer);
  // An index outside the list leaves the picture's sprite as it was; the popup still opens, and
  // showing_ records the index given.
  if (_Index >= 0 && _Index < (int)sprites.size()) shown.sprite = sprites[_Index];
  for (UiImage* img : {Needle.get(), Plate.get(), TImer.get()}) img->node().SetActive(img == &shown);
  const char* name = kind == Kind::Needle ? "needle" : kind == Kind::Plate ? "plate" : "timer";
  showing_ = std::string(name) + " " + std::to_string(_Index);
  KindText->text = kind == Kind::Needle ? "NEW NEEDLE" : kind == Kind::Plate ? "NEW PLATE" : "NEW TIMER";
  // An announcement goes over whatever else is open, so it is seen first.
  node().SetAsLastSibling();
  node().SetActive(true);
}

void NewItemPopup::Close() {
  if (GameSystem* g = GameSystem::Instance())
    if (SkinShopApi* shop = g->ChooseSkin_Needle.get()) shop->UpdateRedDot();  // none with the play screen alone
  node().SetActive(false);
}

void NewItemPopup::CheckWiring() const {
  Wiring("NewItemPopup").Need(Needle, "Needle").Need(Plate, "Plate").Need(TImer, "TImer").Need(KindText, "KindText").Check();
}

void NewPlatePopup::Open() {
  GameSystem* g = GameSystem::Instance();
  if (!g) return;
  std::vector<int> free;
  // With 12 plate pictures the candidates are 9, 10 and 11, less those already owned.
  for (int i = FirstAdvertPlate; i < (int)g->PlateImages.size(); ++i)
    if (!MathSystem::GetDictionaryValueOverZero(i, g->Data.HavePlate)) free.push_back(i);
  // Nothing left to offer: the popup is not touched and stays as it is.
  if (free.empty()) return;
  const int plate = MathSystem::GetRandom(free);
  StopAllSequences();  // opened again while shown: the reveal starts afresh

  image->sprite = g->PlateImages[plate];
  // Each opening adds a listener bound to its own plate; an old one left in place would grant the
  // earlier plate as well.
  Adsbtn->RemoveAllListeners();
  Adsbtn->AddListener([self = Ref<NewPlatePopup>(this), plate] {
    ShowRewardAds([self, plate] {
      if (GameSystem* gs = GameSystem::Instance()) gs->GetNewPlate(plate);
      // The advert ends later: the popup may be gone by then.
      if (NewPlatePopup* p = self.get()) p->node().SetActive(false);
    });
  });
  // Both buttons are hidden before the sequence starts, since it is the sequence that reveals
  // them.
  Adsbtn->node().SetActive(false);
  LoseBtn->node().SetActive(false);
  node().SetActive(true);
  StartSequence(OpenAsync());
}

Sequence NewPlatePopup::OpenAsync() { return RevealOfferThenWayOn(0.5, NodeOf(Adsbtn), NodeOf(LoseBtn)); }

void NewPlatePopup::CheckWiring() const {
  Wiring("NewPlatePopup").Need(image, "image").Need(Adsbtn, "Adsbtn").Need(LoseBtn, "LoseBtn").Check();
}
