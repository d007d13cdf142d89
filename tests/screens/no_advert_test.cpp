// With no advert ready, nothing is shown, nothing is paid, and every advert
// button keeps its handler for another try.
#include "tests/screens/screens_fixture.h"

using nlohmann::json;

namespace {
class NoAdvert;

struct NoAdvertCase {
  const char* name;
  void (*open)(NoAdvert&);
  const char* screen;  // stays open
  const char* button;  // the advert button, pressed twice
  size_t (*handlers)(NoAdvert&);
  void (*then)(NoAdvert&);  // what the screen still allows
};

// The using lines make protected fixture helpers public, because the lambdas in kCases are not
// members and could not call them otherwise.
class NoAdvert : public ScreensFixture, public ::testing::WithParamInterface<NoAdvertCase> {
 public:
  using ScreensFixture::FramesUntilShown;
  using ScreensFixture::Game;
  using ScreensFixture::IsShown;
  using ScreensFixture::Record;
  using ScreensFixture::Run;
  using ScreensFixture::Screen;
  using ScreensFixture::Tap;

 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    Ads().ready = false;
  }
};

void PrintTo(const NoAdvertCase& c, std::ostream* os) { *os << c.name; }

const NoAdvertCase kCases[] = {
    {"ClearScreen", [](NoAdvert& t) { t.Screen<ClearPopup>().Open(3); }, "ClearPopup", "ClearPopup/AdsBtn",
     [](NoAdvert& t) { return t.Screen<ClearPopup>().AdsBtn->ListenerCount(); }, [](NoAdvert&) {}},
    {"FailScreen",
     [](NoAdvert& t) {
       t.Run("stage 3");
       t.Screen<FailPopup>().Open();
     },
     "FailPopup", "FailPopup/AdPopup", [](NoAdvert& t) { return t.Screen<FailPopup>().AdPopup->ListenerCount(); },
     [](NoAdvert& t) {
       EXPECT_EQ(t.Game().Index, 3);  // not skipped
       EXPECT_GE(t.FramesUntilShown("FailPopup/RetryObj"), 0);
     }},
    {"BonusOffer", [](NoAdvert& t) { ASSERT_TRUE(t.Tap("Hud/BonusBtn")); }, "BonusPopup", "BonusPopup/AdBtn",
     [](NoAdvert& t) { return t.Screen<BonusPopup>().AdBtn->ListenerCount(); }, [](NoAdvert&) {}},
    {"ChestRoom",
     [](NoAdvert& t) {
       t.Screen<CHESTROOMPopup>().Open();
       // An ASSERT in here returns from this lambda only; the test body checks HasFatalFailure to
       // stop as well.
       for (int b : {0, 1, 2}) ASSERT_TRUE(t.Tap("CHESTROOMPopup/Boxes/" + std::to_string(b)));
     },
     "CHESTROOMPopup", "CHESTROOMPopup/AdBtn",
     [](NoAdvert& t) { return t.Screen<CHESTROOMPopup>().AdBtn->ListenerCount(); },
     [](NoAdvert& t) {
       json room = t.Run("dump").at(0)["Screens"]["CHESTROOMPopup"];
       EXPECT_EQ(room["AdCount"], 0);
       EXPECT_EQ(room["Keys"], json::parse(R"(["hidden","hidden","hidden"])"));
       ASSERT_GE(t.FramesUntilShown("CHESTROOMPopup/NextBtn"), 0);
       ASSERT_TRUE(t.Tap("CHESTROOMPopup/NextBtn"));  // it can still be left
       EXPECT_FALSE(t.IsShown("CHESTROOMPopup"));
       EXPECT_EQ(t.Record().HaveTimer.size(), 1u);
     }},
    {"PlateOffer", [](NoAdvert& t) { t.Screen<NewPlatePopup>().Open(); }, "NewPlatePopup", "NewPlatePopup/Adsbtn",
     [](NoAdvert& t) { return t.Screen<NewPlatePopup>().Adsbtn->ListenerCount(); }, [](NoAdvert&) {}},
};
}  // namespace

TEST_P(NoAdvert, NothingShownNothingPaidAndTheButtonStillWorks) {
  const NoAdvertCase& c = GetParam();
  c.open(*this);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_GE(FramesUntilShown(c.button), 0);
  // Taken once the button is up, so changes made by opening the screen are not mistaken for a
  // payout.
  const json record = Run("dump").at(0)["Record"];
  // Pressed twice, as a player would when nothing comes.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(Tap(c.button));
    // The command marks a reward as earned; the next frame's update clears that mark and finds no
    // pending action, so rewards_run stays 0.
    Run("reward\nframes 1");  // even a stray reward has nothing to run
  }
  json d = Run("dump").at(0);
  EXPECT_EQ(Ads().rewarded_shown, 0);
  EXPECT_EQ(Ads().rewards_run, 0);
  EXPECT_EQ(d["Record"], record);
  EXPECT_TRUE(IsShown(c.screen));
  EXPECT_TRUE(IsShown(c.button));
  // 0 would mean a refused press used up the handler, 2 that it added another.
  EXPECT_EQ(c.handlers(*this), 1u);
  c.then(*this);
}

INSTANTIATE_TEST_SUITE_P(Screens, NoAdvert, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NoAdvertCase>& i) { return std::string(i.param.name); });
