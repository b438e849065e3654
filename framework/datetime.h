// Dates and times as TDateTime: days since 1899-12-30 (the integral part) plus the fraction of
// the day. Invalid input to the Encode functions raises EConvertError.
#pragma once
#include <cstdint>
#include <string>

#include <windef.h>

#include "sysutils.h"

using TDateTime = double;

// Two-digit years are placed within this many years before the current year (0: the current
// century). The default 50 puts 76 in 1976 and 75 in 2075 when it is 2026.
extern WORD TwoDigitYearCenturyWindow;

bool IsLeapYear(WORD year);
WORD DaysInMonth(WORD year, WORD month);
// Years 1-9999; EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(WORD year, WORD month, WORD day);
TDateTime EncodeTime(WORD hour, WORD min, WORD sec, WORD msec);
bool TryEncodeDate(WORD year, WORD month, WORD day, TDateTime& date);
bool TryEncodeTime(WORD hour, WORD min, WORD sec, WORD msec, TDateTime& time);
// EConvertError "Invalid argument to date decode" outside years 1-9999.
void DecodeDate(TDateTime date, WORD& year, WORD& month, WORD& day);
void DecodeTime(TDateTime time, WORD& hour, WORD& min, WORD& sec, WORD& msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime date);

TDateTime Now();   // local time
TDateTime Date();  // today at midnight
TDateTime Time();  // the time of day

TDateTime SystemTimeToDateTime(const SYSTEMTIME& st);
void DateTimeToSystemTime(TDateTime dateTime, SYSTEMTIME& st);

// MS-DOS stamps: date in the high word (year-1980, month, day), time in the low word (hour,
// minute, seconds/2). FileDateToDateTime raises EConvertError for an impossible stamp;
// DateTimeToFileDate gives 0 outside 1980-2107.
TDateTime FileDateToDateTime(int32_t fileDate);
int32_t DateTimeToFileDate(TDateTime dateTime);

// A two-digit year through the century window: ExpandYear(76) => 1976 in 2026.
WORD ExpandYear(WORD twoDigitYear);

// Dates as "yyyy/mm/dd" (the short date format of the Japanese locale); a two-digit year goes
// through the century window. StrToDate raises EConvertError "'<text>' is not a valid date".
std::string DateToStr(TDateTime date);
TDateTime StrToDate(const std::string& s);
TDateTime StrToDateDef(const std::string& s, TDateTime defaultValue);
