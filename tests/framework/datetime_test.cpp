/*
 * Tests the date and time conversions: calendar dates to day numbers and back, millisecond time
 * fractions, MS-DOS file stamps, two-digit years, text parsing and SYSTEMTIME. A TDateTime is a
 * double whose whole part counts days from 1899-12-30 and whose fraction is the time of day, so a
 * date and a time are combined by adding them. Invalid input throws EConvertError. One test
 * changes the global TwoDigitYearCenturyWindow and restores it before it ends.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "datetime.h"
#include "prefix_fixture.h"

namespace {

class DateTime : public PrefixTest {};

TEST_F(DateTime, EncodeDateAcceptsOnlyRealDays) {
  // 1900 and 2100 are not leap years, being divisible by 100 but not 400, while 2000 is; years
  // must lie in 1..9999. 1900-01-01 is day 2 because 1899-12-31 is day 1.
  struct Row { WORD y, m, d; bool valid; double expected; } rows[] = {
      {1899, 12, 30, true, 0},     {1900, 1, 1, true, 2},       {2000, 2, 29, true, 36585},
      {1899, 12, 29, true, -1},    {1, 1, 1, true, -693593},    {9999, 12, 31, true, 2958465},
      {2026, 12, 12, true, 46368}, {1900, 2, 29, false, 0},     {2100, 2, 29, false, 0},
      {2001, 2, 29, false, 0},     {2026, 4, 31, false, 0},     {2026, 13, 1, false, 0},
      {2026, 0, 1, false, 0},      {2026, 1, 0, false, 0},      {0, 1, 1, false, 0},
      {10000, 1, 1, false, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.y) + "-" + std::to_string(r.m) + "-" + std::to_string(r.d));
    if (!r.valid) {
      try {
        EncodeDate(r.y, r.m, r.d);
        ADD_FAILURE() << "accepted";
      } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Invalid argument to date encode");
      }
      continue;
    }
    TDateTime d = EncodeDate(r.y, r.m, r.d);
    EXPECT_EQ(d, r.expected);
    WORD y, m, day;
    // The time of day does not move the date; before 1899-12-30 it counts away from zero.
    DecodeDate(d >= 0 ? d + 0.75 : d - 0.75, y, m, day);
    EXPECT_EQ(y, r.y);
    EXPECT_EQ(m, r.m);
    EXPECT_EQ(day, r.d);
  }
}

// Walks every day from 1600 through 2400 beside a hand-kept calendar, crossing the non-leap 1700,
// 1800, 1900, 2100, 2200 and 2300 and the leap 2000 and 2400. ASSERT stops at the first wrong day.
TEST_F(DateTime, DecodeDateInvertsEncodeDateOverCenturies) {
  TDateTime first = EncodeDate(1600, 1, 1), last = EncodeDate(2400, 12, 31);
  WORD y = 1600, m = 1, d = 1;
  for (TDateTime t = first; t <= last; t += 1) {
    WORD ry, rm, rd;
    DecodeDate(t, ry, rm, rd);
    ASSERT_TRUE(ry == y && rm == m && rd == d) << t;
    if (++d > DaysInMonth(y, m)) d = 1, ++m;
    if (m > 12) m = 1, ++y;
  }
}

TEST_F(DateTime, TimesRoundToTheMillisecond) {
  struct Row { WORD h, n, s, ms; } rows[] = {{0, 0, 0, 0}, {12, 0, 0, 0}, {23, 59, 59, 999}, {6, 7, 8, 9}};
  for (const auto& r : rows) {
    TDateTime t = EncodeTime(r.h, r.n, r.s, r.ms);
    WORD h, n, s, ms;
    DecodeTime(EncodeDate(2020, 1, 1) + t, h, n, s, ms);
    EXPECT_TRUE(h == r.h && n == r.n && s == r.s && ms == r.ms) << r.h << ":" << r.n << ":" << r.s << "." << r.ms;
  }
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  for (auto bad : {std::array<WORD, 4>{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}})
    EXPECT_THROW(EncodeTime(bad[0], bad[1], bad[2], bad[3]), EConvertError);
  // Half a millisecond before midnight rounds into the next day.
  WORD y, m, d;
  // 86,400,000 - 0.4 ms rounds to a full day of milliseconds, which carries the date to
  // 2020-01-02.
  DecodeDate(EncodeDate(2020, 1, 1) + (86400000 - 0.4) / 86400000.0, y, m, d);
  EXPECT_EQ(d, 2);
}

TEST_F(DateTime, MsDosStamps) {
  // The date half is (year - 1980) << 9 | month << 5 | day, and the time half is hour << 11 |
  // minute << 5 | seconds / 2. For 2019 this gives 39 and 4 second units; 2107 is 1980 + 127, the
  // largest year seven bits hold.
  struct Row { WORD y, m, d, h, n, s; int32_t stamp; } rows[] = {
      {1980, 1, 1, 0, 0, 0, 0x00210000},
      {2019, 4, 5, 6, 7, 8, static_cast<int32_t>(((39u << 9 | 4u << 5 | 5u) << 16) | (6u << 11 | 7u << 5 | 4u))},
      {2107, 12, 31, 23, 59, 58, static_cast<int32_t>(((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u))},
  };
  for (const auto& r : rows) {
    TDateTime t = EncodeDate(r.y, r.m, r.d) + EncodeTime(r.h, r.n, r.s, 0);
    EXPECT_EQ(DateTimeToFileDate(t), r.stamp) << r.y;
    EXPECT_EQ(FileDateToDateTime(r.stamp), t) << r.y;
  }
  // Odd seconds are dropped; years outside the stamp's range give 0.
  EXPECT_EQ(DateTimeToFileDate(EncodeDate(1980, 1, 1) + EncodeTime(0, 0, 1, 0)), 0x00210000);
  EXPECT_EQ(DateTimeToFileDate(EncodeDate(1979, 12, 31)), 0);
  EXPECT_EQ(DateTimeToFileDate(EncodeDate(2108, 1, 1)), 0);
  EXPECT_EQ(DateTimeToFileDate(NAN), 0);
  EXPECT_EQ(DateTimeToFileDate(1e300), 0);
  WORD y, m, d;
  // Out-of-range values throw when decoded, while DateTimeToFileDate above maps them to 0.
  EXPECT_THROW(DecodeDate(-1e300, y, m, d), EConvertError);
  EXPECT_THROW(DecodeTime(INFINITY, y, m, d, d), EConvertError);
  // Impossible stamps: month 0, day 0, February 30th, 30 two-second units (60 s), hour 24.
  for (int32_t bad : {0, 0x00200000, 0x005E0000, 0x0021001E, 0x0021C000})
    EXPECT_THROW(FileDateToDateTime(bad), EConvertError) << std::hex << bad;
}

TEST_F(DateTime, TwoDigitYearsFollowTheCenturyWindow) {
  WORD current, m, d;
  DecodeDate(Now(), current, m, d);
  WORD saved = TwoDigitYearCenturyWindow;
  EXPECT_EQ(saved, 50);
  for (WORD y = 0; y < 100; ++y) {
    WORD full = ExpandYear(y);
    EXPECT_EQ(full % 100, y);
    EXPECT_TRUE(full >= current - 50 && full < current + 50) << y << " -> " << full;
  }
  // The window runs from current - 50 to current + 49. With a current year of 2040, 90 expands to
  // 1990 and 89 to 2089.
  EXPECT_EQ(ExpandYear(static_cast<WORD>((current - 50) % 100)), current - 50);
  EXPECT_EQ(ExpandYear(static_cast<WORD>((current - 51) % 100)), current + 49);
  TwoDigitYearCenturyWindow = 0;  // 0: always the current century
  EXPECT_EQ(ExpandYear(99), current / 100 * 100 + 99);
  EXPECT_EQ(ExpandYear(0), current / 100 * 100);
  // Only EXPECTs come before this line, so the global is always restored for later tests.
  TwoDigitYearCenturyWindow = saved;
}

TEST_F(DateTime, StrToDate) {
  WORD current, m, d;
  DecodeDate(Now(), current, m, d);
  // Parsing takes year/month/day separated by slashes and trims surrounding spaces; DateToStr
  // writes the zero-padded form.
  EXPECT_EQ(StrToDate("2026/12/05"), EncodeDate(2026, 12, 5));
  EXPECT_EQ(StrToDate(" 2026/1/2 "), EncodeDate(2026, 1, 2));
  EXPECT_EQ(StrToDate(DateToStr(EncodeDate(1999, 3, 4))), EncodeDate(1999, 3, 4));
  EXPECT_EQ(DateToStr(EncodeDate(1999, 3, 4)), "1999/03/04");
  // Two parts mean month/day in the current year; a two-digit year is widened through ExpandYear.
  EXPECT_EQ(StrToDate("12/31"), EncodeDate(current, 12, 31));
  WORD y2 = ExpandYear(3);
  EXPECT_EQ(StrToDate("03/4/5"), EncodeDate(y2, 4, 5));
  // Each bad text raises the same quoted message, and StrToDateDef returns the given default
  // instead.
  for (const char* bad : {"", "2026", "2026/02/30", "2026-01-02", "2026/1/2/3", "a/b/c", "2026/1/", "/1/2"}) {
    try {
      StrToDate(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid date");
    }
    EXPECT_EQ(StrToDateDef(bad, -7), -7) << bad;
  }
}

TEST_F(DateTime, SystemTimeRoundTripAndWeekday) {
  // The fields are year, month, day of week, day, hour, minute, second and milliseconds; the 0
  // given for the weekday is recomputed.
  SYSTEMTIME st{2026, 12, 0, 12, 13, 14, 15, 16};
  TDateTime t = SystemTimeToDateTime(st);
  SYSTEMTIME back{};
  DateTimeToSystemTime(t, back);
  EXPECT_EQ(back.wYear, 2026);
  EXPECT_EQ(back.wDay, 12);
  EXPECT_EQ(back.wMilliseconds, 16);
  // SYSTEMTIME counts weekdays from Sunday = 0, while DayOfWeek counts from Sunday = 1, so
  // Saturday 1899-12-30 gives 7.
  EXPECT_EQ(back.wDayOfWeek, 6);  // a Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 24)), 1);
  EXPECT_EQ(Date(), std::trunc(Date()));
}

}  // namespace
