/*
 * Implements the date built-ins on dates held as doubles: whole days plus the time of day as a
 * fraction. Most of them turn the value into seconds since 1970, break these down into calendar
 * fields, and read a field or compose a new value from changed ones. The g_DateUseUTC setting
 * decides the zone for breaking down and composing, except in the increments, which work in UTC.
 * Spans and comparisons use the doubles directly and need no calendar. DateBuiltinRows ties the
 * script names to the handlers.
 */
#include "code/Function_Date.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/Error.h"
#include "base/RValue_Getters.h"
#include "code/BuiltinTables.h"
#include "code/Code_Function.h"
#include "host/Clock.h"
#include "host/Locale.h"

// Shared by the built-ins that break down or compose dates, so changing it alters the fields read
// from a date value that itself stays the same.
bool g_DateUseUTC = false;

void Date_ResetTimezone() { g_DateUseUTC = false; }

namespace {

constexpr double SECONDS_PER_DAY = 86400.0;
constexpr int MONTH_DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Takes a month from 0 to 11, and the caller keeps it in that range because it indexes the array.
// Month 1 of 2024 gives 29, of 2023 gives 28.
int DaysInMonth(int64_t year, int month0) {
    return month0 == 1 && IsLeapYear(year) ? 29 : MONTH_DAYS[month0];
}

// Calendar fields are ints: larger requests are held to the int range,
// where the composition then fails instead of overflowing.
int FieldValue(int64_t v) { return (int)std::clamp<int64_t>(v, INT_MIN, INT_MAX); }

bool BreakDown(double value, tm* fields) {
    return Host_BreakDownTime(Date_ValueToSeconds(value), g_DateUseUTC, fields);
}

// tm_year counts from 1900, so 124 means 2024. Widening first keeps the addition from overflowing.
int64_t YearOf(const tm& t) { return (int64_t)t.tm_year + 1900; }

// The day offset shifts the count by whole days: 0 gives the time elapsed since the year began, 1
// also counts the current day as complete, as DayOfYear needs.
int64_t SecondsOfYearOf(const tm& t, int dayOffset) {
    return SecondsOfYear(YearOf(t), t.tm_mon + 1, (int64_t)t.tm_mday + dayOffset, t.tm_hour, t.tm_min, t.tm_sec);
}

// Composes calendar fields by the time zone setting; a moment before 1970
// is reported. A moment past what the system's time functions hold is no
// error of the game's making and must not be called one before 1970: it
// gives -1, the value the date built-ins give for a date they cannot break
// down.
double ComposeValue(tm& fields) {
    // A negative value leaves it to the system to work out whether daylight saving applies.
    fields.tm_isdst = -1;
    // Kept as asked for, since Host_ComposeTime gets a pointer to the fields and may change them,
    // while the range test below needs the request itself.
    const tm requested = fields;
    const int64_t seconds = Host_ComposeTime(&fields, g_DateUseUTC);
    if (seconds == -1 && Host_ComposesAfterRange(&requested, g_DateUseUTC)) return -1.0;
    if (seconds == -1) ZZError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    return Date_SecondsToValue(seconds);
}

// The parameters are 64-bit so that year - 1900 and month - 1 cannot overflow for 32-bit
// arguments; only then are they held to int. Month 1 becomes tm_mon 0, and fields outside their
// usual range are passed on as they are.
tm FieldsOf(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second) {
    tm t{};
    t.tm_year = FieldValue(year - 1900);
    t.tm_mon = FieldValue(month - 1);
    t.tm_mday = FieldValue(day);
    t.tm_hour = FieldValue(hour);
    t.tm_min = FieldValue(minute);
    t.tm_sec = FieldValue(second);
    return t;
}

bool ValidTime(int32_t hour, int32_t minute, int32_t second) {
    // The unsigned casts test both ends at once: -1 becomes 4294967295 and fails. A leap second
    // written as 60 is refused too.
    return (uint32_t)hour <= 23 && (uint32_t)minute <= 59 && (uint32_t)second <= 59;
}

// Truncation goes toward zero, so a negative date keeps a negative fraction: -1.25 gives -0.25.
double Fraction(double d) { return d - std::trunc(d); }
int Sign(double a, double b) { return a == b ? 0 : (a > b ? 1 : -1); }

// ---- Present moment and composition ----

void F_DateCurrentDatetime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, Date_SecondsToValue(Host_WallClockSeconds()));
}

