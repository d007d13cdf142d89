// The fail card says in one line why the stage was lost.
#include "screens/fail_popup.h"
#include "tests/screens/screens_fixture.h"

// Checks the cause of a failure twice: first as a plain function of the values the stage ended
// with, then as the line shown on the fail card after a real loss. The played part loses three
// stages in one session, retrying between them, so a reason left over from the previous loss would
// show up.
TEST(FailReason, EachCauseFromTheStateTheStageEndedIn) {
  struct Case {
    float time_left;
    bool broken;
    float line, damage;
    FailCause cause;
  } cases[] = {
      {0, true, 80, 30, FailCause::TimeUp},     // the countdown's crack also breaks the candy
      {0, false, 100, 0, FailCause::TimeUp},
      {42, true, 10, 5, FailCause::Cracked},
      {42, false, 100, 0, FailCause::Unfinished},  // finish pressed on an uncut line
      {42, false, 70.5f, 0, FailCause::Unfinished},
      {42, false, 12, 30, FailCause::Overcut},
  };
  // Time is judged before a crack, and a crack before the line: the first row is broken with 80 of
  // the line and 30 damage, yet counts as TimeUp.
  for (const Case& c : cases) EXPECT_EQ(WhyFailed(c.time_left, c.broken, c.line, c.damage), c.cause);
  EXPECT_STREQ(FailReasonText(FailCause::Cracked), "The candy cracked");
  EXPECT_STREQ(FailReasonText(FailCause::TimeUp), "Time ran out");
  EXPECT_STREQ(FailReasonText(FailCause::Unfinished), "The line was not finished");
}

class FailReasonShown : public ScreensFixture {
 protected:
  std::string Reason() {
    engine::Text* t = Screen<FailPopup>().Reason.get();
    // Text on a hidden node counts as not shown, even if it was filled in.
    return t && t->node().ActiveInHierarchy() ? t->text : "(no reason shown)";
  }
};

TEST_F(FailReasonShown, ForACrackTimeRunningOutAndAnEarlyFinish) {
  Run("stage 2\nautoplay stray\nseconds 1.5");
  EXPECT_EQ(Reason(), "The candy cracked");
  ASSERT_GE(FramesUntilShown("FailPopup/RetryObj"), 0);
  ASSERT_TRUE(Tap("FailPopup/RetryObj"));

  Run("stage 1\nframes 2");
  ASSERT_TRUE(Tap("GameSystem/ClearObj"));  // nothing carved yet
  Run("seconds 1");
  EXPECT_EQ(Reason(), "The line was not finished");
  ASSERT_GE(FramesUntilShown("FailPopup/RetryObj"), 0);
  ASSERT_TRUE(Tap("FailPopup/RetryObj"));

  Run("stage 1\nframes 2\npress\nframes 1\nrelease\nseconds 122");
  EXPECT_EQ(Reason(), "Time ran out");
}
