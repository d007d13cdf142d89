/*
 * Builds the clear, fail, bonus, chest room, gift plate and new item popups on the popup layer and
 * connects them to the game controller. Each popup builder makes a root with a card, adds the
 * component, fills in its references, binds presses and leaves the root hidden. BuildScreens calls
 * them in a fixed order, because a later sibling is drawn over an earlier one. It then links the
 * popups to each other and to the controller, and checks the wiring once every link is set.
 */
#include "screens/screens.h"

#include "content/art.h"
#include "content/sounds.h"
#include "engine/scene_tree.h"
#include "game/game_system.h"
#include "screens/chest_room.h"
#include "screens/clear_popup.h"
#include "screens/fail_popup.h"
#include "screens/menus.h"
#include "screens/new_item_popup.h"
#include "screens/screen_art.h"
#include "screens/widgets.h"

using namespace engine;
using namespace screens;

namespace {
// The clear and fail cards share one size and window, so the candy sits in
// the window whichever screen follows its shrink. They reach from under the
// wallet bar to the advert banner, so no part of the play screen peeks out.
constexpr Vec2 kResultCard{940, 1610};
// Smaller cards stay between the countdown and the hint line under the candy.
constexpr float kShortCard = 880;
constexpr Window kCandyWindow{{0, 235}, 190};
// Twice the window's radius of 190, so this square just encloses the round window.
constexpr Vec2 kCandyRect{380, 380};

Node& Hidden(Node& n) {
  n.SetActive(false);
  return n;
}

// A timer skin is only a background; digits over it make it read as a timer.
UiImage& WithTimerFace(UiImage& timer, float font_size) {
  // The digits are a stretched child of the picture, so they follow its place and hide along with
  // it.
  auto& t = Stretch(timer.node(), "Face").Add<Text>();
  t.text = "2:00";
  t.font_size = font_size;
  return timer;
}

// Builds the card shown after a cleared stage: stars, the candy window, gems won, two progress
// bars and the buttons. It also gives the controller the rectangle the candy is to fit.
ClearPopup& BuildClear(Node& popups, GameSystem& game, const content::Art& art, const content::Sounds& sounds) {
  Node& root = ScreenRoot(popups, "ClearPopup");
  Node& card = Card(root, kResultCard, &kCandyWindow);
  auto& clear = root.Add<ClearPopup>();

  clear.LEVELTEXT = &Label(card, "LEVELTEXT", "LEVEL 1", 84, {0, 720}, {860, 100}, colors::kTitle);
  clear.StarOn = art.star_on;
  clear.StarOff = art.star_off;
  for (int i = 0; i < 3; ++i) {
    // The middle star is larger and stands higher, 175 wide at y 580, between two of 150 at y 560.
    float size = i == 1 ? 175.f : 150.f;
    clear.StarImages.emplace_back(
        &Picture(card, "Star" + std::to_string(i), art.star_off, {(i - 1) * 205.f, i == 1 ? 580.f : 560.f}, {size, size}));
  }
  // An empty area centred on the card's window. The controller keeps only its rectangle, as the
  // place for the candy on this screen.
  game.ClearDalgonaRect = Area(card, "ClearDalgonaRect", kCandyWindow.centre, kCandyRect).Get<UiRect>();

  Picture(card, "GemIcon", art.gem_icon, {-130, -60}, {100, 100});
  auto& gems = Label(card, "GemText", "+0", 84, {110, -60}, {340, 110}, colors::kText);
  // Left aligned so the amount grows away from the gem: the icon ends at x -80 and the label's box
  // begins at -60.
  gems.align = TextAlign::Left;
  clear.GemText = &gems;

  // Two progress bars from x -215 to 285: the gift, then the special stage.
  const Vec2 bar{500, 46};
  // Adds a caption, a dark trough and a coloured fill of the same size over it, and returns the
  // fill, the only part that changes later.
  auto progress = [&](const char* name, const char* caption, float y, Color fill) -> UiImage& {
    Label(card, std::string(name) + "Caption", caption, 36, {-350, y}, {200, 60}, colors::kSoftText);
    Picture(card, std::string(name) + "Trough", BarSprite(bar), {35, y}, bar, {0.08f, 0.06f, 0.08f, 1}).preserve_aspect =
        false;
    auto& f = Picture(card, name, BarSprite(bar), {35, y}, bar, fill);
    f.preserve_aspect = false;
    f.filled = true;
    f.fill_method = FillMethod::Horizontal;
    // Starts empty; at an amount of 1 the fill would cover the whole trough.
    f.fill_amount = 0;
    return f;
  };
  clear.SkinFill = &progress("SkinFill", "GIFT", -200, {0.95f, 0.45f, 0.55f, 1});
  Picture(card, "GiftIcon", GiftSprite(), {350, -200}, {84, 84});
  clear.StageFill = &progress("StageFill", "SPECIAL", -330, {1, 0.78f, 0.28f, 1});
  for (int i = 0; i < 5; ++i) {
    // The five marks stand at x -215, -90, 35, 160 and 285, so the first and last sit on the two
    // ends of the bar and the others at its quarters.
    Vec2 at{-215 + i * 125.f, -330};
    bool last = i == 4;
    Vec2 size = last ? Vec2{88, 88} : Vec2{58, 58};
    Picture(card, "StageMark" + std::to_string(i), last ? art.star_off : DotSprite(), at, size,
            last ? Color::White() : Color{0.3f, 0.27f, 0.3f, 1});
    // The lit mark lies exactly over the unlit one and only the lit one is stored, so hiding
    // StageObjs[i] brings the dull mark back into view.
    auto& lit = Picture(card, "StageObj" + std::to_string(i), last ? art.star_on : DotSprite(), at, size,
                        last ? Color::White() : Color{1, 0.85f, 0.35f, 1});
    clear.StageObjs.emplace_back(&lit.node());
  }

  // The label is handed over apart from the button, so the popup can change the wording. No press
  // is bound here, unlike the next button.
  auto& ads = MakeButton(card, "AdsBtn", "ClearPopup/AdsBtn", "WATCH AD", {0, -500}, {720, 140}, colors::kAdvert);
  clear.AdsBtn = &ads;
  clear.AdsLabel = &ButtonLabel(ads);
  Hidden(ads.node());
  auto& next = MakeButton(card, "NextObj", "ClearPopup/NextObj", "NEXT", {0, -670}, {460, 120}, colors::kOnward);
  OnPress(next, clear, [](ClearPopup& p) { p.CloseBtn(); });
  // Both ways on start hidden, so the card comes up without a button to press.
  clear.NextObj = &Hidden(next.node());

  auto& sound = root.tree().CreateNode("Sound", &root).Add<AudioSource>();
  sound.clip = sounds.clear_sound;
  clear.source = &sound;
  Hidden(root);
  return clear;
}

// Builds the card for a failed stage with the same size and window as the clear card, and likewise
// gives the controller a rectangle for the candy.
FailPopup& BuildFail(Node& popups, GameSystem& game, const content::Sounds& sounds) {
  Node& root = ScreenRoot(popups, "FailPopup");
  Node& card = Card(root, kResultCard, &kCandyWindow);
  auto& fail = root.Add<FailPopup>();

  Label(card, "Title", "FAILED", 96, {0, 720}, {860, 110}, {1, 0.45f, 0.4f, 1});
  // Left blank here; the popup holds the label, so the reason can be written for each failure.
  fail.Reason = &Label(card, "Reason", "", 44, {0, 628}, {860, 60}, colors::kText);
  for (int i = 0; i < 3; ++i) {
    // Three crosses side by side at x -205, 0 and 205, all hidden at first and kept in order from
    // left to right.
    auto& mark = Picture(card, "Shoot" + std::to_string(i), MarkSprite(), {(i - 1) * 205.f, 500}, {150, 150});
    fail.ShootList.emplace_back(&Hidden(mark.node()));
  }
  game.FailDalgonaRect = Area(card, "FailDalgonaRect", kCandyWindow.centre, kCandyRect).Get<UiRect>();
  Label(card, "Hint", "Skip this stage, or try it again", 44, {0, -110}, {860, 70}, colors::kSoftText);

  auto& ad = MakeButton(card, "AdPopup", "FailPopup/AdPopup", "WATCH AD TO SKIP", {0, -360}, {760, 140},
                        colors::kAdvert);
  ButtonLabel(ad).font_size = 52;
  fail.AdPopup = &ad;
  Hidden(ad.node());
  auto& retry = MakeButton(card, "RetryObj", "FailPopup/RetryObj", "RETRY", {0, -590}, {460, 130}, colors::kOnward);
  OnPress(retry, fail, [](FailPopup& p) { p.ReTryBtn(); });
  fail.RetryObj = &Hidden(retry.node());

  // Two sources, each with its own clip, so neither sound has to give up its source for the other.
  auto& before = root.tree().CreateNode("Sound", &root).Add<AudioSource>();
  before.clip = sounds.fail_sound;
  fail.before = &before;
  auto& mark_sound = root.tree().CreateNode("MarkSound", &root).Add<AudioSource>();
  mark_sound.clip = sounds.mark_sound;
  fail.source = &mark_sound;
  Hidden(root);
  return fail;
}

// Builds the offer of free gems for an advert. Its two buttons start hidden, and the card is one
// of the short ones.
BonusPopup& BuildBonus(Node& popups, const content::Art& art) {
  Node& root = ScreenRoot(popups, "BonusPopup");
  Node& card = Card(root, {800, kShortCard});
  auto& bonus = root.Add<BonusPopup>();
  Label(card, "Title", "FREE GEMS", 80, {0, 345}, {740, 100}, colors::kTitle);
  Picture(card, "GemIcon", art.gem_icon, {0, 150}, {200, 200});
  // Taken from the popup's own constant, so the card follows when that number changes.
  Label(card, "Amount", "+" + std::to_string(BonusPopup::BonusGems), 100, {0, -25}, {600, 120}, colors::kText);
  auto& ad = MakeButton(card, "AdBtn", "BonusPopup/AdBtn", "WATCH AD", {0, -190}, {560, 130}, colors::kAdvert);
  bonus.AdBtn = &ad;
  Hidden(ad.node());
  auto& out = MakeButton(card, "OutObj", "BonusPopup/OutObj", "NO THANKS", {0, -335}, {400, 100}, colors::kDecline);
  OnPress(out, bonus, [](BonusPopup& p) { p.Out(); });
  bonus.OutObj = &Hidden(out.node());
  Hidden(root);
  return bonus;
}

// Stacks every state of a chest in one cell: the open box at the bottom, a timer prize or gems in
// it, the closed box with its padlock above, and the lid on top. Opening is then a matter of
// showing and hiding nodes. The place {0, 0} is only provisional, since the grid sets it.
CHESTROOMBox& BuildBox(Node& boxes, int i, const content::Art& art) {
  Node& n = Area(boxes, std::to_string(i), {0, 0}, {250, 250});
  auto& base = Picture(n, art.box_open);
  base.raycast_target = true;
  auto& button = n.Add<Button>();
  button.path = "CHESTROOMPopup/Boxes/" + std::to_string(i);
  auto& box = n.Add<CHESTROOMBox>();
  box.btn = &button;
  auto& prize = WithTimerFace(Picture(n, "TImer", Sprite{}, {0, 45}, {210, 84}), 50);
  prize.preserve_aspect = true;
  // A child of the prize picture, so the caption appears only together with the timer.
  Label(prize.node(), "Kind", "TIMER SKIN", 30, {0, -112}, {230, 44}, colors::kText);
  box.TImer = &prize;
  Hidden(prize.node());
  // Groups the gem icon and its amount under one node, so a single switch shows both.
  Node& gem = Stretch(n, "Gem");
  Picture(gem, "Icon", art.gem_icon, {0, 45}, {100, 100});
  box.GemText = &Label(gem, "GemText", "", 52, {0, -72}, {230, 70}, colors::kText);
  box.Gem = &Hidden(gem);
  Node& lock = Stretch(n, "Lock");
  // Drawn over the open box and its contents, which come into view when the lock node is hidden.
  Picture(lock, art.box_closed);
  Picture(lock, "Padlock", art.lock, {0, -42}, {52, 65});
  box.Lock = &lock;
  box.Lid = &Picture(Stretch(n, "Lid"), art.box_lid);
  // The lid starts hidden because the closed box already shows the chest whole.
  Hidden(box.Lid->node());
  return box;
}

// Builds the room of nine chests, with the grand prize above them and the keys and buttons below.
CHESTROOMPopup& BuildChestRoom(Node& popups, const content::Art& art) {
  Node& root = ScreenRoot(popups, "CHESTROOMPopup");
  Node& card = Card(root, {980, 1620});
  auto& room = root.Add<CHESTROOMPopup>();
  Label(card, "Title", "CHEST ROOM", 80, {0, 734}, {900, 100}, colors::kTitle);
  Label(card, "PrizeCaption", "GRAND PRIZE", 42, {-200, 628}, {340, 70}, colors::kSoftText);
  room.RewardImage = &WithTimerFace(Picture(card, "RewardImage", Sprite{}, {170, 634}, {290, 112}), 70);
  // Named, so its digits read as a skin to win, not as a countdown.
  Label(card, "PrizeKind", "TIMER SKIN", 32, {170, 556}, {300, 46}, colors::kSoftText);

  // Three cells of 250 and two gaps of 30 make 810, so the grid fits this square exactly.
  Node& boxes = Area(card, "Boxes", {0, 150}, {810, 810});
  auto& grid = boxes.Add<GridLayout>();
  grid.cell_size = {250, 250};
  grid.spacing = {30, 30};
  grid.columns = 3;
  for (int i = 0; i < 9; ++i) room.Boxes.emplace_back(&BuildBox(boxes, i, art));
  // Must come after the boxes are added: until the grid is applied they all lie on the same spot.
  grid.Apply();

  // Keeps the label's node and not its text: the word stays the same and can only be shown or
  // hidden.
  room.KeyText = &Label(card, "KeyText", "KEYS", 48, {-200, -330}, {200, 80}, colors::kText).node();
  room.Key_On = art.key_on;
  room.Key_Off = art.key_off;
  // The keys start lit here, while those in the shop's header start unlit.
  for (int i = 0; i < 3; ++i)
    room.KeyImages.emplace_back(&Picture(card, "Key" + std::to_string(i), art.key_on, {-40 + i * 110.f, -330}, {96, 96}));
  room.LoseText = &Label(card, "LoseText", "PICK A BOX", 64, {0, -440}, {860, 90}, colors::kTitle);

  auto& ad = MakeButton(card, "AdBtn", "CHESTROOMPopup/AdBtn", "WATCH AD  +3 KEYS", {0, -580}, {760, 130},
                        colors::kAdvert);
  ButtonLabel(ad).font_size = 50;
  room.AdBtn = &ad;
  Hidden(ad.node());
  auto& next = MakeButton(card, "NextBtn", "CHESTROOMPopup/NextBtn", "LEAVE", {0, -735}, {420, 110}, colors::kOnward);
  room.NextBtn = &next;
  Hidden(next.node());
  OnPress(ad, room, [](CHESTROOMPopup& p) { p.ShowAd(); });
  OnPress(next, room, [](CHESTROOMPopup& p) { p.Close(); });
  Hidden(root);
  return room;
}

// Builds the gift plate offer. The advert button gets no handler here, because NewPlatePopup::Open
// binds a new one each time, for the plate it has picked.
NewPlatePopup& BuildNewPlate(Node& popups) {
  Node& root = ScreenRoot(popups, "NewPlatePopup");
  Node& card = Card(root, {800, kShortCard});
  auto& popup = root.Add<NewPlatePopup>();
  Label(card, "Title", "GIFT PLATE", 80, {0, 370}, {740, 100}, colors::kTitle);
  Label(card, "Caption", "Watch an advert to get it", 40, {0, 290}, {720, 60}, colors::kSoftText);
  // Without a picture until Open puts in the chosen plate's sprite.
  popup.image = &Picture(card, "image", Sprite{}, {0, 85}, {320, 320});
  auto& ad = MakeButton(card, "Adsbtn", "NewPlatePopup/Adsbtn", "WATCH AD", {0, -180}, {560, 130}, colors::kAdvert);
  popup.Adsbtn = &ad;
  Hidden(ad.node());
  auto& lose = MakeButton(card, "LoseBtn", "NewPlatePopup/LoseBtn", "NO THANKS", {0, -335}, {400, 100},
                          colors::kDecline);
  // Declining only hides the popup; nothing is granted or saved.
  OnPress(lose, popup, [](NewPlatePopup& p) { p.node().SetActive(false); });
  popup.LoseBtn = &lose;
  Hidden(lose.node());
  Hidden(root);
  return popup;
}

// Builds the announcement of a new skin, with one picture for each kind.
NewItemPopup& BuildNewItem(Node& popups) {
  Node& root = ScreenRoot(popups, "NewItemPopup");
  Node& card = Card(root, {800, kShortCard});
  auto& popup = root.Add<NewItemPopup>();
  Label(card, "Title", "NEW ITEM!", 84, {0, 370}, {740, 100}, colors::kTitle);
  popup.KindText = &Label(card, "KindText", "", 48, {0, 285}, {740, 70}, colors::kText);
  // The three pictures share one centre and differ only in shape: tall for a needle, square for a
  // plate, wide for a timer. NewItemPopup::Show leaves just one of them active.
  popup.Needle = &Picture(card, "Needle", Sprite{}, {0, 40}, {110, 360});
  popup.Plate = &Picture(card, "Plate", Sprite{}, {0, 40}, {360, 360});
  popup.TImer = &WithTimerFace(Picture(card, "TImer", Sprite{}, {0, 40}, {400, 160}), 90);
  for (UiImage* img : {popup.Needle.get(), popup.Plate.get(), popup.TImer.get()}) {
    // Keeps a skin's own proportions inside these fixed boxes instead of stretching it.
    img->preserve_aspect = true;
    Hidden(img->node());
  }
  auto& close = MakeButton(card, "CloseBtn", "NewItemPopup/CloseBtn", "OK", {0, -335}, {400, 120}, colors::kOnward);
  OnPress(close, popup, [](NewItemPopup& p) { p.Close(); });
  Hidden(root);
  return popup;
}

// The play screen's way to the bonus offer, beside the wallet.
void BuildBonusOpener(Node& popups, BonusPopup& bonus) {
  // Placed from the top left corner: 485 to the right and 70 down.
  auto& b = MakeButton(popups, "BonusBtn", "Hud/BonusBtn", "FREE", {485, -70}, {150, 90}, colors::kAdvert, {0, 1});
  OnPress(b, bonus, [](BonusPopup& p) { p.Open(); });
}

}  // namespace

