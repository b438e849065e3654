/*
 * Converts between TDateTime values and calendar fields through the std::chrono civil-date types,
 * shifted by the day count between 1899-12-30 and 1970-01-01. Decoding checks the range first, so
 * huge values and NaN raise EConvertError. It then splits the value into whole days and rounded
 * milliseconds. The clock readers, the MS-DOS stamp conversions, the two-digit year window and the
 * "yyyy/mm/dd" text form are built on these.
 */
#include "datetime.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <windows.h>

#include "strutils.h"

WORD TwoDigitYearCenturyWindow = 50;

namespace {

// 24 * 60 * 60 * 1000 milliseconds.
constexpr int64_t MSecsPerDay = 86400000;
// Day number of 1899-12-30 counted from 1970-01-01.
constexpr int64_t EpochOffset = -25569;

// Days relative to 1970-01-01 (proleptic Gregorian calendar).
int64_t DaysFromCivil(WORD y, WORD m, WORD d) {
  using namespace std::chrono;
  // Dates before 1970 give negative counts.
  return sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count();
}

// The date of a day number; false outside the years 1 to 9999.
bool CivilFromDays(int64_t days, WORD& y, WORD& m, WORD& d) {
  using namespace std::chrono;
  // Both bounds are computed at compile time.
  constexpr int64_t first = sys_days{year{1} / January / 1}.time_since_epoch().count();
  constexpr int64_t last = sys_days{year{9999} / December / 31}.time_since_epoch().count();
  if (days < first || days > last) return false;
  const year_month_day date{sys_days{std::chrono::days{days}}};
  y = static_cast<WORD>(static_cast<int>(date.year()));
  m = static_cast<WORD>(static_cast<unsigned>(date.month()));
  d = static_cast<WORD>(static_cast<unsigned>(date.day()));
  return true;
}

// Far beyond the year 9999 either way; larger values (and NaN) cannot be split into days.
bool InRange(TDateTime dt) { return std::fabs(dt) < 1e8; }

// Splits a date-time into whole days and milliseconds of the day, rounding to the millisecond.
void Split(TDateTime dt, int64_t& days, int64_t& msec) {
  // trunc rounds toward zero, so -1.25 gives days -1 and msec 21600000: 06:00 on 1899-12-29. The
  // fraction counts forward from midnight even for negative values.
  double whole = std::trunc(dt);
  days = static_cast<int64_t>(whole);
  msec = std::llround(std::fabs(dt - whole) * MSecsPerDay);
  // Rounding can reach a whole day: 0.9999999999 rounds to 86400000 ms, which becomes msec 0 of
  // day 1. For negative values the carry moves away from zero.
  if (msec >= MSecsPerDay) {
    msec -= MSecsPerDay;
    days += dt < 0 ? -1 : 1;
  }
}

}  // namespace

bool IsLeapYear(WORD year) { return std::chrono::year{year}.is_leap(); }

WORD DaysInMonth(WORD year, WORD month) {
  using namespace std::chrono;
  // An out-of-range month gives 0 instead of throwing.
  if (month < 1 || month > 12) return 0;
  const year_month_day_last last{std::chrono::year{year}, month_day_last{std::chrono::month{month}}};
  return static_cast<WORD>(static_cast<unsigned>(last.day()));
}

bool TryEncodeDate(WORD year, WORD month, WORD day, TDateTime& date) {
  // The month is checked before DaysInMonth is called.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  // 1970-01-01 gives 0 - (-25569) = 25569; 1899-12-30 gives 0.
  date = static_cast<double>(DaysFromCivil(year, month, day) - EpochOffset);
  return true;
}

TDateTime EncodeDate(WORD year, WORD month, WORD day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Invalid argument to date encode");
  return d;
}

