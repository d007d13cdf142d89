/*
 * Fills one shared set of cells from whichever skin tab is showing, and sells or grants plates not
 * owned yet. SetUp is the common route: it fills the needle tab, returns to the first page, then
 * works out the two plate offers and their price from the player data. A cell press equips, clears
 * the new mark, saves, and then runs the callback from Refresh, which updates the red dots and
 * frames. A granted plate goes back through Open, so the offers are worked out again.
 * SkinShopAhead runs the same set-up while the shop is hidden.
 */
#include "screens/skin_shop.h"

#include <algorithm>
#include <string>

#include "content/layer_cache.h"
#include "data/data_manager.h"
#include "game/ads_hooks.h"
#include "game/game_system.h"
#include "engine/wiring.h"
#include "support/math_system.h"

using namespace engine;

namespace {
// Holds references into the game's own data, so erasing from `red` changes the player data
// directly. Use it at once and don't keep it.
struct KindInfo {
  const std::vector<Sprite>& sprites;
  std::map<int, bool>& have;
  std::map<int, bool>& red;
  float scale;
};

KindInfo Info(GameSystem& g, Skin kind) {
  PlayerData& d = g.Data;
  switch (kind) {
    case Skin::Plate:
      return {g.PlateImages, d.HavePlate, d.RedPlate, 0.2f};
    case Skin::Timer:
      return {g.TimerImages, d.HaveTimer, d.RedTimer, 0.35f};
    case Skin::Needle:
    default:
      return {g.NeedleImages, d.HaveNeedle, d.RedNeedle, 0.6f};
  }
}

void Equip(GameSystem& g, Skin kind, int index) {
  if (kind == Skin::Needle) g.ChangeNeedleSkin(index);
  if (kind == Skin::Plate) g.ChangePlateSkin(index);
  if (kind == Skin::Timer) g.ChangeTimerSkin(index);
}

int IndexInUse(const PlayerData& d, Skin kind) {
  return kind == Skin::Needle ? d.NeedleIndex : kind == Skin::Plate ? d.PlateIndex : d.TimerIndex;
}

void Show(const NodeRef& n, bool shown) { n->SetActive(shown); }

// The gem plates not owned and the advert plates not owned, in index order.
void LockedPlates(const GameSystem& g, std::vector<int>& gem, std::vector<int>& ads) {
  // The shop passes its member lists in again on each set-up; without clearing, plates would be
  // listed twice and the price step would be wrong.
  gem.clear();
  ads.clear();
  for (int j = 0; j < (int)g.PlateImages.size(); ++j)
    if (!MathSystem::GetDictionaryValueOverZero(j, g.Data.HavePlate))
      (j <= ChooseSkin_Needle::LastGemPlate ? gem : ads).push_back(j);
}

// Plates 1 to LastGemPlate sell for gems (plate 0 is owned from the start):
// the price steps up with each one bought.
int NextGemPlatePrice(const std::vector<int>& gem_plates_not_owned) {
  // With plate 0 owned and none bought, 8 are locked: step 8 - 8 = 0, price 300. After one
  // purchase 7 are locked: step 1, price 650. If plate 0 is locked too, the step is -1, which
  // GetGem handles.
  return ChooseSkin_Needle::GetGem(ChooseSkin_Needle::LastGemPlate - (int)gem_plates_not_owned.size());
}
}  // namespace

// ---------------------------------------------------------------- cell

void ChooseSkinBox::SettingNeedle(int _Index, std::function<void()> _act) { Setting(Skin::Needle, _Index, std::move(_act)); }
void ChooseSkinBox::SettingPlate(int _Index, std::function<void()> _act) { Setting(Skin::Plate, _Index, std::move(_act)); }
void ChooseSkinBox::SettingTimer(int _Index, std::function<void()> _act) { Setting(Skin::Timer, _Index, std::move(_act)); }