Screens BuildScreens(GameSystem& game, Node& popups, const content::Art& art, const content::Sounds& sounds) {
  Screens s;
  // Built bottom to top (see the header).
  Node& opener_slot = Stretch(popups, "BonusOpener");
  // The menus come before the other popups, so a result card or an announcement is drawn over
  // them.
  s.menus = BuildMenus(game, popups, art);
  s.clear = &BuildClear(popups, game, art, sounds);
  s.fail = &BuildFail(popups, game, sounds);
  s.bonus = &BuildBonus(popups, art);
  s.chest_room = &BuildChestRoom(popups, art);
  s.new_plate = &BuildNewPlate(popups);
  s.new_item = &BuildNewItem(popups);
  // The slot was made first, so the button lies below every popup, but it can be filled only now,
  // because its press needs the finished bonus popup.
  BuildBonusOpener(opener_slot, *s.bonus);
  // The result cards' first frames draw from what was made while the stage was played.
  s.clear->node().Add<ShownSoon>();
  s.fail->node().Add<ShownSoon>();
  auto& ahead = popups.Add<CardPicturesAhead>();
  ahead.clear = s.clear;
  ahead.Add(s.clear->node(), {s.clear->StarOn, s.clear->StarOff});
  ahead.Add(s.fail->node());
  // These two can be linked only here, since the clear popup is built before either of them
  // exists.
  s.clear->NewPlatePopup = s.new_plate;
  s.clear->ChestRoomPopup = s.chest_room;

  game.ClearPopup = s.clear;
  game.FailPopup = s.fail;
  game.BonusPopup = s.bonus;
  game.NewItemPopup = s.new_item;
  // By now the controller has the four popups above, the candy rectangles from BuildClear and
  // BuildFail, and the shop from BuildMenus; a check placed any earlier would run before they are
  // all set.
  game.CheckScreensWiring();
  s.clear->CheckWiring();
  s.fail->CheckWiring();
  s.bonus->CheckWiring();
  s.chest_room->CheckWiring();
  s.new_plate->CheckWiring();
  s.new_item->CheckWiring();
  return s;
}
