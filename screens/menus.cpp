/*
 * Builds the skin shop, the stage selection and the options panel as node trees, and gives the
 * component on each the pictures, labels and buttons it drives. BuildMenus runs the screen
 * builders first and then BuildOpeners, which needs the finished shop and stage selection to bind
 * its buttons to. The two paged screens are made alike: the number of cells comes from the game's
 * lists, the cells are spread over the pages of a scroll view, and the view reports page changes
 * back to the component. Both are left hidden, and presses show and hide them from then on.
 */
#include "screens/menus.h"

#include <string>

#include "content/art.h"
#include "content/stages.h"
#include "engine/renderer.h"
#include "engine/scroll_snap.h"
#include "engine/ui_build.h"
#include "game/game_system.h"
#include "screens/menu_art.h"
#include "screens/options.h"
#include "screens/screen_art.h"
#include "screens/skin_shop.h"
#include "screens/stage_select.h"
#include "screens/widgets.h"

using namespace engine;
using namespace screens;

namespace {
// Short enough that the banner under it never hides its bottom.
constexpr Vec2 kMenuCard{980, 1580};
constexpr Color kTab{0.42f, 0.36f, 0.4f, 1};
constexpr Color kTabOn{0.95f, 0.6f, 0.25f, 1};
// Partly transparent, so a locked cell's picture still shows through, only darkened.
constexpr Color kLockShade{0.05f, 0.03f, 0.05f, 0.55f};

// Hands back the same node, so a call can be wrapped round a node just built while its address is
// being stored.
Node& Hidden(Node& n) {
  n.SetActive(false);
  return n;
}

// A row of page dots centred at `at`; one per page.
std::vector<Ref<UiImage>> PageDots(Node& parent, Vec2 at, int pages) {
  std::vector<Ref<UiImage>> dots;
  // Every dot starts with the off picture. Spacing is 56 about the centre: three pages give
  // offsets of -56, 0 and 56, two pages give -28 and 28.
  for (int i = 0; i < pages; ++i)
    dots.emplace_back(&Picture(parent, "Page" + std::to_string(i), PageDotOff(), {at.x + (i - (pages - 1) / 2.f) * 56, at.y},
                               {40, 40}));
  return dots;
}

// Where cell i of a page of `columns` x `rows` cells sits on its page.
Vec2 CellPlace(int i, int columns, int rows, Vec2 pitch) {
  // `i` counts through all pages, so the row wraps at the end of each page. With 3 columns, 2 rows
  // and a pitch of {300, 370}, cell 7 has column 1 and row 2 % 2 = 0, which puts it at {0, 185}: y
  // grows upwards, so row 0 is the top one.
  int col = i % columns, row = (i / columns) % rows;
  return {(col - (columns - 1) / 2.f) * pitch.x, ((rows - 1) / 2.f - row) * pitch.y};
}

// ---------------------------------------------------------------- skin shop

constexpr int kShopColumns = 3, kShopRows = 2;
// Smaller than the pitch of {300, 370} the cells are placed at, which leaves a gap of 30 between
// neighbours both ways.
constexpr Vec2 kShopCell{270, 340};

// Builds one box that serves all three tabs, so it carries what any of them may need: a plain
// image, timer digits and a plate icon. Children are drawn in the order they are added, so the
// order here is the layering: face, image, in-use frame, lock, red dot.
ChooseSkinBox& BuildSkinCell(ScrollSnap& view, int i, const content::Art& art) {
  const int per_page = kShopColumns * kShopRows;
  const std::string path = "ChooseSkin_Needle/Boxes/" + std::to_string(i);
  Node& page = view.PageNode(i / per_page);
  Node& n = Area(page, std::to_string(i), CellPlace(i, kShopColumns, kShopRows, {300, 370}), kShopCell);
  auto& face = Picture(n, CellSprite());
  face.preserve_aspect = false;
  face.raycast_target = true;
  auto& box = n.Add<ChooseSkinBox>();
  // There are as many cells as the longest of the three skin lists, which may be more than there
  // are plate icons; the boxes beyond them keep an empty icon.
  if (i < (int)art.plate_icons.size()) box.PlateIcon = art.plate_icons[i];
  auto& b = n.Add<Button>();
  b.path = path;
  box.btn = &b;
  box.Image = &Picture(n, "Image", Sprite{}, {0, 0}, {100, 100});
  box.Image->preserve_aspect = false;
  // A child of the image, so the digits move and hide together with it.
  auto& timer_face = Label(box.Image->node(), "Face", "2:00", 110, {0, 0}, {400, 160});
  box.Face = &timer_face;
  Node& in_use = Stretch(n, "InUse");
  Picture(in_use, InUseFrameSprite()).preserve_aspect = false;
  Label(in_use, "Caption", "IN USE", 34, {0, -140}, {240, 44}, colors::kTitle);
  box.InUse = &in_use;
  Node& lock = Stretch(n, "Lock");
  auto& shade = Picture(lock, CellSprite(), kLockShade);
  shade.preserve_aspect = false;
  // While the lock is active its shade catches the press before the face below does, so a locked
  // skin shakes its padlock and the box's own button is not pressed.
  shade.raycast_target = true;
  // Low in the cell, so the skin still shows above it.
  Picture(lock, "Padlock", art.lock, {0, -118}, {64, 80});
  auto& lock_btn = lock.Add<Button>();
  lock_btn.path = path + "/Lock";
  OnPress(lock_btn, box, [](ChooseSkinBox& c) { c.ShakeLock(); });
  box.Lock = &lock;
  // Added after the lock, so the dot stays visible on a locked cell too.
  box.Red = &Picture(n, "Red", art.red_dot, {108, 143}, {52, 52}).node();
  return box;
}

// The three tabs; each carries its marker (shown on the tab being shown) and red dot.
void BuildShopTabs(Node& card, ChooseSkin_Needle& shop, const content::Art& art) {
  // Pointers to members let one loop fill a different pair of fields and bind a different method
  // for each tab.
  struct Tab {
    const char* name;
    const char* text;
    NodeRef ChooseSkin_Needle::*marker;
    NodeRef ChooseSkin_Needle::*red;
    void (ChooseSkin_Needle::*select)();
  };
  const Tab tabs[] = {
      {"NeedleTab", "NEEDLE", &ChooseSkin_Needle::NeedleObj, &ChooseSkin_Needle::RedDotNeedle, &ChooseSkin_Needle::SettingNeedle},
      {"PlateTab", "PLATE", &ChooseSkin_Needle::PlateObj, &ChooseSkin_Needle::RedDotPlate, &ChooseSkin_Needle::SettingPlate},
      {"TimerTab", "TIMER", &ChooseSkin_Needle::TimerObj, &ChooseSkin_Needle::RedDotTimer, &ChooseSkin_Needle::SettingTimer},
  };
  for (int i = 0; i < 3; ++i) {
    const Tab& t = tabs[i];
    // The tabs stand at x -300, 0 and 300; at 280 wide they leave 20 between them.
    auto& b = MakeButton(card, t.name, std::string("ChooseSkin_Needle/") + t.name, t.text, {(i - 1) * 300.f, 505},
                         {280, 110}, kTab);
    // Same face and size as the button, so once shown it covers the tab's plain colour completely.
    Node& marker = Picture(b.node(), "Marker", ButtonFace({280, 110}), {0, 0}, {280, 110}, kTabOn).node();
    ButtonLabel(b).node().SetAsLastSibling();  // the label stays over the marker
    // The dot binds tighter than `.*`, so this reads shop.*(t.marker): for the first tab it sets
    // shop.NeedleObj.
    shop.*t.marker = &Hidden(marker);
    shop.*t.red = &Hidden(Picture(b.node(), "RedDot", art.red_dot, {125, 45}, {48, 48}).node());
    // Copied out of the table because `tabs` is local and gone by the time a press comes; the
    // handler must not refer to it.
    auto select = t.select;
    OnPress(b, shop, [select](ChooseSkin_Needle& s) { (s.*select)(); });
  }
}

void BuildShopHeader(Node& card, ChooseSkin_Needle& shop, const content::Art& art) {
  Label(card, "Title", "SKIN SHOP", 80, {0, 715}, {900, 100}, colors::kTitle);
  Label(card, "GiftCaption", "GIFT", 36, {-400, 615}, {120, 50}, colors::kSoftText);
  // The trough and its fill share this size and place, x -330 to 70, and the gift icon starts at
  // 75, right where the bar ends.
  const Vec2 bar{400, 40};
  Picture(card, "SkinTrough", BarSprite(bar), {-130, 615}, bar, {0.08f, 0.06f, 0.08f, 1}).preserve_aspect = false;
  auto& fill = Picture(card, "SkinFill", BarSprite(bar), {-130, 615}, bar, {0.95f, 0.45f, 0.55f, 1});
  fill.preserve_aspect = false;
  // Only this upper bar is cut to its fill amount; the dark trough below shows the part still
  // missing.
  fill.filled = true;
  shop.SkinFill = &fill;
  Picture(card, "GiftIcon", GiftSprite(), {110, 615}, {70, 70});
  shop.Key_On = art.key_on;
  shop.Key_Off = art.key_off;
  // The keys start unlit. Both key pictures are given to the shop above, so it can swap them on
  // these three images.
  for (int i = 0; i < 3; ++i)
    shop.KeyImages.emplace_back(&Picture(card, "Key" + std::to_string(i), art.key_off, {250 + i * 80.f, 615}, {72, 72}));
}

// Lays out the two offers side by side. Unlike the tabs, the buttons get no press handler here;
// they are only handed to the shop.
void BuildShopOffers(Node& card, ChooseSkin_Needle& shop, const content::Art& art) {
  auto& gem = MakeButton(card, "GemBtn", "ChooseSkin_Needle/GemBtn", "", {-230, -480}, {430, 150}, colors::kOnward);
  Label(gem.node(), "Caption", "BUY A PLATE", 40, {0, 34}, {400, 56});
  Picture(gem.node(), "GemIcon", art.gem_icon, {-45, -30}, {56, 56});
  // Left aligned so that the price starts beside the gem whatever its number of digits: the icon
  // ends at x -17 and the label's box begins at -10.
  auto& price = Label(gem.node(), "UseGemText", "300", 50, {90, -30}, {200, 64});
  price.align = TextAlign::Left;
  shop.UseGemText = &price;
  shop.GemBtn = &gem;
  shop.GemRedDot = &Hidden(Picture(gem.node(), "GemRedDot", art.red_dot, {195, 60}, {48, 48}).node());
  auto& ads = MakeButton(card, "AdsBtn", "ChooseSkin_Needle/AdsBtn", "", {230, -480}, {430, 150}, colors::kAdvert);
  Label(ads.node(), "Caption", "RARE PLATE", 40, {0, 34}, {400, 56});
  Label(ads.node(), "Hint", "WATCH AD", 40, {0, -30}, {400, 56}, colors::kSoftText);
  shop.AdsBtn = &ads;
}

// Per page: an arrow to the next page, and one back from every page but the first.
void BuildShopPages(Node& card, ChooseSkin_Needle& shop, int pages) {
  shop.Page = PageDots(card, {0, -345}, pages);
  shop.On = PageDotOn();
  shop.Off = PageDotOff();
  // The arrows of all pages lie at the same two spots, so each page has its own holder and they
  // can be switched as one. A holder is added even when it stays empty, as with a single page, so
  // an index into Btns is a page number.
  for (int i = 0; i < pages; ++i) {
    Node& holder = Stretch(card, "Btns" + std::to_string(i));
    const std::string base = "ChooseSkin_Needle/Btns/" + std::to_string(i);
    if (i > 0) {
      auto& prev = MakeButton(holder, "Prev", base + "/Prev", "<", {-190, -345}, {100, 80}, kTab);
      // The page number is captured by value, while the view is looked up through the shop at the
      // moment of the press.
      OnPress(prev, shop, [i](ChooseSkin_Needle& s) { s.snap->GoToPage(i - 1); });
    }
    if (i + 1 < pages) {
      auto& next = MakeButton(holder, "Next", base + "/Next", ">", {190, -345}, {100, 80}, kTab);
      OnPress(next, shop, [i](ChooseSkin_Needle& s) { s.snap->GoToPage(i + 1); });
    }
    shop.Btns.emplace_back(&holder);
  }
}

// Builds the card from top to bottom around one scroll view. The view has to exist before the
// cells, which are placed on its pages, and the page count must be known before the dots and
// arrows.
ChooseSkin_Needle& BuildSkinShop(Node& popups, GameSystem& game, const content::Art& art) {
  Node& root = ScreenRoot(popups, "ChooseSkin_Needle");
  Node& card = Card(root, kMenuCard);
  auto& shop = root.Add<ChooseSkin_Needle>();
  root.Add<ShownSoon>();  // its opener is set with the play screen's controls
  BuildShopHeader(card, shop, art);
  BuildShopTabs(card, shop, art);

  // The tabs share one set of boxes, so there must be enough for the longest list: 8 needles, 12
  // plates and 5 timers would make 12 cells.
  const int cells = (int)std::max({game.NeedleImages.size(), game.PlateImages.size(), game.TimerImages.size()});
  const int per_page = kShopColumns * kShopRows;
  // Rounds up, so a part-filled page still counts: 7 cells give (7 + 5) / 6 = 2 pages. With no
  // cells the division gives 0, and the lower limit keeps one page.
  const int pages = std::max(1, (cells + per_page - 1) / per_page);
  // Exactly three column pitches of 300 wide and two row pitches of 370 high, so one page of cells
  // fills the view.
  auto& view = MakeScrollSnap(card, "Snap", {0, 75}, {900, 740}, pages);
  shop.snap = &view;
  shop.cells_per_page = per_page;
  for (int i = 0; i < cells; ++i) shop.Boxes.emplace_back(&BuildSkinCell(view, i, art));
  BuildShopPages(card, shop, pages);
  view.on_page_changed = [&shop](int p) { shop.ChangePageEvent(p); };  // the view is the shop's own
  BuildShopOffers(card, shop, art);
  Label(card, "Hint", "Tap a skin you own to use it", 38, {0, -605}, {900, 56}, colors::kSoftText);
  auto& close = MakeButton(card, "CloseBtn", "ChooseSkin_Needle/CloseBtn", "CLOSE", {0, -705}, {420, 110},
                           colors::kDecline);
  // Closing only hides the screen; the boxes and the page view stay built for the next opening.
  OnPress(close, shop, [](ChooseSkin_Needle& s) { s.node().SetActive(false); });
  Hidden(root);
  // The new item popup reaches the shop through this reference when it closes, to refresh the red
  // dot.
  game.ChooseSkin_Needle = &shop;
  return shop;
}

// ---------------------------------------------------------------- stage selection

constexpr int kStageColumns = 3, kStageRows = 3;

// Builds one stage's cell: the candy picture with its shape on top, the number, three stars and
// the lock, added last so that it covers the rest.
StageSelectBox& BuildStageCell(ScrollSnap& view, int i, const content::Art& art) {
  const int per_page = kStageColumns * kStageRows;
  Node& n = Area(view.PageNode(i / per_page), std::to_string(i), CellPlace(i, kStageColumns, kStageRows, {300, 370}),
                 {270, 350});
  auto& face = Picture(n, CellSprite());
  face.preserve_aspect = false;
  face.raycast_target = true;
  auto& box = n.Add<StageSelectBox>();
  auto& b = n.Add<Button>();
  b.path = "SelectPopup/Boxes/" + std::to_string(i);
  box.btn = &b;
  box.DalgonaImage = &Picture(n, "DalgonaImage", Sprite{}, {0, 45}, {220, 220});
  box.Shape = &Picture(box.DalgonaImage->node(), "Shape", Sprite{}, {0, 0}, {190, 190});
  // Stages are counted from 0 in the code and from 1 on screen, so cell 0 reads "1".
  box.Number = &Label(n, "Number", std::to_string(i + 1), 44, {0, -100}, {240, 56}, colors::kText);
  for (int s = 0; s < 3; ++s) {
    // A lit star lies exactly over an empty slot, at x -62, 0 or 62. Only the lit ones go into
    // Stars, so hiding one uncovers the slot under it.
    Vec2 at{(s - 1) * 62.f, -145};
    Picture(n, "StarSlot" + std::to_string(s), art.star_off, at, {54, 54});
    box.Stars.emplace_back(&Picture(n, "Star" + std::to_string(s), art.star_on, at, {54, 54}).node());
  }
  // Made of pictures only, with no button of its own, unlike the lock in the shop.
  Node& lock = Stretch(n, "Lock");
  Picture(lock, CellSprite(), kLockShade).preserve_aspect = false;
  Picture(lock, "Padlock", art.lock, {0, 45}, {96, 120});
  box.Lock = &lock;
  return box;
}

// Builds the same kind of paged card as the shop, with one cell for each candy prefab. The
// controller is given no reference to it; the stage button and the returned Menus lead to it.
SelectPopup& BuildStageSelect(Node& popups, GameSystem& game, const content::Art& art) {
  Node& root = ScreenRoot(popups, "SelectPopup");
  Node& card = Card(root, kMenuCard);
  auto& popup = root.Add<SelectPopup>();
  Label(card, "Title", "STAGES", 80, {0, 715}, {900, 100}, colors::kTitle);
  const int cells = (int)game.DalgonaPrefabs.size();
  const int per_page = kStageColumns * kStageRows;
  const int pages = std::max(1, (cells + per_page - 1) / per_page);
  // Three pitches of 300 by three of 370, so a page of nine cells fills the view.
  auto& view = MakeScrollSnap(card, "Snap", {0, 85}, {900, 1110}, pages);
  popup.snap = &view;
  for (int i = 0; i < cells; ++i) popup.Boxes.emplace_back(&BuildStageCell(view, i, art));
  popup.Page = PageDots(card, {0, -515}, pages);
  popup.On = PageDotOn();
  popup.Off = PageDotOff();
  view.on_page_changed = [&popup](int p) { popup.ChangePageEvent(p); };  // the view is the screen's own
  Label(card, "Hint", "Swipe for more stages", 38, {0, -585}, {900, 56}, colors::kSoftText);
  auto& close = MakeButton(card, "CloseBtn", "SelectPopup/CloseBtn", "CLOSE", {0, -695}, {420, 110}, colors::kDecline);
  OnPress(close, popup, [](SelectPopup& s) { s.node().SetActive(false); });
  Hidden(root);
  return popup;
}

// ---------------------------------------------------------------- options and openers

// A panel under the gear: the gear opens and closes it; the play screen stays pressable.
OptionUI& BuildOptions(Node& popups) {
  // The component sits on this holder and not on the panel, so the gear stays on screen and
  // pressable while the panel is hidden.
  Node& holder = Stretch(popups, "Options");
  auto& options = holder.Add<OptionUI>();
  auto& gear = MakeButton(holder, "OptionBtn", "Hud/OptionBtn", "", {-80, -215}, {120, 120}, kTab, {1, 1});
  Picture(gear.node(), "Icon", GearIcon(), {0, 4}, {84, 84});
  OnPress(gear, options, [](OptionUI& o) { o.PressBtn(); });

  // Placed from the top right corner like the gear. Its top edge is at -570 + 290 = -280, just
  // below the gear's bottom edge at -215 - 60 = -275.
  Node& panel = Area(holder, "Panel", {-150, -570}, {280, 580}, {1, 1});
  panel.Add<ScreenTag>().name = "OptionUI";
  auto& back = Picture(panel, PanelSprite());
  back.preserve_aspect = false;
  back.raycast_target = true;  // a press on the panel never starts the stage
  Label(panel, "Title", "OPTIONS", 40, {0, 240}, {260, 56}, colors::kTitle);
  auto toggle = [&](const char* name, const char* caption, float y) -> UiImage& {
    auto& b = MakeButton(panel, name, std::string("OptionUI/") + name, "", {0, y}, {170, 150}, kTab);
    Label(panel, std::string(name) + "Caption", caption, 32, {0, y - 100}, {260, 44}, colors::kSoftText);
    // The name picks the handler: "SoundBtn" switches the sound and any other name the vibration.
    // It is compared as a std::string because comparing two char pointers would compare addresses,
    // not text.
    if (std::string(name) == "SoundBtn") OnPress(b, options, [](OptionUI& o) { o.PressSound(); });
    else OnPress(b, options, [](OptionUI& o) { o.PressViration(); });
    // Starts without a picture; OptionUI::Start puts in the icon that fits the saved setting.
    return Picture(b.node(), "Icon", Sprite{}, {0, 4}, {110, 110});
  };
  options.SoundImage = &toggle("SoundBtn", "SOUND", 115);
  options.VibrationImage = &toggle("VibrationBtn", "VIBRATION", -130);
  options.Sound_On = SoundIcon(true);
  options.Sound_Off = SoundIcon(false);
  options.Vibration_On = VibrationIcon(true);
  options.Vibration_Off = VibrationIcon(false);
  options.Obj = &Hidden(panel);
  return options;
}

// The shop and stage selection open only from the waiting play screen, so
// no countdown runs behind them.
void BuildOpeners(GameSystem& game, ChooseSkin_Needle& shop, SelectPopup& stages, const content::Art& art) {
  Node& before = *game.BeforeGame;  // checked when the play screen was built
  // Either side of the finish control, which later stages show from the start.
  // Icon and label centred together, a clear gap between them.
  auto opener = [&](const char* name, const char* text, float x, const Sprite& icon) -> Button& {
    const Vec2 size{270, 120};
    const float icon_size = 52, gap = 16;
    auto& b = MakeButton(before, name, std::string("Hud/") + name, text, {x, -120}, size, colors::kOnward);
    Text& label = ButtonLabel(b);
    label.font_size = 40;
    float text_w = MeasureText(text, label.font_size, label.bold).x;
    // A rough width of 0.7 of the font size per character, so "SHOP" at size 40 counts as 112.
    if (text_w <= 0) text_w = 0.7f * label.font_size * (float)std::string(text).size();  // no font to measure with
    // The icon, gap and text are centred as one group. With a text 120 wide the group is 52 + 16 +
    // 120 = 188 and starts at -94, so the icon's centre is at -68 and the label's at 34.
    const float group = icon_size + gap + text_w, left = -group / 2;
    label.node().Get<UiRect>()->anchored_position.x = left + icon_size + gap + text_w / 2;
    Picture(b.node(), "Icon", icon, {left + icon_size / 2, 2}, {icon_size, icon_size});
    return b;
  };
  auto& shop_btn = opener("ShopBtn", "SHOP", -385, ShopIcon());
  OnPress(shop_btn, shop, [](ChooseSkin_Needle& s) { s.Open(); });
  shop.RedDotMain = &Hidden(Picture(shop_btn.node(), "RedDotMain", art.red_dot, {122, 48}, {50, 50}).node());
  // Opened from here at the first press: its pictures, labels and textures made while the button shows.
  if (auto* soon = shop.node().Get<ShownSoon>()) {
    soon->opener = &shop_btn.node();
    auto& ahead = shop_btn.node().Add<SkinShopAhead>();
    ahead.shop = &shop;
    ahead.soon = soon;
  }
  auto& stage_btn = opener("StageBtn", "STAGES", 385, StagesIcon());
  OnPress(stage_btn, stages, [](SelectPopup& s) { s.Show(); });
}
}  // namespace

// The build order is also the layering: the options lie under the stage selection, and that under
// the shop.
Menus BuildMenus(GameSystem& game, Node& popups, const content::Art& art) {
  Menus m;
  m.options = &BuildOptions(popups);
  m.stages = &BuildStageSelect(popups, game, art);
  m.shop = &BuildSkinShop(popups, game, art);
  BuildOpeners(game, *m.shop, *m.stages, art);
  // Checked only now, because BuildOpeners sets the last of the shop's references.
  m.options->CheckWiring();
  m.stages->CheckWiring();
  m.shop->CheckWiring();
  return m;
}