// Cells are reused across tabs, so everything an earlier kind could have left behind is set again
// here: picture, size, face, lock, marks and listener.
void ChooseSkinBox::Setting(Skin kind, int _Index, std::function<void()> _act) {
  kind_ = kind;
  index_ = _Index;
  GameSystem* g = GameSystem::Instance();
  if (!g) return;
  KindInfo info = Info(*g, kind);
  // The tabs have different numbers of skins; a cell past this kind's stays empty.
  const bool exists = _Index >= 0 && _Index < (int)info.sprites.size();
  // Must come before MarkInUse, which frames only an active cell.
  node().SetActive(exists);
  // Done before the early return, so a cell hidden on this tab doesn't keep the last tab's action,
  // and a refilled one doesn't equip twice.
  btn->RemoveAllListeners();
  if (!exists) return;

  // A plate shows from its small picture, at the big one's shown size.
  const Sprite& skin = info.sprites[_Index];
  const bool icon = kind == Skin::Plate && PlateIcon.Valid() && skin.Valid();
  const Sprite& s = icon ? PlateIcon : skin;
  // A plate 1000 wide at 0.2 shows 200 wide; an icon 200 wide gets 0.2 * 1000 / 200 = 1, so it
  // also shows 200 wide.
  const float scale = icon ? info.scale * skin.image->width / s.image->width : info.scale;
  Image->sprite = s;
  Image->node().local_position = {0, 0, 0};
  Image->node().local_scale = {scale, scale, scale};
  if (auto* r = Image->node().Get<UiRect>(); r && s.Valid()) {
    r->anchored_position = {0, 0};
    r->size_delta = {(float)s.image->width, (float)s.image->height};
  }
  Face->node().SetActive(kind == Skin::Timer);
  Show(Lock, !MathSystem::GetDictionaryValueOverZero(_Index, info.have));
  Lock->local_rotation = 0;  // a shake cut short by closing the shop
  Show(Red, MathSystem::GetDictionaryValueOverZero(_Index, info.red));
  MarkInUse();

  // The cell's own button: pressed, the cell is there.
  btn->AddListener([this, kind, _Index, act = std::move(_act)] {
    GameSystem* gs = GameSystem::Instance();
    if (!gs) return;
    Equip(*gs, kind, _Index);
    // The entry is erased, not set to false, because the red dot checks only ask whether the map
    // is empty. It comes before the save so that the save includes it, and before `act`, which
    // reads the map again.
    Info(*gs, kind).red.erase(_Index);
    DataManager::SaveLocalPlayerData();
    Show(Red, false);
    if (act) act();
  });
}

// Each reference is reported under its full path, such as "Boxes[3].Lock".
void ChooseSkinBox::NeedWiring(Wiring& w, const std::string& name) const {
  w.Need(Image, (name + ".Image").c_str()).Need(Lock, (name + ".Lock").c_str()).Need(Red, (name + ".Red").c_str());
  w.Need(btn, (name + ".btn").c_str()).Need(InUse, (name + ".InUse").c_str()).Need(Face, (name + ".Face").c_str());
}

// Compares against the player data afresh, so it can be run alone after another cell is pressed,
// without setting the cell up again.
void ChooseSkinBox::MarkInUse() {
  GameSystem* g = GameSystem::Instance();
  Show(InUse, g && node().ActiveSelf() && IndexInUse(g->Data, kind_) == index_);
}

void ChooseSkinBox::ShakeLock() {
  // A second press restarts the wobble; otherwise two sequences would set the same angle in turn.
  StopAllSequences();
  StartSequence(ShakeAsync());
}

Sequence ChooseSkinBox::ShakeAsync() {
  // A quick left-right wobble, about a quarter of a second.
  static constexpr float kAngles[] = {14, -12, 9, -6, 3, 0};
  // The last angle is 0, so a wobble that runs to its end leaves the lock straight.
  for (float a : kAngles) {
    Lock->local_rotation = a;
    co_await WaitSeconds{0.04};
  }
}

// ---------------------------------------------------------------- shop

int ChooseSkin_Needle::GetGem(int _Count) {
  // By step from 0: 300, 650, 1100, 1550, 2100, 2100, then 2750 from step 6 on.
  static constexpr int kFirst[] = {300, 650, 1100};
  if (_Count >= 0 && _Count < 3) return kFirst[_Count];
  if (_Count >= 6) return 2750;
  if (_Count >= 4) return 2100;
  return 1550;  // step 3, and a step below 0 (plate 0 not owned)
}

// Run by the shop's own cells: when one is pressed, the shop is there.
std::function<void()> ChooseSkin_Needle::Refresh() {
  // All cells are marked again, since the one losing its frame is not the one pressed.
  return [this] {
    UpdateRedDot();
    for (auto& b : Boxes) b->MarkInUse();
  };
}