void F_DateCreateDatetime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int64_t year = ArgInt32(argc, args, 0);
    // Years below 1900 are raised to 1900 here; F_DateCreateDate has no such floor.
    if (year < 1900) year = 1900;
    tm t = FieldsOf(year, ArgInt32(argc, args, 1), ArgInt32(argc, args, 2), ArgInt32(argc, args, 3),
                    ArgInt32(argc, args, 4), ArgInt32(argc, args, 5));
    SetReal(result, ComposeValue(t));
}

void F_DateCreateDate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The time fields are zero, so the value stands for midnight in the chosen zone.
    tm t = FieldsOf(ArgInt32(argc, args, 0), ArgInt32(argc, args, 1), ArgInt32(argc, args, 2), 0, 0, 0);
    SetReal(result, ComposeValue(t));
}

// A time without a date: the fraction of a day it stands for.
void F_DateCreateTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Widened before multiplying, so large hour counts do not overflow. 6 hours give 21600 / 86400
    // = 0.25; 30 hours give 1.25, as nothing wraps at a day. The time zone plays no part.
    const int64_t seconds = (int64_t)ArgInt32(argc, args, 0) * 3600 + (int64_t)ArgInt32(argc, args, 1) * 60 +
                            ArgInt32(argc, args, 2);
    SetReal(result, (double)seconds / SECONDS_PER_DAY);
}

void F_DateValidDatetime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Scripts pass year, month, day, but DateIsValid takes day, month, year, hence the reversed
    // argument numbers.
    const bool valid = DateIsValid(ArgInt32(argc, args, 2), ArgInt32(argc, args, 1), ArgInt32(argc, args, 0)) &&
                       ValidTime(ArgInt32(argc, args, 3), ArgInt32(argc, args, 4), ArgInt32(argc, args, 5));
    SetReal(result, valid ? 1.0 : 0.0);
}

void F_DateValidDate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, DateIsValid(ArgInt32(argc, args, 2), ArgInt32(argc, args, 1), ArgInt32(argc, args, 0)) ? 1 : 0);
}

void F_DateValidTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, ValidTime(ArgInt32(argc, args, 0), ArgInt32(argc, args, 1), ArgInt32(argc, args, 2)) ? 1 : 0);
}

// ---- Moving a date: in UTC whatever the setting, so a daylight-saving
// change never shifts it ----

void DateInc(RValue& result, int argc, RValue* args, int tm::*field, int64_t unitsPerStep) {
    // The member pointer selects which calendar field moves, so one routine serves the seven
    // increments. A date that cannot be broken down gives -1.
    tm t{};
    if (!Host_BreakDownTime(Date_ValueToSeconds(ArgReal(argc, args, 0)), true, &t)) return SetReal(result, -1.0);
    // The product is formed in 64 bits and then held to int. The sum is not normalised here: day
    // 31 plus 3 weeks is handed to Host_ComposeTime as day 52.
    t.*field = FieldValue(t.*field + (int64_t)ArgInt32(argc, args, 1) * unitsPerStep);
    // A move out of the range gives the failure value, not the second
    // before 1970 that -1 would read as.
    const int64_t seconds = Host_ComposeTime(&t, true);
    SetReal(result, seconds == -1 ? -1.0 : Date_SecondsToValue(seconds));
}

void F_DateIncYear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateInc(result, argc, args, &tm::tm_year, 1);
}
void F_DateIncMonth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateInc(result, argc, args, &tm::tm_mon, 1);
}
void F_DateIncWeek(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // A week has no field of its own, so it moves the day of the month by 7.
    DateInc(result, argc, args, &tm::tm_mday, 7);
}
void F_DateIncDay(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateInc(result, argc, args, &tm::tm_mday, 1);
}
void F_DateIncHour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateInc(result, argc, args, &tm::tm_hour, 1);
}
void F_DateIncMinute(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateInc(result, argc, args, &tm::tm_min, 1);
}
void F_DateIncSecond(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateInc(result, argc, args, &tm::tm_sec, 1);
}

// ---- Fields of a date ----

using FieldOf = int64_t (*)(const tm& t);

