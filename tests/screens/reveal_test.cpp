// When each screen's advert button and its way out appear after it opens.
#include "tests/screens/screens_fixture.h"

namespace {
// Measures two waits in frames for each of four screens: from the end of the opening steps to the
// advert button, then from that button to the control that leaves. FramesUntilShown runs the
// frames it counts, so the second wait starts where the first ended and the two calls cannot be
// swapped.
class Reveal;

struct RevealCase {
  const char* name;
  void (*open)(Reveal&);
  const char* advert;  // shown `advert_frames` after the opening
  int advert_frames;
  const char* way_out;  // shown `way_out_frames` after the advert button
  // Not a total: the clear screen's 120 and 60 put its way out about 180 frames after opening.
  int way_out_frames;
};

class Reveal : public ScreensFixture, public ::testing::WithParamInterface<RevealCase> {
 public:
  using ScreensFixture::Record;
  using ScreensFixture::Screen;
  using ScreensFixture::Tap;
  using ScreensFixture::FramesUntilShown;
};

void PrintTo(const RevealCase& c, std::ostream* os) { *os << c.name; }

const RevealCase kCases[] = {
    {"ClearScreen", [](Reveal& t) { t.Screen<ClearPopup>().Open(3); }, "ClearPopup/AdsBtn", 120,
     "ClearPopup/NextObj", 60},
    {"ChestRoomSet",
     [](Reveal& t) {
       t.Record().GiftCount = 1;  // no gift needle over the room
       t.Record().Key = 3;
       t.Screen<ClearPopup>().Open(3);
       ASSERT_GE(t.FramesUntilShown("ClearPopup/NextObj"), 0);
       ASSERT_TRUE(t.Tap("ClearPopup/NextObj"));
       // Counting starts when this lambda returns, so the 30 frames run from the third box, not
       // from the room's opening.
       for (int b : {0, 1, 2}) ASSERT_TRUE(t.Tap("CHESTROOMPopup/Boxes/" + std::to_string(b)));
     },
     "CHESTROOMPopup/AdBtn", 30, "CHESTROOMPopup/NextBtn", 90},
    {"PlateOffer", [](Reveal& t) { t.Screen<NewPlatePopup>().Open(); }, "NewPlatePopup/Adsbtn", 30,
     "NewPlatePopup/LoseBtn", 90},
    {"BonusOffer", [](Reveal& t) { ASSERT_TRUE(t.Tap("Hud/BonusBtn")); }, "BonusPopup/AdBtn", 18,
     "BonusPopup/OutObj", 90},
};
}  // namespace

TEST_P(Reveal, AdvertButtonThenTheWayOut) {
  const RevealCase& c = GetParam();
  c.open(*this);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(IsShown(c.advert));
  // One frame either way is allowed, so 30 accepts 29 to 31; a control that never shows gives -1
  // and fails.
  EXPECT_NEAR(FramesUntilShown(c.advert), c.advert_frames, 1);
  EXPECT_FALSE(IsShown(c.way_out));
  EXPECT_NEAR(FramesUntilShown(c.way_out), c.way_out_frames, 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, Reveal, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RevealCase>& i) { return std::string(i.param.name); });
