// Time helpers: the fixed-format parse, clock and span texts, gaps.
#include <gtest/gtest.h>

#include <cmath>

#include "support/math_system.h"

namespace {
using namespace std::chrono;
using DateTime = MathSystem::DateTime;

TEST(Time, ParseAndTimeOfDay) {
  // The format has fixed widths: a one-digit month, a T separator, a trailing space or missing
  // seconds fail. Field ranges are checked against the calendar, so February 29 passes in 2024 but
  // not in 2023, and the years run from 1 to 9999.
  struct {
    std::string text;
    const char* time_of_day;  // null: a failure
  } cases[] = {
      {"2024-02-29 23:05:09", "23:05:09"},
      {"0001-01-01 00:00:00", "00:00:00"},
      {"9999-12-31 12:59:59", "12:59:59"},
      {"2023-02-29 00:00:00", nullptr},  // not a leap year
      {"2024-13-01 00:00:00", nullptr},
      {"2024-01-01 24:00:00", nullptr},
      {"2024-01-01 00:60:00", nullptr},
      {"2024-01-01 00:00:60", nullptr},
      {"0000-01-01 00:00:00", nullptr},
      {"2024-1-01 00:00:00", nullptr},
      {"2024-01-01T00:00:00", nullptr},
      {"2024-01-01 00:00:00 ", nullptr},
      {"2024-01-01 00:00", nullptr},
      {"2024-01-01 0a:00:00", nullptr},
      {"", nullptr},
  };
  for (auto& c : cases) {
    if (c.time_of_day) {
      EXPECT_EQ(MathSystem::GetTimeToStr(MathSystem::StrToTime(c.text)), c.time_of_day) << c.text;
      continue;
    }
    try {
      MathSystem::StrToTime(c.text);
      ADD_FAILURE() << "\"" << c.text << "\" parsed";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("StrToTime"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("\"" + c.text + "\""), std::string::npos) << e.what();
    }
  }
  DateTime leap = MathSystem::StrToTime("2024-02-29 00:00:00");
  // The leap day is followed directly by March 1, so the two midnights are exactly 24 hours apart.
  EXPECT_EQ(MathSystem::StrToTime("2024-03-01 00:00:00") - leap, hours(24));
  // Before 1970 the time of day still counts from midnight.
  EXPECT_EQ(MathSystem::GetTimeToStr(MathSystem::StrToTime("1969-12-31 22:10:00")), "22:10:00");
}

TEST(Time, SpansInWholeHours) {
  // Hours are not carried into days, and fractions of a second are dropped. In a negative span the
  // parts carry their own signs: minus 90 seconds is 0 hours, -1 minute and -30 seconds, hence
  // "00:-01:-30".
  struct {
    MathSystem::TimeSpan span;
    const char* hms;
    const char* hm;
  } cases[] = {
      {hours(2) + minutes(3) + seconds(4), "02:03:04", "02:03"},
      {hours(26), "26:00:00", "26:00"},  // a day and two hours
      {hours(100), "100:00:00", "100:00"},
      {seconds(59) + milliseconds(999), "00:00:59", "00:00"},
      {MathSystem::TimeSpan::zero(), "00:00:00", "00:00"},
      {-(minutes(1) + seconds(30)), "00:-01:-30", "00:-01"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(MathSystem::GetTimeToStr_Hour_Minute_Second(c.span), c.hms) << c.hms;
    EXPECT_EQ(MathSystem::GetTimeToStr_Hour_Minute(c.span), c.hm) << c.hms;
  }
}

TEST(Time, MinutesAndSecondsAtEachBoundary) {
  // Minutes are cut to whole numbers while the remaining seconds are rounded and padded to two
  // digits. 119.5 is 1 minute with 59.5 left, which rounds to 60 and is not carried over. NaN
  // shows 0 minutes.
  struct {
    float sec;
    const char* text;
  } cases[] = {
      {0, "0/00"},    {600, "10/00"}, {61.2f, "1/01"}, {125, "2/05"},  {59.4f, "0/59"},
      {59.6f, "0/60"},  // the rest rounds up, the minutes do not
      {60, "1/00"},   {119.5f, "1/60"}, {-61, "-1/-01"}, {NAN, "0/NaN"},
  };
  for (auto& c : cases) EXPECT_EQ(MathSystem::GetTimeFromsecond(c.sec), c.text) << c.sec;
  // Far beyond an int of seconds: the minutes stop at the int's end.
  EXPECT_EQ(MathSystem::GetTimeFromsecond(1e30f).rfind("35791394/", 0), 0u);
}

TEST(Time, GapInItsLargestUnit) {
  DateTime t0 = MathSystem::StrToTime("2024-05-01 10:00:00");
  // Gaps are cut down to the largest unit that fits, never rounded: 23 hours 59 minutes stays 23
  // hours, and 29 hours is 1 day. Negative gaps do not reach the hour or day units and fall
  // through to minutes.
  struct {
    MathSystem::TimeSpan gap;
    const char* text;
  } cases[] = {
      {MathSystem::TimeSpan::zero(), "0분"},
      {seconds(30), "0분"},
      {minutes(59) + seconds(59), "59분"},
      {hours(1), "1시간"},
      {hours(5) + minutes(59), "5시간"},
      {hours(23) + minutes(59), "23시간"},
      {hours(24), "1일"},
      {hours(25), "1일"},
      {hours(24 + 5), "1일"},
      {hours(24 * 40), "40일"},
      {-minutes(30), "-30분"},
      {-hours(2), "0분"},  // only the minutes part is shown, and it is 0
  };
  // The earlier time goes first; the gap is the second argument minus the first.
  for (auto& c : cases) EXPECT_EQ(MathSystem::GetGapTime(t0, t0 + c.gap), c.text) << c.text;
}

}  // namespace
