// MS-DOS date/time words, FILETIME and SYSTEMTIME conversions, local time.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "windows.h"

namespace {

// Written into outputs and into the last error beforehand, so a value the call never set cannot
// pass as correct.
constexpr DWORD kJunk = 0xdeadbeef;

// FILETIME counts 100-nanosecond ticks since 1601-01-01 UTC, split into two 32-bit halves. ticks()
// joins the halves and filetime() splits them.
uint64_t ticks(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME filetime(uint64_t value) {
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

// Prints every SYSTEMTIME field, day of week included, so one string comparison checks them all.
std::string fields(const SYSTEMTIME& st) {
  char text[64];
  std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u.%03u dow%u", st.wYear, st.wMonth, st.wDay,
                st.wHour, st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
  return text;
}

TEST(Time, FileTimeAndSystemTime) {
  struct Row {
    uint64_t ticks;
    const char* fields;
  };
  const Row rows[] = {
      {0, "1601-01-01 00:00:00.000 dow1"},
      {0x19DB1DED53E8000ULL, "1970-01-01 00:00:00.000 dow4"},
      {0x1BF82B162C9FC50ULL, "2000-02-29 12:34:56.789 dow2"},
      {0x7FFFFFFFFFFFFFFFULL, "30828-09-14 02:48:05.477 dow4"},
  };
  for (const auto& row : rows) {
    SYSTEMTIME st;
    // The 0xCC bytes in every field expose any field the conversion leaves unset.
    std::memset(&st, 0xCC, sizeof(st));
    FILETIME ft = filetime(row.ticks);
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << row.fields;
    EXPECT_EQ(row.fields, fields(st));
    FILETIME back = {kJunk, kJunk};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &back)) << row.fields;
    // SYSTEMTIME keeps only whole milliseconds of 10000 ticks each. For 0x7FFFFFFFFFFFFFFF the
    // remainder 5807 is lost on the way back.
    EXPECT_EQ(row.ticks - row.ticks % 10000, ticks(back)) << row.fields << " (milliseconds kept)";
  }
  // A value with the top bit set is out of range, so the call must fail with
  // ERROR_INVALID_PARAMETER.
  FILETIME too_big = filetime(0x8000000000000000ULL);
  SYSTEMTIME st;
  SetLastError(kJunk);
  EXPECT_FALSE(FileTimeToSystemTime(&too_big, &st));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

  // The fields run year, month, day of week, day, hour, minute, second, millisecond. A day of week
  // of 0 is accepted, as the leap row below shows.
  const SYSTEMTIME invalid[] = {
      {2001, 2, 0, 29, 0, 0, 0, 0},    // not a leap year
      {2000, 13, 0, 1, 0, 0, 0, 0},
      {2000, 1, 0, 1, 24, 0, 0, 0},
      {2000, 1, 0, 1, 0, 60, 0, 0},
      {2000, 1, 0, 1, 0, 0, 0, 1000},
      {1600, 12, 0, 31, 0, 0, 0, 0},
      {30828, 9, 0, 14, 2, 48, 6, 0},  // past the largest FILETIME
  };
  for (const auto& row : invalid) {
    FILETIME ft = {kJunk, kJunk};
    SetLastError(kJunk);
    EXPECT_FALSE(SystemTimeToFileTime(&row, &ft)) << fields(row);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError()) << fields(row);
  }
  // 2000 is divisible by 400, so it is a leap year and February 29 converts.
  SYSTEMTIME leap = {2000, 2, 0, 29, 0, 0, 0, 0};
  FILETIME ft;
  EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));
}

TEST(Time, DosDateTime) {
  struct Row {
    WORD date, time;
    const char* fields;
  };
  // The date word holds the day in bits 0-4, the month in bits 5-8 and the years since 1980 from
  // bit 9. The time word holds halved seconds in 0-4, minutes in 5-10 and the hour in 11-15. For
  // example, 0x6DAF is 13:45:30.
  const Row rows[] = {
      {0x0021, 0x0000, "1980-01-01 00:00:00.000 dow2"},
      {0x5A8C, 0x6DAF, "2025-04-12 13:45:30.000 dow6"},
      {0xFF9F, 0xBF7D, "2107-12-31 23:59:58.000 dow6"},
  };
  for (const auto& row : rows) {
    FILETIME ft = {kJunk, kJunk};
    ASSERT_TRUE(DosDateTimeToFileTime(row.date, row.time, &ft)) << row.fields;
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(row.fields, fields(st));
    WORD date = 0xCCCC, time = 0xCCCC;
    ASSERT_TRUE(FileTimeToDosDateTime(&ft, &date, &time));
    EXPECT_EQ(row.date, date) << row.fields;
    EXPECT_EQ(row.time, time) << row.fields;
  }
  // Odd seconds are rounded down to the two-second grain.
  SYSTEMTIME odd = {2025, 4, 0, 12, 13, 45, 31, 999};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&odd, &ft));
  WORD date, time;
  ASSERT_TRUE(FileTimeToDosDateTime(&ft, &date, &time));
  // 31.999 seconds halves to 15, the same as 30 seconds, so the time word is 0x6DAF.
  EXPECT_EQ(0x6DAF, time);

  struct Bad {
    WORD date, time;
  };
  // 0x01A1 holds month 13 in bits 5-8. 0x005E is month 2, day 30, which is invalid even in the
  // leap year 1980.
  for (const Bad& bad : {Bad{0x0020, 0} /* day 0 */, Bad{0x01A1, 0} /* month 13 */, Bad{0x0021, 0xC000} /* hour 24 */,
                         Bad{0x0021, 0x001E} /* 60 seconds */, Bad{0x005E, 0} /* February 30 */}) {
    FILETIME out = {kJunk, kJunk};
    SetLastError(kJunk);
    EXPECT_FALSE(DosDateTimeToFileTime(bad.date, bad.time, &out)) << std::hex << bad.date << " " << bad.time;
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  }
  // Outside the years the words can hold.
  for (SYSTEMTIME st : {SYSTEMTIME{1979, 12, 0, 31, 23, 59, 59, 0}, SYSTEMTIME{2108, 1, 0, 1, 0, 0, 0, 0}}) {
    // 1979 and 2108 fall outside the year field's 1980 to 2107. The FILETIME conversion succeeds
    // and only the DOS conversion fails.
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    SetLastError(kJunk);
    EXPECT_FALSE(FileTimeToDosDateTime(&ft, &date, &time)) << st.wYear;
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  }
}

TEST(Time, LocalFileTimeUsesTheCurrentBias) {
  const char* saved = getenv("TZ");
  std::string old = saved ? saved : "";
  FILETIME utc = filetime(0x1BF82B162C9FC50ULL), local, back;
  // The zone switched within the same second still counts (the bias is not kept past tzset).
  setenv("TZ", "UTC0", 1);
  tzset();
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  EXPECT_EQ(ticks(utc), ticks(local));
  // POSIX reads JST-9 as nine hours east of UTC, so local time is 9 * 3600 * 10^7 ticks later.
  setenv("TZ", "JST-9", 1);
  tzset();
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  EXPECT_EQ(ticks(utc) + 9ULL * 3600 * 10000000, ticks(local));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(ticks(utc), ticks(back));
  // Tick 0 as local time at +9 hours would fall before 1601 in UTC, which is out of range.
  FILETIME early = filetime(0);
  SetLastError(kJunk);
  EXPECT_FALSE(LocalFileTimeToFileTime(&early, &back)) << "before 1601 in UTC";
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  // Puts TZ back as it was, or removes it, so later tests see the original zone.
  if (saved)
    setenv("TZ", old.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
