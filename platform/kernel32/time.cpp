// Time: FILETIME (100 ns since 1601, UTC), SYSTEMTIME fields, MS-DOS date/time words, clocks.
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "fileattr.h"
#include "winbase.h"

namespace {

// FILETIME counts 100 ns ticks, so one second is 10^7 ticks and one day is 864 * 10^9 ticks.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;

// Records the Windows error code for GetLastError and returns the FALSE that every failing call
// here hands back.
BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Joins the two 32-bit halves. A high half with its top bit set gives a negative count, which the
// callers reject.
int64_t ticks_of(const FILETIME& ft) {
  return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// Splits a tick count back into its two halves. Callers pass only counts they have checked to be
// non-negative.
FILETIME filetime_of(int64_t ticks) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return ft;
}

// The first day that FILETIME counts.
constexpr std::chrono::sys_days kDayZero{std::chrono::year{1601} / std::chrono::January / 1};

// Asks chrono for the last day of the month, so leap years come out right: 1900-02 gives 28 and
// 2000-02 gives 29.
int days_in_month(int year, unsigned month) {
  using namespace std::chrono;
  const year_month_day_last last{std::chrono::year{year}, month_day_last{std::chrono::month{month}}};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

// Days since 1601-01-01 of a date (proleptic Gregorian calendar).
int64_t days_from_civil(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  return (sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}} - kDayZero).count();
}

// Splits ticks into whole days and the ticks within the day. Callers pass only non-negative
// counts, so both divisions round toward 1601. Example: kTicksPerDay + 36000000000 is day 1 plus
// one hour, which is 1601-01-02 01:00:00.000.
void system_time_of(int64_t ticks, SYSTEMTIME& st) {
  using namespace std::chrono;
  const int64_t rest = ticks % kTicksPerDay;
  const sys_days date_days = kDayZero + std::chrono::days{ticks / kTicksPerDay};
  const year_month_day date{date_days};
  st.wYear = static_cast<WORD>(static_cast<int>(date.year()));
  st.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
  st.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
  // c_encoding counts Sunday as 0, as wDayOfWeek does.
  st.wDayOfWeek = static_cast<WORD>(weekday{date_days}.c_encoding());
  st.wHour = static_cast<WORD>(rest / (kTicksPerSecond * 3600));
  st.wMinute = static_cast<WORD>(rest / (kTicksPerSecond * 60) % 60);
  st.wSecond = static_cast<WORD>(rest / kTicksPerSecond % 60);
  // 10000 ticks make one millisecond.
  st.wMilliseconds = static_cast<WORD>(rest / 10000 % 1000);
}

// Reads the realtime (wall) clock, not a monotonic one, and turns it into ticks through
// filetime_from_timespec.
int64_t now_ticks() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return ticks_of(winapi::filetime_from_timespec(ts));
}

// The current offset of local time from UTC, in ticks: Windows applies today's bias to any
// time it converts, whatever the date. Walks convert a time per entry, so the offset is kept
// for the rest of its second, unless tzset() has switched to another zone meanwhile.
int64_t local_bias_ticks() {
  struct Known {  // trivially destructible: a thread_local without a guard on every access
    time_t second;
    long zone;
    int daylight;
    char names[2][16];
    int64_t bias;
  };
  // Starts with second -1 so that the first call takes the reload branch.
  thread_local Known known{-1, 0, 0, {}, 0};
  auto name = [](int i) { return tzname[i] ? tzname[i] : ""; };
  auto same_name = [&](int i) { return std::strncmp(known.names[i], name(i), sizeof known.names[i]) == 0; };
  time_t now = time(nullptr);
  // A new second, offset, daylight flag or zone name forces a recompute. Names are compared only
  // within the 16 bytes that are stored.
  if (now != known.second || known.zone != timezone || known.daylight != daylight || !same_name(0) || !same_name(1)) {
    struct tm local;
    localtime_r(&now, &local);  // loads the zone first if nothing has yet
    known.second = now;
    known.zone = timezone;
    known.daylight = daylight;
    for (int i = 0; i < 2; ++i) std::strncpy(known.names[i], name(i), sizeof known.names[i]);
    // tm_gmtoff is in seconds east of UTC, so local = UTC + bias. For example, +3600 seconds gives
    // 36000000000 ticks.
    known.bias = static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond;
  }
  return known.bias;
}

}  // namespace

BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
  if (!lpFileTime || !lpSystemTime) return fail(ERROR_INVALID_PARAMETER);
  int64_t ticks = ticks_of(*lpFileTime);
  // A count with the top bit set would lie before 1601 and is refused.
  if (ticks < 0) return fail(ERROR_INVALID_PARAMETER);
  system_time_of(ticks, *lpSystemTime);
  return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
  if (!lpSystemTime || !lpFileTime) return fail(ERROR_INVALID_PARAMETER);
  const SYSTEMTIME& st = *lpSystemTime;
  // Every field is range-checked before conversion. The day limit comes from the month, so
  // 2023-02-29 fails.
  if (st.wYear < 1601 || st.wYear > 30828 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > days_in_month(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
      st.wMilliseconds > 999)
    return fail(ERROR_INVALID_PARAMETER);
  // The result is non-negative here because the year is at least 1601.
  uint64_t days = static_cast<uint64_t>(days_from_civil(st.wYear, st.wMonth, st.wDay));
  uint64_t ticks = days * kTicksPerDay +
                   (static_cast<uint64_t>(st.wHour) * 3600 + st.wMinute * 60u + st.wSecond) * kTicksPerSecond +
                   static_cast<uint64_t>(st.wMilliseconds) * 10000;
  if (ticks > static_cast<uint64_t>(INT64_MAX)) return fail(ERROR_INVALID_PARAMETER);  // past 30828-09-14
  *lpFileTime = filetime_of(static_cast<int64_t>(ticks));
  return TRUE;
}

BOOL WINAPI DosDateTimeToFileTime(WORD wFatDate, WORD wFatTime, LPFILETIME lpFileTime) {
  if (!lpFileTime) return fail(ERROR_INVALID_PARAMETER);
  SYSTEMTIME st = {};
  // The date word packs years since 1980 in bits 15-9, the month in bits 8-5 and the day in bits
  // 4-0. For example, 0x5021 is 2020-01-01. The time word packs the hour in bits 15-11, the minute
  // in bits 10-5 and halved seconds in bits 4-0.
  st.wYear = static_cast<WORD>(1980 + (wFatDate >> 9));
  st.wMonth = static_cast<WORD>((wFatDate >> 5) & 0x0F);
  st.wDay = static_cast<WORD>(wFatDate & 0x1F);
  st.wHour = static_cast<WORD>(wFatTime >> 11);
  st.wMinute = static_cast<WORD>((wFatTime >> 5) & 0x3F);
  // Seconds are stored halved, so 0x1F gives 62 and the range check rejects it. A month or day of
  // 0 fails the same way.
  st.wSecond = static_cast<WORD>((wFatTime & 0x1F) * 2);
  return SystemTimeToFileTime(&st, lpFileTime);
}

BOOL WINAPI FileTimeToDosDateTime(const FILETIME* lpFileTime, LPWORD lpFatDate, LPWORD lpFatTime) {
  if (!lpFileTime || !lpFatDate || !lpFatTime) return fail(ERROR_INVALID_PARAMETER);
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(lpFileTime, &st)) return FALSE;
  // Seven bits of years from 1980 reach 2107 at most. Milliseconds are dropped and an odd second
  // rounds down, since only halves are stored.
  if (st.wYear < 1980 || st.wYear > 2107) return fail(ERROR_INVALID_PARAMETER);
  *lpFatDate = static_cast<WORD>(((st.wYear - 1980) << 9) | (st.wMonth << 5) | st.wDay);
  *lpFatTime = static_cast<WORD>((st.wHour << 11) | (st.wMinute << 5) | (st.wSecond / 2));
  return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
  if (!lpFileTime || !lpLocalFileTime) return fail(ERROR_INVALID_PARAMETER);
  // Adds the bias to go from UTC to local time. A result before 1601 fails.
  int64_t ticks = ticks_of(*lpFileTime) + local_bias_ticks();
  if (ticks < 0) return fail(ERROR_INVALID_PARAMETER);
  *lpLocalFileTime = filetime_of(ticks);
  return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
  if (!lpLocalFileTime || !lpFileTime) return fail(ERROR_INVALID_PARAMETER);
  // Subtracts the same current bias, so a round trip gives back the original value even across a
  // daylight-saving change.
  int64_t ticks = ticks_of(*lpLocalFileTime) - local_bias_ticks();
  if (ticks < 0) return fail(ERROR_INVALID_PARAMETER);
  *lpFileTime = filetime_of(ticks);
  return TRUE;
}

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) { system_time_of(now_ticks(), *lpSystemTime); }

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // Takes the offset straight from localtime_r rather than the cached bias, and adds it to the
  // current ticks.
  system_time_of(now_ticks() + static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond, *lpSystemTime);
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  *lpSystemTimeAsFileTime = filetime_of(now_ticks());
}

DWORD WINAPI GetTickCount(void) {
  struct timespec ts;
  clock_gettime(CLOCK_BOOTTIME, &ts);
  // CLOCK_BOOTTIME keeps counting through suspend. The DWORD cast wraps every 2^32 ms, about 49.7
  // days.
  return static_cast<DWORD>(static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000);
}

void WINAPI Sleep(DWORD dwMilliseconds) {
  // A zero wait only gives up the rest of the time slice.
  if (dwMilliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}