void ChooseSkin_Needle::SetUpCells(Skin kind) {
  for (size_t i = 0; i < Boxes.size(); ++i) {
    ChooseSkinBox& box = *Boxes[i];
    if (kind == Skin::Needle) box.SettingNeedle((int)i, Refresh());
    if (kind == Skin::Plate) box.SettingPlate((int)i, Refresh());
    if (kind == Skin::Timer) box.SettingTimer((int)i, Refresh());
  }
  // Sets the snap's page count, so callers move to page 0 only after this.
  FitPages(kind);
}

// As many pages as the tab's skins fill; the dots and arrows follow.
void ChooseSkin_Needle::FitPages(Skin kind) {
  GameSystem* g = GameSystem::Instance();
  if (!g) return;
  // Skins beyond the number of cells can't be shown, so they add no pages.
  const int cells = std::min((int)Boxes.size(), (int)Info(*g, kind).sprites.size());
  const int per_page = std::max(1, cells_per_page);
  // Rounds up: 13 cells at 6 a page give (13 + 5) / 6 = 3 pages. At least one page remains when
  // the tab has no skins, and the upper bound is kept at 1 or more because std::clamp needs its
  // bounds in order.
  const int pages = snap->page_count = std::clamp((cells + per_page - 1) / per_page, 1, std::max(1, (int)Page.size()));
  // One page needs no dots.
  for (size_t i = 0; i < Page.size(); ++i) Page[i]->node().SetActive(pages > 1 && (int)i < pages);
  // The last page has no arrow onwards.
  for (size_t i = 0; i < Btns.size(); ++i)
    if (Node* next = Btns[i]->FindChild("Next")) next->SetActive((int)i + 1 < pages);
}

void ChooseSkin_Needle::Open() {
  if (!GameSystem::Instance()) return;
  // Filled before it is shown, and also when already open, which is how Granted refreshes it.
  SetUp();
  node().SetActive(true);
}

void ChooseSkin_Needle::Prepare() {
  // SetUp goes back to the needle tab and first page, which would disturb a player using the shop.
  if (!node().ActiveSelf()) SetUp();
}

void ChooseSkin_Needle::SetUp() {
  GameSystem* g = GameSystem::Instance();
  if (!g) return;
  SetUpCells(Skin::Needle);
  snap->GoToPage(0);
  ChangePageEvent(snap->CurrentPage());
  SettingSkin(Skin::Needle);
  SkinFill->fill_amount = GameSystem::GiftFill(g->Data.GiftSkinValue);

  LockedPlates(*g, GemLastPlate, AdsLastPlate);
  price_ = NextGemPlatePrice(GemLastPlate);
  // The shop's own buttons: pressed, the shop is there.
  GemBtn->RemoveAllListeners();
  // The listener keeps its own copies of the price and plates, so a press charges the price worked
  // out with this offer.
  if (!GemLastPlate.empty())
    GemBtn->AddListener([this, price = price_, plates = GemLastPlate] {
      GameSystem* gs = GameSystem::Instance();
      // Gems are read at the press, not at set-up, since they may have changed. Having exactly the
      // price is enough.
      if (!gs || gs->Data.Gem < price) return;
      gs->MinusGem(price);
      const int plate = MathSystem::GetRandom(plates);
      gs->GetNewPlate(plate);
      Granted(plate);
    });
  GemBtn->node().SetActive(!GemLastPlate.empty());
  AdsBtn->RemoveAllListeners();
  if (!AdsLastPlate.empty())
    AdsBtn->AddListener([self = Ref<ChooseSkin_Needle>(this), plates = AdsLastPlate] {
      // The press only starts the advert; the plate is drawn and given in the callback. The grant
      // doesn't depend on the shop, which is only refreshed if it still exists. One that was
      // merely closed meanwhile is opened again by Granted.
      ShowRewardAds([self, plates] {
        const int plate = MathSystem::GetRandom(plates);
        if (GameSystem* gs = GameSystem::Instance()) gs->GetNewPlate(plate);
        // The advert ends later: the shop may be gone by then.
        if (ChooseSkin_Needle* s = self.get()) s->Granted(plate);
      });
    });
  AdsBtn->node().SetActive(!AdsLastPlate.empty());
  Show(GemRedDot, g->Data.Gem >= price_);
  UseGemText->text = std::to_string(price_);
  ShowKeyRow(KeyImages, g->Data.Key, Key_On, Key_Off);
}

// Each grant rebuilds the shop and shows the plate tab.
void ChooseSkin_Needle::Granted(int) {
  // Open leaves the needle tab selected, so SettingPlate gets past SwitchTo's same-tab check even
  // if the plate tab was showing before.
  Open();
  SettingPlate();
}