bool TryEncodeTime(WORD hour, WORD min, WORD sec, WORD msec, TDateTime& time) {
  if (hour >= 24 || min >= 60 || sec >= 60 || msec >= 1000) return false;
  // 12:00:00.000 gives 43200000 / 86400000 = 0.5. The largest count, 86399999, fits an int.
  time = static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(WORD hour, WORD min, WORD sec, WORD msec) {
  TDateTime t;
  if (!TryEncodeTime(hour, min, sec, msec, t)) throw EConvertError("Invalid argument to time encode");
  return t;
}

void DecodeDate(TDateTime date, WORD& year, WORD& month, WORD& day) {
  int64_t days, msec;
  if (!InRange(date)) throw EConvertError("Invalid argument to date decode");
  Split(date, days, msec);
  // Adding EpochOffset turns the TDateTime day number back into a count from 1970.
  if (!CivilFromDays(days + EpochOffset, year, month, day)) throw EConvertError("Invalid argument to date decode");
}

void DecodeTime(TDateTime time, WORD& hour, WORD& min, WORD& sec, WORD& msec) {
  int64_t days, ms;
  if (!InRange(time)) throw EConvertError("Invalid argument to time decode");
  Split(time, days, ms);
  // ms is below one day, so the hour is 0 to 23.
  hour = static_cast<WORD>(ms / 3600000);
  min = static_cast<WORD>(ms / 60000 % 60);
  sec = static_cast<WORD>(ms / 1000 % 60);
  msec = static_cast<WORD>(ms % 1000);
}

int DayOfWeek(TDateTime date) {
  if (!InRange(date)) throw EConvertError("Invalid argument to date decode");
  int64_t days, msec;
  Split(date, days, msec);
  // 1899-12-30 was a Saturday.
  int64_t w = (days + 6) % 7;
  // C++ % keeps the dividend's sign: days -7 gives -1, then 6, so the result is 7 (Saturday).
  if (w < 0) w += 7;
  return static_cast<int>(w) + 1;
}

TDateTime SystemTimeToDateTime(const SYSTEMTIME& st) {
  // SYSTEMTIME fields out of range make EncodeDate or EncodeTime throw.
  return EncodeDate(st.wYear, st.wMonth, st.wDay) + EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

void DateTimeToSystemTime(TDateTime dateTime, SYSTEMTIME& st) {
  DecodeDate(dateTime, st.wYear, st.wMonth, st.wDay);
  DecodeTime(dateTime, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
  // SYSTEMTIME counts weekdays from 0 for Sunday, one below DayOfWeek.
  st.wDayOfWeek = static_cast<WORD>(DayOfWeek(dateTime) - 1);
}

TDateTime Now() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return SystemTimeToDateTime(st);
}

// trunc toward zero gives midnight for these positive values.
TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  TDateTime now = Now();
  return now - std::trunc(now);
}

TDateTime FileDateToDateTime(int32_t fileDate) {
  uint32_t stamp = static_cast<uint32_t>(fileDate);
  WORD date = static_cast<WORD>(stamp >> 16), time = static_cast<WORD>(stamp & 0xFFFF);
  // The year takes 7 bits counted from 1980, the month 4 bits and the day 5 bits, and seconds are
  // stored halved. A stamp with month 0 makes EncodeDate throw.
  return EncodeDate(static_cast<WORD>((date >> 9) + 1980), static_cast<WORD>((date >> 5) & 15),
                    static_cast<WORD>(date & 31)) +
         EncodeTime(static_cast<WORD>(time >> 11), static_cast<WORD>((time >> 5) & 63),
                    static_cast<WORD>((time & 31) * 2), 0);
}

int32_t DateTimeToFileDate(TDateTime dateTime) {
  WORD year, month, day, hour, min, sec, msec;
  try {
    DecodeDate(dateTime, year, month, day);
  } catch (const EConvertError&) {
    // Out-of-range values give 0 instead of throwing.
    return 0;
  }
  // Seven bits of year reach 1980 + 127 = 2107.
  if (year < 1980 || year > 2107) return 0;
  DecodeTime(dateTime, hour, min, sec, msec);
  uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  // The odd second is dropped: 13:45:31 stores 15 and reads back as 13:45:30.
  uint32_t time = static_cast<uint32_t>((hour << 11) | (min << 5) | (sec / 2));
  return static_cast<int32_t>((date << 16) | time);
}

WORD ExpandYear(WORD twoDigitYear) {
  WORD currentYear, month, day;
  DecodeDate(Now(), currentYear, month, day);
  int window = TwoDigitYearCenturyWindow;
  // With window 50 and current year 2030, the base is (2030 - 50) / 100 * 100 = 1900. So 85 gives
  // 1985, while 25 gives 1925, which is below 1980 and becomes 2025.
  int y = twoDigitYear + (currentYear - window) / 100 * 100;
  // With window 0, the base is the current century and nothing moves.
  if (window > 0 && y < currentYear - window) y += 100;
  return static_cast<WORD>(y);
}

std::string DateToStr(TDateTime date) {
  WORD y, m, d;
  DecodeDate(date, y, m, d);
  char buffer[32];
  // The format is fixed, zero-padded and slash-separated, whatever the system locale.
  std::snprintf(buffer, sizeof buffer, "%04u/%02u/%02u", unsigned{y}, unsigned{m}, unsigned{d});
  return buffer;
}

namespace {
bool TryStrToDate(const std::string& text, TDateTime& date) {
  std::string s = Trim(text);
  int parts[3];
  int digits[3];
  int count = 0;
  size_t i = 0;
  while (count < 3) {
    // Each part must start with a digit, so empty parts, leading signs or other separators fail.
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    int value = 0, n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && n < 5) value = value * 10 + (s[i++] - '0'), ++n;
    parts[count] = value;
    digits[count++] = n;
    // Text that ends after one part leaves count 1, which the check below rejects.
    if (i == s.size()) break;
    if (s[i] != '/') return false;
    ++i;
  }
  // A trailing '/' fails at the digit test, and a fourth part leaves i short of the end.
  if (i != s.size() || count < 2) return false;
  int year, month, day;
  if (count == 2) {  // month and day of the current year
    WORD y, m, d;
    DecodeDate(Now(), y, m, d);
    year = y, month = parts[0], day = parts[1];
  } else {
    year = parts[0], month = parts[1], day = parts[2];
    // Only a year written with one or two digits goes through the window, so "0076" stays year 76.
    if (digits[0] <= 2) year = ExpandYear(static_cast<WORD>(year));
  }
  // These bounds come before the WORD casts, which could not hold 99999. Year 0 and impossible
  // days are left to TryEncodeDate.
  if (year > 9999 || month > 12 || day > 31) return false;
  return TryEncodeDate(static_cast<WORD>(year), static_cast<WORD>(month), static_cast<WORD>(day), date);
}
}  // namespace

TDateTime StrToDate(const std::string& s) {
  TDateTime date;
  if (!TryStrToDate(s, date)) throw EConvertError("'" + s + "' is not a valid date");
  return date;
}

TDateTime StrToDateDef(const std::string& s, TDateTime defaultValue) {
  TDateTime date;
  // Invalid text gives defaultValue instead of an exception.
  return TryStrToDate(s, date) ? date : defaultValue;
}
