// Several popups at once, and the screens' layout: what is on top, what can
// be pressed, and where the shrunk candy shows.
#include "engine/scroll_snap.h"
#include "tests/screens/screens_fixture.h"

using nlohmann::json;

namespace {
// The whole game, banner and all.
class Stacking : public ScreensFixture {
 protected:
  Stacking() : ScreensFixture(Build::Whole) {}
};

bool Overlap(engine::Rect a, engine::Rect b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Where a control sits once the player can see it: a control on a page of a
// scroll view is taken with its page scrolled into view.
struct Placed {
  engine::Rect rect;
  const engine::ScrollSnap* view = nullptr;
  int page = -1;
};
Placed AsShown(const engine::Button& b) {
  Placed p{b.node().Get<engine::UiRect>()->DrawnRect()};
  for (const engine::Node* n = &b.node(); n && n->Parent(); n = n->Parent())
    if (auto* view = n->Parent()->Parent() ? n->Parent()->Parent()->Get<engine::ScrollSnap>() : nullptr;
        view && n->Parent() == view->content.get()) {
      p.view = view;
      p.page = n->SiblingIndex();
      p.rect.x -= p.page * view->page_width - view->Offset();
    }
  return p;
}
}  // namespace

TEST_F(Stacking, GiftNeedlePlateOfferAndChestRoomAreSeenAndClosedOneAfterAnother) {
  Record().GiftCount = 1;
  Record().GiftSkinValue = 7;
  Record().Key = 3;
  Screen<ClearPopup>().Open(3);
  ASSERT_GE(FramesUntilShown("ClearPopup/NextObj"), 0);
  ASSERT_TRUE(Tap("ClearPopup/NextObj"));
  Run("seconds 2.5");  // every reveal done
  json shown = Dump()["Shown"];
  for (const char* s : {"NewItemPopup", "NewPlatePopup", "CHESTROOMPopup"}) EXPECT_TRUE(Has(shown, s)) << s;

  // The new needle first; the offer and the room wait under it.
  EXPECT_EQ(WhyNot("NewItemPopup/CloseBtn"), "");
  EXPECT_NE(WhyNot("NewPlatePopup/Adsbtn").find("covered"), std::string::npos);
  EXPECT_NE(WhyNot("CHESTROOMPopup/Boxes/4").find("covered"), std::string::npos);
  ASSERT_TRUE(Tap("NewItemPopup/CloseBtn"));

  // Then the plate offer, over the room.
  EXPECT_EQ(WhyNot("NewPlatePopup/Adsbtn"), "");
  EXPECT_NE(WhyNot("CHESTROOMPopup/Boxes/4").find("covered"), std::string::npos);
  const int plate = Dump()["Screens"]["NewPlatePopup"]["Plate"];
  ASSERT_TRUE(Tap("NewPlatePopup/Adsbtn"));
  Run("reward\nframes 1");
  // The won plate is announced over the room.
  EXPECT_EQ(Dump()["Screens"]["NewItemPopup"]["Showing"], "plate " + std::to_string(plate));
  EXPECT_NE(WhyNot("CHESTROOMPopup/Boxes/4").find("covered"), std::string::npos);
  ASSERT_TRUE(Tap("NewItemPopup/CloseBtn"));

  // Last the room itself.
  ASSERT_TRUE(Tap("CHESTROOMPopup/Boxes/4"));
  EXPECT_EQ(Dump()["Screens"]["CHESTROOMPopup"]["Count"], 1);
}

TEST_F(Stacking, EveryControlIsOnScreenAboveTheBannerAndNoTwoOfAScreenOverlap) {
  const float banner = Dump()["Banner"]["offset"];
  for (engine::ScreenTag* tag : Tree().Root().GetInChildren<engine::ScreenTag>(true)) {
    SCOPED_TRACE(tag->name);
    auto buttons = tag->node().GetInChildren<engine::Button>(true);
    EXPECT_FALSE(buttons.empty());
    for (size_t i = 0; i < buttons.size(); ++i) {
      const Placed placed = AsShown(*buttons[i]);
      const engine::Rect r = placed.rect;
      const std::string path = buttons[i]->ControlPath();
      EXPECT_EQ(path.rfind(tag->name + "/", 0), 0u) << path;
      EXPECT_GE(r.x, 0) << path;
      EXPECT_LE(r.x + r.w, engine::kScreenWidth) << path;
      EXPECT_GE(r.y, banner) << path;
      EXPECT_LE(r.y + r.h, engine::kScreenHeight) << path;
      for (size_t j = i + 1; j < buttons.size(); ++j) {
        const Placed other = AsShown(*buttons[j]);
        // Never seen together: pages of one view. Meant to cover: a lock over its cell.
        if (placed.view == other.view && placed.page != other.page) continue;
        if (buttons[j]->node().IsDescendantOf(&buttons[i]->node())) continue;
        EXPECT_FALSE(Overlap(r, other.rect)) << path << " and " << buttons[j]->ControlPath();
      }
    }
  }
}

TEST_F(Stacking, TheShrunkCandyShowsThroughTheClearAndFailScreens) {
  struct Case {
    engine::UiRect* rect;
    engine::Node* screen;
  };
  engine::UiRect* clear_rect = Game().ClearDalgonaRect.get();
  engine::UiRect* fail_rect = Game().FailDalgonaRect.get();
  ASSERT_TRUE(clear_rect && fail_rect);
  // A bad finish leaves the candy at the clear rect under the fail screen.
  EXPECT_EQ(clear_rect->ScreenPivot(), fail_rect->ScreenPivot());
  for (Case c : {Case{clear_rect, &Screen<ClearPopup>().node()}, Case{fail_rect, &Screen<FailPopup>().node()}}) {
    SCOPED_TRACE(c.screen->name);
    ASSERT_TRUE(c.rect->node().IsDescendantOf(c.screen));
    const engine::Vec2 centre = c.rect->ScreenPivot();
    int drawn_over = 0;
    for (engine::UiImage* img : c.screen->GetInChildren<engine::UiImage>(true)) {
      engine::Rect r = img->node().Get<engine::UiRect>()->DrawnRect();
      if (!r.Contains(centre) || img->color.a == 0) continue;
      ++drawn_over;
      // Only the card reaches there, and it is open at that point.
      ASSERT_TRUE(img->sprite.Valid()) << img->node().Path();
      const engine::Image& pic = *img->sprite.image;
      pic.PaintPending();  // as drawing it would
      int px = (int)((centre.x - r.x) / r.w * pic.width), py = (int)((centre.y - r.y) / r.h * pic.height);
      EXPECT_EQ(pic.Alpha(px, py), 0) << img->node().Path();
      EXPECT_EQ(pic.Alpha(pic.width / 2, pic.height / 8), 255) << "the card itself is opaque";
    }
    EXPECT_EQ(drawn_over, 1);
  }
}
