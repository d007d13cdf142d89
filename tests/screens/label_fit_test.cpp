// Every label of every screen, measured as the renderer draws it, fits its
// box on one line per text line, and a button's label keeps a margin inside
// the button.
#include <cmath>

#include "engine/renderer.h"
#include "engine/ui.h"
#include "screens/clear_popup.h"
#include "tests/screens/screens_fixture.h"

using namespace engine;

namespace {
class LabelFit : public ScreensFixture {
 protected:
  LabelFit() : ScreensFixture(Build::Whole) {}

  // Shown within its screen: hidden parts of a screen are skipped, a
  // closed screen is not (each screen is built at start).
  static bool ShownInItsScreen(const Node& n) {
    for (const Node* p = &n; p && !p->Get<ScreenTag>(); p = p->Parent())
      if (!p->ActiveSelf()) return false;
    return true;
  }

  std::vector<std::string> Misfits() {
    std::vector<std::string> bad;
    for (Text* t : Tree().Root().GetInChildren<Text>(true)) {
      if (t->text.empty() || !ShownInItsScreen(t->node())) continue;
      const Node& n = t->node();
      auto* rect = n.Get<UiRect>();
      if (!rect) continue;
      Rect box = rect->ScreenRect();
      Vec2 s = n.LossyScale();
      Vec2 size = MeasureText(t->text, t->font_size * std::min(s.x, s.y), t->bold);
      std::string what = n.Path() + " \"" + t->text + "\"";
      if (size.x > box.w + 0.5f || size.y > box.h * 1.15f + 2)
        bad.push_back(what + ": " + std::to_string((int)size.x) + "x" + std::to_string((int)size.y) + " in a box " +
                      std::to_string((int)box.w) + "x" + std::to_string((int)box.h));
      // Inside a button: a margin either side, and clear of its top and bottom.
      for (const Node* p = n.Parent(); p; p = p->Parent()) {
        if (!p->Get<Button>()) continue;
        Rect b = p->Get<UiRect>()->ScreenRect();
        const float margin = std::max(16.f, 0.15f * b.h);
        if (size.x > b.w - 2 * margin || size.y > b.h - 8)
          bad.push_back(what + ": " + std::to_string((int)size.x) + "x" + std::to_string((int)size.y) +
                        " in a button " + std::to_string((int)b.w) + "x" + std::to_string((int)b.h));
        break;
      }
    }
    return bad;
  }
};
}  // namespace

TEST_F(LabelFit, EveryLabelFitsItsBoxAndEveryButtonItsLabel) {
  ASSERT_GT(MeasureText("NEXT", 60, true).x, 60) << "no font to measure with";
  // Sizes and texts set when a screen opens: the shop's timer cells take
  // their scale from the timer tab, the clear card its advert reward.
  ASSERT_TRUE(Tap("Hud/ShopBtn"));
  ASSERT_TRUE(Tap("ChooseSkin_Needle/TimerTab"));
  Run("stage 1");
  Screen<ClearPopup>().Open(3);
  Screen<FailPopup>().Open();
  Screen<BonusPopup>().Open();
  Screen<NewPlatePopup>().Open();
  Screen<NewItemPopup>().OpenTimer(1);
  Run("seconds 4");
  auto& room = Screen<CHESTROOMPopup>();
  room.Open();
  // Its buttons show once a set of boxes is open; measured as they will show.
  room.AdBtn->node().SetActive(true);
  room.NextBtn->node().SetActive(true);
  auto bad = Misfits();
  EXPECT_TRUE(bad.empty()) << [&] {
    std::string all;
    for (auto& b : bad) all += b + "\n";
    return all;
  }();
}

// Where a label's text is drawn: measured, placed in its box as aligned.
Rect DrawnText(const Text& t) {
  Rect box = t.node().Get<UiRect>()->ScreenRect();
  const Vec2 s = t.node().LossyScale();
  const Vec2 size = MeasureText(t.text, t.font_size * std::min(s.x, s.y), t.bold);
  const float x = t.align == TextAlign::Left    ? box.x
                  : t.align == TextAlign::Right ? box.x + box.w - size.x
                                                : box.x + (box.w - size.x) / 2;
  return {x, box.y + (box.h - size.y) / 2, size.x, size.y};
}

TEST_F(LabelFit, ButtonIconsKeepClearOfTheirLabelsAndTitlesSitInsideTheirFrames) {
  ASSERT_GT(MeasureText("NEXT", 60, true).x, 60) << "no font to measure with";
  Run("frames 2");
  Screen<CHESTROOMPopup>().Open();
  std::string bad;
  for (Button* b : Tree().Root().GetInChildren<Button>(true)) {
    Node* icon = b->node().FindChild("Icon");
    Node* label = b->node().FindChild("Label");
    if (!icon || !label || !label->Get<Text>() || label->Get<Text>()->text.empty()) continue;
    const Rect i = icon->Get<UiRect>()->ScreenRect(), t = DrawnText(*label->Get<Text>());
    const Rect outer = b->node().Get<UiRect>()->ScreenRect();
    const float gap = std::max(i.x - (t.x + t.w), t.x - (i.x + i.w));
    if (gap < 12) bad += b->node().Path() + ": icon and label " + std::to_string((int)gap) + " px apart\n";
    if (std::min(i.x, t.x) < outer.x + 8 || std::max(i.x + i.w, t.x + t.w) > outer.x + outer.w - 8)
      bad += b->node().Path() + ": icon and label reach the button's edge\n";
  }
  // A card's frame is drawn along its edge: its labels keep off it.
  for (Text* t : Tree().Root().GetInChildren<Text>(true)) {
    if (t->text.empty() || t->node().Parent() == nullptr || t->node().Parent()->name != "Card") continue;
    const Rect card = t->node().Parent()->Get<UiRect>()->ScreenRect(), r = DrawnText(*t);
    const float room = std::min({r.x - card.x, card.x + card.w - (r.x + r.w), r.y - card.y, card.y + card.h - (r.y + r.h)});
    if (room < 16) bad += t->node().Path() + " \"" + t->text + "\": " + std::to_string((int)room) + " px from its frame\n";
  }
  EXPECT_TRUE(bad.empty()) << bad;
}