void ChooseSkin_Needle::SettingNeedle() { SwitchTo(Skin::Needle); }
void ChooseSkin_Needle::SettingPlate() { SwitchTo(Skin::Plate); }
void ChooseSkin_Needle::SettingTimer() { SwitchTo(Skin::Timer); }

void ChooseSkin_Needle::SwitchTo(Skin kind) {
  // Pressing the current tab again keeps the page the player is on.
  if (skin == kind) return;
  SetUpCells(kind);
  snap->GoToPage(0);
  ChangePageEvent(snap->CurrentPage());
  SettingSkin(kind);
}

// The only place `skin` changes; SwitchTo compares against it, so cells and tab must be switched
// together.
void ChooseSkin_Needle::SettingSkin(Skin _skin) {
  skin = _skin;
  Show(NeedleObj, _skin == Skin::Needle);
  Show(PlateObj, _skin == Skin::Plate);
  Show(TimerObj, _skin == Skin::Timer);
}

// An index matching no page turns every dot off and hides every arrow set.
void ChooseSkin_Needle::ChangePageEvent(int _index) {
  for (size_t i = 0; i < Page.size(); ++i) Page[i]->sprite = (int)i == _index ? On : Off;
  for (size_t i = 0; i < Btns.size(); ++i) Show(Btns[i], (int)i == _index);
}

void ChooseSkin_Needle::CheckWiring() const {
  Wiring w("ChooseSkin_Needle");
  w.Need(NeedleObj, "NeedleObj").Need(PlateObj, "PlateObj").Need(TimerObj, "TimerObj").Need(snap, "snap");
  w.Need(Boxes, "Boxes").Need(Btns, "Btns").Need(Page, "Page").Need(KeyImages, "KeyImages");
  w.Need(RedDotNeedle, "RedDotNeedle").Need(RedDotPlate, "RedDotPlate").Need(RedDotTimer, "RedDotTimer");
  w.Need(RedDotMain, "RedDotMain").Need(SkinFill, "SkinFill").Need(UseGemText, "UseGemText");
  w.Need(GemBtn, "GemBtn").Need(AdsBtn, "AdsBtn").Need(GemRedDot, "GemRedDot");
  for (size_t i = 0; i < Boxes.size(); ++i)
    if (Boxes[i]) Boxes[i]->NeedWiring(w, "Boxes[" + std::to_string(i) + "]");
  w.Check();
}

bool ChooseSkin_Needle::NeedleRedDot() const {
  GameSystem* g = GameSystem::Instance();
  return g && !g->Data.RedNeedle.empty();
}

bool ChooseSkin_Needle::TimerRedDot() const {
  GameSystem* g = GameSystem::Instance();
  return g && !g->Data.RedTimer.empty();
}

// Lit by a new plate or by enough gems for the next one: with 5 gem plates locked the step is 3,
// so 1550 gems light it. It uses local lists because the members are only as fresh as the last
// set-up.
bool ChooseSkin_Needle::PlateRedDot() const {
  GameSystem* g = GameSystem::Instance();
  if (!g) return false;
  if (!g->Data.RedPlate.empty()) return true;
  std::vector<int> gem, ads;
  LockedPlates(*g, gem, ads);
  return !gem.empty() && g->Data.Gem >= NextGemPlatePrice(gem);
}

void ChooseSkin_Needle::UpdateRedDot() {
  const bool needle = NeedleRedDot(), plate = PlateRedDot(), timer = TimerRedDot();
  Show(RedDotNeedle, needle);
  Show(RedDotPlate, plate);
  Show(RedDotTimer, timer);
  Show(RedDotMain, needle || plate || timer);
}

// ---------------------------------------------------------------- made ahead

void SkinShopAhead::Update() {
  ChooseSkin_Needle* s = shop.get();
  ShownSoon* n = soon.get();
  if (!s || !n) return;
  // Open, or a stage's pictures still being painted (those come first):
  // set up afresh once it is closed and they are done.
  if (s->node().ActiveSelf() || !content::LayersAheadPainted()) {
    n->ready = false;
    return;
  }
  // Keeps the set-up to once per closing instead of once per frame. Later changes to the player
  // data aren't followed here; Open reads them again.
  if (n->ready) return;
  s->Prepare();
  ++n->version;
  n->ready = true;
}