// A field of the date's calendar fields, or the failure value when the date
// cannot be broken down.
void DateField(RValue& result, int argc, RValue* args, FieldOf field, double failure) {
    // The failure value is the caller's choice: -1 for the plain fields, 0 for most counts, 365
    // for the days in a year. The field routine is not called on failure, so it can rely on filled
    // fields.
    tm t{};
    SetReal(result, BreakDown(ArgReal(argc, args, 0), &t) ? (double)field(t) : failure);
}

// One-based: 1 January at 10:00 gives (86400 + 36000) / 86400 = 1, and 31 December of a common
// year gives 365.
int64_t DayOfYear(const tm& t) { return SecondsOfYearOf(t, 1) / 86400; }

void F_DateGetYear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateField(result, argc, args, YearOf, -1);
}
void F_DateGetMonth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateField(
        result, argc, args, [](const tm& t) { return (int64_t)t.tm_mon + 1; }, -1);
}
// Counts full groups of seven from the one-based day of the year: days 1 to 6 give week 0, day 7
// gives week 1 and day 365 gives week 52.
void F_DateGetWeek(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateField(
        result, argc, args, [](const tm& t) { return DayOfYear(t) / 7; }, -1);
}
void F_DateGetDay(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateField(
        result, argc, args, [](const tm& t) { return (int64_t)t.tm_mday; }, -1);
}
void F_DateGetHour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateField(
        result, argc, args, [](const tm& t) { return (int64_t)t.tm_hour; }, -1);
}
void F_DateGetMinute(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateField(
        result, argc, args, [](const tm& t) { return (int64_t)t.tm_min; }, -1);
}
void F_DateGetSecond(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateField(
        result, argc, args, [](const tm& t) { return (int64_t)t.tm_sec; }, -1);
}
// tm_wday starts at 0 for Sunday.
void F_DateGetWeekday(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateField(
        result, argc, args, [](const tm& t) { return (int64_t)t.tm_wday; }, -1);
}
void F_DateGetDayOfYear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateField(result, argc, args, DayOfYear, 0);
}
// Counts whole hours since the year began, starting at 0: 2 January at 03:00 gives 24 + 3 = 27.
// The minute and second versions count the same way.
void F_DateGetHourOfYear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateField(result, argc, args, [](const tm& t) { return SecondsOfYearOf(t, 0) / 3600; }, 0);
}
void F_DateGetMinuteOfYear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateField(result, argc, args, [](const tm& t) { return SecondsOfYearOf(t, 0) / 60; }, 0);
}
void F_DateGetSecondOfYear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateField(result, argc, args, [](const tm& t) { return SecondsOfYearOf(t, 0); }, 0);
}
void F_DateDaysInMonth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateField(result, argc, args, [](const tm& t) { return (int64_t)DaysInMonth(YearOf(t), t.tm_mon); }, 0);
}
// The cast makes both branches 64-bit, so the lambda has the return type that FieldOf requires.
void F_DateDaysInYear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateField(result, argc, args, [](const tm& t) { return IsLeapYear(YearOf(t)) ? (int64_t)366 : 365; }, 365);
}
void F_DateLeapYear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateField(result, argc, args, [](const tm& t) { return (int64_t)IsLeapYear(YearOf(t)); }, 0);
}

void F_DateIsToday(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    tm date{};
    if (!BreakDown(ArgReal(argc, args, 0), &date)) return SetReal(result, 0.0);
    // Both moments are broken down under the same zone setting, so "today" follows that setting. A
    // date that cannot be broken down is never today.
    const tm now = Date_CurrentTime();
    const bool today = date.tm_year == now.tm_year && date.tm_mon == now.tm_mon && date.tm_yday == now.tm_yday;
    SetReal(result, today ? 1.0 : 0.0);
}

// ---- Spans and comparisons ----

void Span(RValue& result, int argc, RValue* args, double unitsPerDay) {
    SetReal(result, std::fabs((ArgReal(argc, args, 0) - ArgReal(argc, args, 1)) * unitsPerDay));
}

