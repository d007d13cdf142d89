// The driver's "Screens" dump field: what each open screen and menu shows.
#include "app/screens_dump.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/driver.h"
#include "engine/scene_tree.h"
#include "engine/scroll_snap.h"
#include "game/game_system.h"
#include "screens/chest_room.h"
#include "screens/clear_popup.h"
#include "screens/fail_popup.h"
#include "screens/new_item_popup.h"
#include "screens/options.h"
#include "screens/skin_shop.h"
#include "screens/stage_select.h"

using namespace engine;

namespace {
// Keeps three decimals so float noise stays out of the dump: 0.33333334 becomes 333.33334, rounds
// to 333 and is written as 0.333.
double R3(double v) { return std::round(v * 1000) / 1000; }
// Null counts as not shown, so callers pass the result of Find straight in and use the pointer
// only once this is true.
bool Shown(const Component* c) { return c && c->node().ActiveInHierarchy(); }
template <class T>
T* Find() {
  // With no current tree the result is null, the same as when the tree holds no such component, so
  // callers need only one test.
  SceneTree* t = SceneTree::Current();
  return t ? t->FindComponent<T>(true) : nullptr;
}
// Matches by image alone, so if two entries share an image the lower index wins. A sprite without
// an image gives -1 even when the list has an entry without one.
int SpriteIndex(const Sprite& s, const std::vector<Sprite>& list) {
  for (size_t i = 0; i < list.size(); ++i)
    if (s.image && list[i].image == s.image) return (int)i;
  return -1;
}
size_t Handlers(const Ref<Button>& b) { return b->ListenerCount(); }

// The screens' references are checked when they are built (CheckWiring).
nlohmann::json ResultScreens() {
  // Starts as an empty object, so with no result screen open the dump holds {} and not null.
  nlohmann::json out = nlohmann::json::object();
  if (auto* c = Find<ClearPopup>(); Shown(c)) {
    nlohmann::json stars = nlohmann::json::array(), marks = nlohmann::json::array();
    int lit = 0;
    // Each comparison adds 0 or 1, so the count comes from the pictures on display: two stars with
    // the StarOn image give 2.
    for (auto& s : c->StarImages) lit += s->sprite.image == c->StarOn.image;
    for (auto& m : c->StageObjs) marks.push_back(m->ActiveSelf());
    out["ClearPopup"] = {{"LEVELTEXT", c->LEVELTEXT->text},
                         {"GemText", c->GemText->text},
                         {"Stars", lit},
                         {"SkinFill", R3(c->SkinFill->fill_amount)},
                         {"StageFill", R3(c->StageFill->fill_amount)},
                         {"StageObjs", marks},
                         {"AdsBtnHandlers", Handlers(c->AdsBtn)}};
  }
  if (auto* f = Find<FailPopup>(); Shown(f)) {
    int marks = 0;
    for (auto& m : f->ShootList) marks += m->ActiveSelf();
    out["FailPopup"] = {{"Marks", marks}, {"AdPopupHandlers", Handlers(f->AdPopup)}};
  }
  if (auto* b = Find<BonusPopup>(); Shown(b)) out["BonusPopup"] = {{"AdBtnHandlers", Handlers(b->AdBtn)}};
  if (auto* r = Find<CHESTROOMPopup>(); Shown(r)) {
    nlohmann::json keys = nlohmann::json::array(), boxes = nlohmann::json::array();
    // The active flag is tested before the picture, so a hidden key that still carries the Key_On
    // image reads "hidden", not "on".
    for (auto& k : r->KeyImages)
      keys.push_back(!k->node().ActiveSelf() ? "hidden" : k->sprite.image == r->Key_On.image ? "on" : "off");
    // The order of the tests matters: the timer and the gem text are looked at only once the box
    // is open. An open box with its TImer node active is a prize; otherwise the text is appended,
    // so "50" gives "gem 50".
    for (auto& b : r->Boxes) {
      if (!b->IsOpen()) boxes.push_back("closed");
      else if (b->TImer->node().ActiveSelf()) boxes.push_back("prize");
      else boxes.push_back("gem " + b->GemText->text);
    }
    out["CHESTROOMPopup"] = {{"Count", r->GetCount()},
                             {"AdCount", r->GetAdCount()},
                             {"TimerIndex", r->GetTimerIndex()},
                             {"LoseText", r->LoseText->text},
                             {"KeyText", r->KeyText->ActiveSelf()},
                             {"Keys", keys},
                             {"Boxes", boxes}};
  }
  if (auto* n = Find<NewItemPopup>(); Shown(n)) out["NewItemPopup"] = {{"Showing", n->Showing()}};
  if (auto* p = Find<NewPlatePopup>(); Shown(p)) {
    // Plate is -1 both without a game system and when the picture is not among PlateImages.
    GameSystem* g = GameSystem::Instance();
    int plate = g ? SpriteIndex(p->image->sprite, g->PlateImages) : -1;
    out["NewPlatePopup"] = {{"Plate", plate}, {"AdsbtnHandlers", Handlers(p->Adsbtn)}};
  }
  return out;
}

// Reads the node's own flag, where Shown asks about the whole hierarchy.
bool On(const NodeRef& n) { return n->ActiveSelf(); }

// The page as the dots show it: off, on, off gives 1, and -1 means no dot has the `on` picture.
int ShownPage(const std::vector<Ref<UiImage>>& dots, const Sprite& on) {
  for (size_t i = 0; i < dots.size(); ++i)
    if (dots[i]->sprite.image == on.image) return (int)i;
  return -1;
}

// The caller must have found the shop and checked that it is shown.
nlohmann::json SkinShop(const ChooseSkin_Needle& s) {
  // Indexed by the value of s.Shown(), so the names must stay in the order of that enum and grow
  // with it.
  static const char* kTabs[] = {"needle", "plate", "timer"};
  nlohmann::json cells = nlohmann::json::array();
  for (auto& b : s.Boxes) {
    // Inactive boxes are skipped, so a cell's place in the array need not match its box; that is
    // why each cell carries its own index.
    if (!b->node().ActiveSelf()) continue;
    cells.push_back({{"index", b->Index()}, {"lock", On(b->Lock)}, {"red", On(b->Red)}, {"inUse", On(b->InUse)}});
  }
  int keys = 0;
  for (auto& k : s.KeyImages) keys += k->sprite.image == s.Key_On.image;
  // The page comes from the scroller and the dot from the pictures, so a dump can reveal the two
  // disagreeing.
  return {{"tab", kTabs[(int)s.Shown()]},
          {"page", s.snap->CurrentPage()},
          {"pages", s.snap->page_count},
          {"dot", ShownPage(s.Page, s.On)},
          {"cells", cells},
          {"price", s.UseGemText->text},
          {"GemBtn", Shown(s.GemBtn.get())},
          {"AdsBtn", Shown(s.AdsBtn.get())},
          {"GemRedDot", On(s.GemRedDot)},
          {"RedDots", {{"needle", On(s.RedDotNeedle)}, {"plate", On(s.RedDotPlate)}, {"timer", On(s.RedDotTimer)}}},
          {"SkinFill", R3(s.SkinFill->fill_amount)},
          {"Keys", keys}};
}

// Unlike the shop, no box is skipped here, so a cell's position is its position in Boxes.
nlohmann::json StageSelect(const SelectPopup& p) {
  nlohmann::json cells = nlohmann::json::array();
  for (auto& b : p.Boxes) cells.push_back({{"lock", On(b->Lock)}, {"stars", b->ShownStars()}});
  return {{"page", p.snap->CurrentPage()}, {"dot", ShownPage(p.Page, p.On)}, {"cells", cells}};
}

// A closed screen adds no key, so a reader tells open from closed by whether the key is there.
// RedDotMain is the exception: it needs the shop to exist, not to be shown.
nlohmann::json ScreensDump() {
  nlohmann::json out = ResultScreens();
  if (auto* s = Find<ChooseSkin_Needle>(); Shown(s)) out["ChooseSkin_Needle"] = SkinShop(*s);
  if (auto* p = Find<SelectPopup>(); Shown(p)) out["SelectPopup"] = StageSelect(*p);
  if (auto* o = Find<OptionUI>(); Shown(o)) {
    GameSystem* g = GameSystem::Instance();
    // Reports the picture on the button, while the mute flags below come from the game's data;
    // without a game system those flags read false.
    auto pic = [](const Ref<UiImage>& img, const Sprite& on) { return img->sprite.image == on.image ? "on" : "off"; };
    out["OptionUI"] = {{"open", o->IsOpen()},
                       {"Sound", pic(o->SoundImage, o->Sound_On)},
                       {"Vibration", pic(o->VibrationImage, o->Vibration_On)},
                       {"SoundMuteFlag", g && g->Data.SoundMuteFlag},
                       {"VibMuteFlag", g && g->Data.VibMuteFlag}};
  }
  // The play screen's way into the shop.
  if (auto* s = Find<ChooseSkin_Needle>()) out["RedDotMain"] = On(s->RedDotMain);
  return out;
}
}  // namespace

// Passes the function itself, so nothing in the scene is read at registration.
void RegisterScreensDump() { Driver::AddDumpField("Screens", ScreensDump); }
