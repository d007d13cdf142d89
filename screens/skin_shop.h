#pragma once
// The skin shop: three tabs (needle, plate, timer) of cells on the pages of a
// scroll view; a cell equips its skin. Two offers get a plate not owned yet,
// one for gems at a rising price, one for a rewarded advert. Red dots mark
// new skins and an affordable plate.
#include <functional>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/scroll_snap.h"
#include "engine/sequence.h"
#include "engine/ui.h"
#include "game/screen_api.h"

namespace engine {
class Wiring;
}  // namespace engine

enum class Skin { Needle = 0, Plate = 1, Timer = 2 };

class ChooseSkinBox : public engine::ComponentOf<ChooseSkinBox> {
 public:
  engine::Ref<engine::UiImage> Image;
  engine::NodeRef Lock;  // over a skin not owned; takes the press itself
  engine::NodeRef Red;   // over a new skin
  engine::Ref<engine::Button> btn;
  engine::NodeRef InUse;  // frame round the skin being used
  engine::Ref<engine::Text> Face;  // "2:00" over a timer skin
  engine::Sprite PlateIcon;  // its plate painted at the cell's size, when there is one

  // `_act` (may be empty) runs after each press of the cell.
  void SettingNeedle(int _Index, std::function<void()> _act);
  void SettingPlate(int _Index, std::function<void()> _act);
  void SettingTimer(int _Index, std::function<void()> _act);

  // Frames the cell when its skin is the one in use.
  void MarkInUse();
  // A locked cell answers a press with a short shake of its lock; nothing is equipped.
  void ShakeLock();
  Skin Kind() const { return kind_; }
  int Index() const { return index_; }
  // Adds the cell's references to the shop's check, named under `name`.
  void NeedWiring(engine::Wiring& w, const std::string& name) const;

 private:
  void Setting(Skin kind, int _Index, std::function<void()> _act);
  engine::Sequence ShakeAsync();
  Skin kind_ = Skin::Needle;
  int index_ = 0;
};

class ChooseSkin_Needle : public engine::ComponentOf<ChooseSkin_Needle, SkinShopApi> {
 public:
  engine::NodeRef NeedleObj, PlateObj, TimerObj;
  engine::Ref<engine::ScrollSnap> snap;
  std::vector<engine::Ref<ChooseSkinBox>> Boxes;
  std::vector<engine::NodeRef> Btns;
  std::vector<engine::Ref<engine::UiImage>> Page;
  engine::Sprite On, Off;
  engine::NodeRef RedDotNeedle, RedDotPlate, RedDotTimer;
  engine::NodeRef RedDotMain;
  engine::Ref<engine::UiImage> SkinFill;
  engine::Ref<engine::Text> UseGemText;
  engine::Ref<engine::Button> GemBtn;
  engine::Ref<engine::Button> AdsBtn;
  engine::NodeRef GemRedDot;
  std::vector<engine::Ref<engine::UiImage>> KeyImages;
  engine::Sprite Key_On, Key_Off;
  int cells_per_page = 6;  // layout: how the cells fill the pages

  static constexpr int LastGemPlate = 8;  // plates 0..8 sell for gems, 9.. come by advert

  void Open();
  // Sets the hidden shop up as Open would show it now, so that what it
  // draws can be made before it opens; Open sets it up again. Nothing while shown.
  void Prepare();
  void SettingNeedle();
  void SettingPlate();
  void SettingTimer();
  void ChangePageEvent(int _index);
  bool NeedleRedDot() const;
  bool PlateRedDot() const;
  bool TimerRedDot() const;
  void UpdateRedDot() override;
  // Throws naming each reference the build left unwired (its cells' too).
  void CheckWiring() const;

  static int GetGem(int _Count);

  // Read-only views for the driver and tests.
  Skin Shown() const { return skin; }

 private:
  void SettingSkin(Skin _skin);
  void SetUp();
  void SwitchTo(Skin kind);
  void SetUpCells(Skin kind);
  void FitPages(Skin kind);
  void Granted(int plate);
  std::function<void()> Refresh();

  Skin skin = Skin::Needle;
  std::vector<int> GemLastPlate, AdsLastPlate;
  int price_ = 0;
};

// On the control that opens the shop: once the stage on show has its
// pictures, the hidden shop is set up as it would open and marked due, so
// the window makes what it draws beside the frames until it is opened.
class SkinShopAhead : public engine::ComponentOf<SkinShopAhead> {
 public:
  engine::Ref<ChooseSkin_Needle> shop;
  engine::Ref<engine::ShownSoon> soon;
  void Update() override;
};