void F_DateYearSpan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The factor equals 1 / 365.25, so 365 days come out as about 0.9993 years, not 1.
    Span(result, argc, args, 0.0027378507871321013);
}
void F_DateMonthSpan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Equals 12 / 365.25, an average month: 30 days give about 0.986.
    Span(result, argc, args, 0.03285420944558522);
}
void F_DateWeekSpan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Span(result, argc, args, 0.14285714285714285);
}
void F_DateDaySpan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const double a = ArgReal(argc, args, 0);
    const double b = ArgReal(argc, args, 1);
    // Larger minus smaller is never negative, and part days stay in the result: 10.75 and 9.5 give
    // 1.25.
    SetReal(result, std::max(a, b) - std::min(a, b));
}
void F_DateHourSpan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Span(result, argc, args, 24.0);
}
void F_DateMinuteSpan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Span(result, argc, args, 1440.0);
}
void F_DateSecondSpan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Span(result, argc, args, SECONDS_PER_DAY);
}

void F_DateCompareDatetime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Gives 1 when the first date is later, -1 when it is earlier and 0 only when both doubles are
    // exactly equal.
    SetReal(result, Sign(ArgReal(argc, args, 0), ArgReal(argc, args, 1)));
}
void F_DateCompareDate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // ArgInt32 reduces both dates to whole day numbers before they are compared.
    SetReal(result, Sign(ArgInt32(argc, args, 0), ArgInt32(argc, args, 1)));
}
void F_DateCompareTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Whole days are dropped, so 10.25 and 99.25 compare as equal.
    SetReal(result, Sign(Fraction(ArgReal(argc, args, 0)), Fraction(ArgReal(argc, args, 1))));
}

void F_DateDateOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, ArgInt32(argc, args, 0));
}
void F_DateTimeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, Fraction(ArgReal(argc, args, 0)));
}

// ---- Text in the user's locale ----

void DateText(RValue& result, int argc, RValue* args, const char* format) {
    tm t{};
    // The buffer starts with the text for a failed breakdown, which is returned unless formatting
    // replaces it.
    char text[1024] = "invalid time";
    if (BreakDown(ArgReal(argc, args, 0), &t)) Host_LocaleFormatTime(text, sizeof text, format, &t);
    ZZCreateString(result, text);
}

void F_DateDatetimeString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The three formats are strftime's locale-dependent ones: %c for date and time, %x for the
    // date, %X for the time.
    DateText(result, argc, args, "%c");
}
void F_DateDateString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateText(result, argc, args, "%x");
}
void F_DateTimeString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DateText(result, argc, args, "%X");
}

// ---- Time zone ----

void F_DateSetTimezone(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Zero selects local time; other numbers select UTC and read back as 1.
    g_DateUseUTC = ArgInt32(argc, args, 0) != 0;
    SetReal(result, 0.0);
}
void F_DateGetTimezone(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, g_DateUseUTC ? 1.0 : 0.0);
}

}  // namespace

// Inverse of Date_SecondsToValue: the epoch's day number is taken off first, so the result counts
// from the start of 1970.
int64_t Date_ValueToSeconds(double value) { return TruncToInt64((value - DATE_UNIX_EPOCH_DAYS) * SECONDS_PER_DAY); }

double Date_SecondsToValue(int64_t seconds) {
    // The half second guards the way back: most seconds have no exact fraction of a day, and a
    // value slightly too low would be cut to the second before. Second 10 is stored as 10.5 /
    // 86400 past the epoch and is cut back to 10.
    return ((double)seconds + 0.5) / SECONDS_PER_DAY + DATE_UNIX_EPOCH_DAYS;
}

tm Date_CurrentTime() {
    tm t{};
    // A failed breakdown gives cleared fields, not partly filled ones.
    if (!Host_BreakDownTime(Host_WallClockSeconds(), g_DateUseUTC, &t)) t = tm{};
    return t;
}

