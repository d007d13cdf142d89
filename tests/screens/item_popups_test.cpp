// The new-item popup and the gift-plate offer.
#include "tests/screens/screens_fixture.h"

using nlohmann::json;

namespace {
class ItemPopups : public ScreensFixture {
 protected:
  int OfferedPlate() { return Dump()["Screens"]["NewPlatePopup"]["Plate"]; }
};

struct CountingShop : engine::ComponentOf<CountingShop, SkinShopApi> {
  int redraws = 0;
  void UpdateRedDot() override { ++redraws; }
};
}  // namespace

TEST_F(ItemPopups, EachOpenerShowsOnlyItsKindWithTheSpriteAtTheIndex) {
  struct Case {
    const char* kind;
    int index;
  };
  NewItemPopup& popup = Screen<NewItemPopup>();
  for (Case c : {Case{"timer", 3}, Case{"needle", 5}, Case{"plate", 10}}) {
    SCOPED_TRACE(c.kind);
    const std::string kind = c.kind;
    NewItemPopupApi& api = *Game().NewItemPopup;
    if (kind == "timer") api.OpenTimer(c.index);
    if (kind == "needle") api.OpenNeedle(c.index);
    if (kind == "plate") api.OpenPlate(c.index);
    EXPECT_TRUE(IsShown("NewItemPopup"));
    EXPECT_EQ(popup.Showing(), kind + " " + std::to_string(c.index));
    // The popup has one image per kind; this picks the one that should be visible, and the loop
    // below expects the other two to be off.
    const engine::UiImage* shown = kind == "timer" ? popup.TImer.get() : kind == "needle" ? popup.Needle.get() : popup.Plate.get();
    const auto& sprites = kind == "timer" ? Game().TimerImages : kind == "needle" ? Game().NeedleImages : Game().PlateImages;
    EXPECT_EQ(shown->sprite.image, sprites[c.index].image);
    for (const engine::UiImage* img : {popup.TImer.get(), popup.Needle.get(), popup.Plate.get()})
      EXPECT_EQ(img->node().ActiveSelf(), img == shown);
  }
}

TEST_F(ItemPopups, ClosingRefreshesTheShopsRedDotsWhenThereIsAShop) {
  for (bool with_shop : {true, false}) {
    SCOPED_TRACE(with_shop);
    // A new shop node for each pass, so its counter starts at zero.
    auto& shop = Tree().CreateNode("Shop").Add<CountingShop>();
    Game().ChooseSkin_Needle = with_shop ? &shop : nullptr;
    Game().GetNewNeedle(2);
    ASSERT_TRUE(IsShown("NewItemPopup"));
    EXPECT_EQ(shop.redraws, 0);
    ASSERT_TRUE(Tap("NewItemPopup/CloseBtn"));
    EXPECT_FALSE(IsShown("NewItemPopup"));
    // Without a shop the pointer is null, and closing has to work without calling through it.
    EXPECT_EQ(shop.redraws, with_shop ? 1 : 0);
  }
}

TEST_F(ItemPopups, OfferIsOnlyEverAnUnownedAdvertPlate) {
  const int plates = (int)Game().PlateImages.size();
  ASSERT_GT(plates, 10);
  // Plate 9 gets an entry that says false, which must count as unowned just like a missing one. It
  // is then the sole advert plate left, so every seed has to give it.
  for (int i = 9; i < plates; ++i) Record().HavePlate[i] = i != 9;  // plates 1..8 stay unowned
  for (int seed = 1; seed <= 6; ++seed) {
    engine::SeedRandom(seed);
    Screen<NewPlatePopup>().Open();
    EXPECT_EQ(OfferedPlate(), 9);
  }
  // Hidden by hand first, because the next Open has nothing to offer and must leave the popup
  // hidden.
  Screen<NewPlatePopup>().node().SetActive(false);
  Record().HavePlate[9] = true;
  Screen<NewPlatePopup>().Open();
  EXPECT_FALSE(IsShown("NewPlatePopup"));
}

TEST_F(ItemPopups, TheRewardGrantsThePlateOfTheOpeningThatStartedTheAdvert) {
  NewPlatePopup& offer = Screen<NewPlatePopup>();
  offer.Open();
  const int first = OfferedPlate();
  int second = first;
  // The pick is random and may repeat, so the offer is reopened until it differs, at most 20
  // times.
  for (int tries = 0; tries < 20 && second == first; ++tries) {
    offer.Open();
    second = OfferedPlate();
  }
  ASSERT_NE(second, first);
  // Many openings still leave one listener; a stacked one could grant the earlier plate as well.
  EXPECT_EQ(offer.Adsbtn->ListenerCount(), 1u);
  ASSERT_GE(FramesUntilShown("NewPlatePopup/Adsbtn"), 0);
  ASSERT_TRUE(Tap("NewPlatePopup/Adsbtn"));
  EXPECT_FALSE(Record().HavePlate[second]);
  json d = Run("reward\nframes 1\ndump").at(0);
  EXPECT_FALSE(Has(d["Shown"], "NewPlatePopup"));
  EXPECT_EQ(d["Screens"]["NewItemPopup"]["Showing"], "plate " + std::to_string(second));
  EXPECT_TRUE(Record().HavePlate[second]);
  EXPECT_TRUE(Record().RedPlate[second]);
  EXPECT_FALSE(Record().HavePlate[first]);
}

TEST_F(ItemPopups, DecliningHidesTheOfferAndGrantsNothing) {
  Screen<NewPlatePopup>().Open();
  ASSERT_GE(FramesUntilShown("NewPlatePopup/LoseBtn"), 0);
  ASSERT_TRUE(Tap("NewPlatePopup/LoseBtn"));
  EXPECT_FALSE(IsShown("NewPlatePopup"));
  EXPECT_FALSE(IsShown("NewItemPopup"));
  // Counting the entries catches a grant of any plate, whichever one was offered.
  EXPECT_EQ(Record().HavePlate.size(), 1u);
  EXPECT_EQ(Ads().rewarded_shown, 0);
}
