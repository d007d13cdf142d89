// MathSystem: time helpers.
#include <cmath>
#include <cstdio>

#include "support/math_system.h"
#include "support/string_control.h"

using namespace std::chrono;

namespace {

// At least two digits, a minus sign in front of them.
std::string D2(long long v) {
  char buf[32];
  // Negated as unsigned, because -v would overflow for the lowest long long; -5 gives "-05".
  if (v < 0) std::snprintf(buf, sizeof buf, "-%02llu", 0ull - (unsigned long long)v);
  else std::snprintf(buf, sizeof buf, "%02lld", v);
  return buf;
}

// Truncation toward zero that cannot overflow: NaN reads 0, out of range the nearest end.
int TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  // Converting an out-of-range double to int is undefined, so NaN and both ends are handled before
  // the cast.
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return (int)v;
}

}  // namespace

MathSystem::DateTime MathSystem::StrToTime(std::string_view s) {
  // Always throws; the DateTime return type only lets the checks below write return bad().
  auto bad = [&]() -> DateTime {
    throw std::invalid_argument("StrToTime: needs \"yyyy-MM-dd HH:mm:ss\", got \"" + std::string(s) + "\"");
  };
  static constexpr std::string_view kPattern = "dddd-dd-dd dd:dd:dd";
  if (s.size() != kPattern.size()) return bad();
  // A 'd' in the pattern takes a digit and any other character must match itself. num relies on
  // this, as it checks nothing.
  for (size_t i = 0; i < s.size(); ++i) {
    bool digit = s[i] >= '0' && s[i] <= '9';
    if (kPattern[i] == 'd' ? !digit : s[i] != kPattern[i]) return bad();
  }
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), sec = num(17, 2);
  year_month_day date{year{y}, month{(unsigned)mo}, day{(unsigned)d}};
  // "2023-02-30 00:00:00" fits the pattern but fails date.ok(). Year 0 is valid to chrono, so it
  // is refused separately.
  if (y < 1 || !date.ok() || h > 23 || mi > 59 || sec > 59) return bad();
  return sys_days{date} + hours{h} + minutes{mi} + seconds{sec};
}

std::string MathSystem::GetTimeToStr(DateTime _time) {
  // floor rounds toward the past, so the time of day is never negative, even for moments before
  // 1970.
  auto tod = floor<seconds>(_time - floor<days>(_time));
  hh_mm_ss<seconds> t{tod};
  return D2(t.hours().count()) + ":" + D2(t.minutes().count()) + ":" + D2(t.seconds().count());
}

// Hours are not wrapped at a day: 26 h 5 min 9 s gives "26:05:09".
std::string MathSystem::GetTimeToStr_Hour_Minute_Second(TimeSpan _time) {
  return D2(duration_cast<hours>(_time).count()) + ":" + D2(duration_cast<minutes>(_time).count() % 60) + ":" +
         D2(duration_cast<seconds>(_time).count() % 60);
}

std::string MathSystem::GetTimeToStr_Hour_Minute(TimeSpan _time) {
  return D2(duration_cast<hours>(_time).count()) + ":" + D2(duration_cast<minutes>(_time).count() % 60);
}

std::string MathSystem::GetTimeFromsecond(float _sec) {
  std::string minutes = std::to_string(TruncToInt(_sec) / 60);
  double rest = std::fmod((double)_sec, 60.0);
  // fmod of an infinity is NaN, so an infinite or NaN _sec shows "NaN" for the seconds; 125 gives
  // "2/05".
  std::string rest_text = std::isfinite(rest) ? D2((long long)std::round(rest)) : "NaN";
  return Quorv_StringControl::Func::PlusStrings({minutes, "/", rest_text});
}

// Shows one unit, rounded down: days if there are any, else hours, else minutes. 1 day 5 hours
// gives "1일", 3 h 20 min gives "3시간" and 59 seconds give "0분".
std::string MathSystem::GetGapTime(DateTime _d1, DateTime _d2) {
  TimeSpan span = _d2 - _d1;
  long long d = duration_cast<days>(span).count();
  long long h = duration_cast<hours>(span).count() % 24;
  long long m = duration_cast<minutes>(span).count() % 60;
  if (d > 0) return Quorv_StringControl::Func::PlusStrings({std::to_string(d), "일"});
  if (h > 0) return Quorv_StringControl::Func::PlusStrings({std::to_string(h), "시간"});
  return Quorv_StringControl::Func::PlusStrings({std::to_string(m), "분"});
}