// 2024 and 2000 are leap years; 1900 is not, being divisible by 100 but not by 400.
bool IsLeapYear(int64_t year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

bool DateIsValid(int64_t day, int64_t month, int64_t year) {
    // The month is checked before DaysInMonth uses it as an array index, and this also keeps the
    // cast to int below exact. Years before 1970 are refused: 29 February passes for 2024, but not
    // for 2023 or 1968.
    if (year < 1970 || month < 1 || month > 12) return false;
    return day >= 1 && day <= DaysInMonth(year, (int)month - 1);
}

// Adds the lengths of the months before the given one to the days already past. 1 March 2024 at
// midnight gives 31 + 29 = 60 days, or 5184000 seconds. A negative year gives 0.
int64_t SecondsOfYear(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second) {
    if (year < 0) return 0;
    int64_t days = day - 1;
    // The clamp keeps m at 11 or below, within the month array; months below 1 add no days.
    for (int m = 0; m < std::clamp<int64_t>(month - 1, 0, 12); ++m) days += DaysInMonth(year, m);
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

std::span<const BuiltinRow> DateBuiltinRows() {
    // Static, because the returned span only points at the rows and must stay valid after the
    // call. The number after each handler matches the arguments it reads, so the two have to
    // change together.
    static const BuiltinRow rows[] = {
        {"date_current_datetime", F_DateCurrentDatetime, 0, 0},
        // Both give the whole present moment, date and time of day.
        {"date_current_date", F_DateCurrentDatetime, 0, 0},
        {"date_current_time", F_DateCurrentDatetime, 0, 0},
        {"date_create_datetime", F_DateCreateDatetime, 6, 0},
        {"date_create_date", F_DateCreateDate, 3, 0},
        {"date_create_time", F_DateCreateTime, 3, 0},
        {"date_valid_datetime", F_DateValidDatetime, 6, 0},
        {"date_valid_date", F_DateValidDate, 3, 0},
        {"date_valid_time", F_DateValidTime, 3, 0},
        {"date_inc_year", F_DateIncYear, 2, 0},
        {"date_inc_month", F_DateIncMonth, 2, 0},
        {"date_inc_week", F_DateIncWeek, 2, 0},
        {"date_inc_day", F_DateIncDay, 2, 0},
        {"date_inc_hour", F_DateIncHour, 2, 0},
        {"date_inc_minute", F_DateIncMinute, 2, 0},
        {"date_inc_second", F_DateIncSecond, 2, 0},
        {"date_get_year", F_DateGetYear, 1, 0},
        {"date_get_month", F_DateGetMonth, 1, 0},
        {"date_get_week", F_DateGetWeek, 1, 0},
        {"date_get_day", F_DateGetDay, 1, 0},
        {"date_get_hour", F_DateGetHour, 1, 0},
        {"date_get_minute", F_DateGetMinute, 1, 0},
        {"date_get_second", F_DateGetSecond, 1, 0},
        {"date_get_weekday", F_DateGetWeekday, 1, 0},
        {"date_get_day_of_year", F_DateGetDayOfYear, 1, 0},
        {"date_get_hour_of_year", F_DateGetHourOfYear, 1, 0},
        {"date_get_minute_of_year", F_DateGetMinuteOfYear, 1, 0},
        {"date_get_second_of_year", F_DateGetSecondOfYear, 1, 0},
        {"date_year_span", F_DateYearSpan, 2, 0},
        {"date_month_span", F_DateMonthSpan, 2, 0},
        {"date_week_span", F_DateWeekSpan, 2, 0},
        {"date_day_span", F_DateDaySpan, 2, 0},
        {"date_hour_span", F_DateHourSpan, 2, 0},
        {"date_minute_span", F_DateMinuteSpan, 2, 0},
        {"date_second_span", F_DateSecondSpan, 2, 0},
        {"date_compare_datetime", F_DateCompareDatetime, 2, 0},
        {"date_compare_date", F_DateCompareDate, 2, 0},
        {"date_compare_time", F_DateCompareTime, 2, 0},
        {"date_date_of", F_DateDateOf, 1, 0},
        {"date_time_of", F_DateTimeOf, 1, 0},
        {"date_datetime_string", F_DateDatetimeString, 1, 0},
        {"date_date_string", F_DateDateString, 1, 0},
        {"date_time_string", F_DateTimeString, 1, 0},
        {"date_days_in_month", F_DateDaysInMonth, 1, 0},
        {"date_days_in_year", F_DateDaysInYear, 1, 0},
        {"date_leap_year", F_DateLeapYear, 1, 0},
        {"date_is_today", F_DateIsToday, 1, 0},
        {"date_set_timezone", F_DateSetTimezone, 1, 0},
        {"date_get_timezone", F_DateGetTimezone, 0, 0},
    };
    return rows;
}
