#include "code/scriptobject/JS_Date.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "base/RValue_Getters.h"
#include "code/ObjectBase.h"
#include "code/VM_Exec.h"
#include "host/Clock.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_Realm.h"
#include "code/scriptobject/JS_StandardObject.h"

namespace {

constexpr double MS_PER_DAY = 86400000.0;
constexpr double MS_PER_HOUR = 3600000.0;
constexpr double MS_PER_MINUTE = 60000.0;
constexpr double MS_PER_SECOND = 1000.0;
constexpr double LARGEST_TIME = 8.64e15;
constexpr int DAYS_BEFORE_MONTH[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool Finite(double x) { return std::isfinite(x); }

// The non-negative remainder of a by b.
double Modulo(double a, double b) {
    const double r = std::fmod(a, b);
    return r < 0 ? r + b : r;
}

double LeapDays(double t) { return JS_DaysInYear(JS_YearFromTime(t)) == 366.0 ? 1.0 : 0.0; }

double DayWithinYear(double t) { return std::floor(t / MS_PER_DAY) - JS_DayFromYear(JS_YearFromTime(t)); }

double Now() { return (double)Host_WallClockSeconds() * MS_PER_SECOND; }

// The Date.UTC and constructor arguments from index 0: year, month, date,
// hours, minutes, seconds, milliseconds; years 0 to 99 mean 1900 to 1999.
double TimeFromFields(int argc, RValue* args) {
    const double defaults[7] = {0, 0, 1, 0, 0, 0, 0};
    double f[7];
    for (int i = 0; i < 7; ++i) f[i] = i < argc ? ZZGetReal(args, i) : defaults[i];
    if (!std::isnan(f[0]) && f[0] >= 0 && f[0] <= 99) f[0] += 1900;
    return JS_TimeClip(JS_MakeDate(JS_MakeDay(f[0], f[1], f[2]), JS_MakeTime(f[3], f[4], f[5], f[6])));
}

// Reads `count` decimal digits at *p into value; false (nothing moved or
// stored) when any of them is missing.
bool ReadDigits(const char*& p, int count, double& value) {
    double v = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        v = v * 10 + (p[i] - '0');
    }
    p += count;
    value = v;
    return true;
}

// A separator followed by a field of `count` digits.
bool ReadField(const char*& p, char separator, int count, double& value) {
    if (*p != separator) return false;
    const char* q = p + 1;
    if (!ReadDigits(q, count, value)) return false;
    p = q;
    return true;
}

}  // namespace

double JS_DaysInYear(double y) {
    if (std::fmod(y, 4) != 0) return 365;
    if (std::fmod(y, 100) != 0) return 366;
    return std::fmod(y, 400) == 0 ? 366 : 365;
}

double JS_DayFromYear(double y) {
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}

double JS_TimeFromYear(double y) { return MS_PER_DAY * JS_DayFromYear(y); }

double JS_YearFromTime(double t) {
    if (!Finite(t)) return t;
    // An estimate within a year or two, then walked onto the answer. Far
    // out, where a year is below a double's resolution (y + 1 == y), the
    // walk cannot move: a few steps each way bound it, and the estimate
    // stands.
    constexpr int kMostSteps = 4;
    double y = std::floor(t / (MS_PER_DAY * 365.2425)) + 1970;
    for (int step = 0; step < kMostSteps && JS_TimeFromYear(y) > t; ++step) y -= 1;
    for (int step = 0; step < kMostSteps && JS_TimeFromYear(y + 1) <= t; ++step) y += 1;
    return y;
}

double JS_MonthFromTime(double t) {
    const double d = DayWithinYear(t);
    const double leap = LeapDays(t);
    if (d < 0 || d >= 365 + leap) return -1;
    if (d < 31) return 0;
    for (int month = 2; month < 12; ++month)
        if (d < DAYS_BEFORE_MONTH[month] + leap) return month - 1;
    return 11;
}

double JS_DateFromTime(double t) {
    const double d = DayWithinYear(t);
    const double month = JS_MonthFromTime(t);
    if (month == 0) return d + 1;
    if (month == 1) return d - 30;
    if (month < 0) return d + 1;
    return d - DAYS_BEFORE_MONTH[(int)month] + 1 - LeapDays(t);
}

double JS_MakeTime(double hour, double min, double sec, double ms) {
    if (!Finite(hour) || !Finite(min) || !Finite(sec) || !Finite(ms)) return JS_NaN();
    return std::floor(hour) * MS_PER_HOUR + std::floor(min) * MS_PER_MINUTE + std::floor(sec) * MS_PER_SECOND +
           std::floor(ms);
}

double JS_MakeDay(double year, double month, double date) {
    if (!Finite(year) || !Finite(month) || !Finite(date)) return JS_NaN();
    const double m = std::floor(month);
    const double ym = std::floor(year) + std::floor(m / 12);
    const int mn = (int)Modulo(m, 12);
    const double leap = mn >= 2 && JS_DaysInYear(ym) == 366 ? 1 : 0;
    return std::floor(JS_TimeFromYear(ym) / MS_PER_DAY) + DAYS_BEFORE_MONTH[mn] + leap + std::floor(date) - 1;
}

double JS_MakeDate(double day, double time) {
    if (!Finite(day) || !Finite(time)) return JS_NaN();
    return day * MS_PER_DAY + time;
}

double JS_TimeClip(double t) {
    if (!Finite(t) || std::fabs(t) > LARGEST_TIME) return JS_NaN();
    return std::floor(t);
}

double JS_ParseDateText(const char* text) {
    double year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, ms = 0;
    double sign = 1, offsetHours = 0, offsetMinutes = 0;
    const char* p = text ? text : "";
    // Each field needs the one before it; the first missing one ends the text.
    [&] {
        if (!ReadDigits(p, 4, year)) return;
        if (!ReadField(p, '-', 2, month) || !ReadField(p, '-', 2, day)) return;
        if (!ReadField(p, 'T', 2, hour) || !ReadField(p, ':', 2, minute) || !ReadField(p, ':', 2, second)) return;
        ReadField(p, '.', 3, ms);
        if (*p != '+' && *p != '-') return;
        sign = *p == '-' ? -1 : 1;
        if (!ReadField(p, *p, 2, offsetHours)) return;
        ReadField(p, ':', 2, offsetMinutes);
    }();
    return JS_MakeDate(JS_MakeDay(year, month - 1, day), JS_MakeTime(hour, minute, second, ms)) -
           sign * JS_MakeTime(offsetHours, offsetMinutes, 0, 0);
}

void JS_CreateDateObject(RValue& result, double time) {
    ZZObjectBase* date = JS_NewStandardObject(JS_CLASS_DATE);
    date->prototype = g_JSRealm.datePrototype;
    date->AddPropertyReal(JS_PROP_PRIMITIVE_VALUE, time, 0);
    FreeRValue(result);
    result = RValue::Object(date);
}

void JS_Date_Now(RValue& result, CInstance*, CInstance*, int, RValue*) { JS_SetNumber(result, Now()); }

void JS_Date_UTC(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    JS_SetNumber(result, TimeFromFields(argc, args));
}

void JS_Date_Parse(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    JS_SetNumber(result, JS_ParseDateText(argc >= 1 ? ZZGetString(args, 0) : nullptr));
}

void JS_Date_Construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double t = 0;
    if (argc == 0) t = Now();
    else if (argc == 1 && args[0].Kind() == VALUE_STRING) t = JS_ParseDateText(ZZGetString(args, 0));
    else if (argc == 1) t = ZZGetReal(args, 0);
    else t = TimeFromFields(argc, args);
    JS_CreateDateObject(result, t);
}

void JS_Date_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RValue date;
    JS_Date_Construct(date, self, other, argc, args);
    RValue text;
    F_JS_ToString(text, date);
    FreeRValue(result);
    result = text;
}

namespace {
// A calendar field as the 32-bit integer the text shows; a year too large
// for one saturates instead of overflowing.
int Field(double value) {
    if (!(value > (double)INT32_MIN)) return INT32_MIN;
    if (!(value < (double)INT32_MAX)) return INT32_MAX;
    return (int)value;
}
}  // namespace

namespace {

struct CalendarDay {
    double year, month, date;  // month 0 to 11, date 1 to 31
};

// The calendar day of a time value past the clipped range, where a year
// falls below a double's resolution: the day's place in its 400-year cycle
// (146,097 days) is exact, so month and date are those of a real day and
// only the year, beyond any 32-bit field, is approximate.
CalendarDay FarCalendarDay(double t) {
    const double day = std::floor(t / MS_PER_DAY);
    // Days from 0000-03-01, where each cycle and each year start.
    const double shifted = day + 719468;
    const double era = std::floor(shifted / 146097);
    const int64_t dayOfEra = (int64_t)Modulo(shifted, 146097);
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 is March
    const int64_t date = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 2 : shiftedMonth - 10;
    return {era * 400 + (double)yearOfEra + (month <= 1 ? 1 : 0), (double)month, (double)date};
}

}  // namespace

void JS_Date_ToISOString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    const RValue* stored = JS_OwnPrimitiveValue(self);
    if (!stored) return JS_ThrowRangeError("NoMessage");
    const double t = stored->Kind() == VALUE_REAL ? stored->val : JS_NaN();
    // No calendar date stands for NaN or infinity. A finite time past the
    // clipped range (new Date keeps it) is formatted all the same, its year
    // with more digits.
    if (!std::isfinite(t)) return JS_ThrowRangeError("Invalid time value");
    const CalendarDay day = std::fabs(t) <= LARGEST_TIME
                                ? CalendarDay{JS_YearFromTime(t), JS_MonthFromTime(t), JS_DateFromTime(t)}
                                : FarCalendarDay(t);
    // The time of day from the day's own milliseconds: exact however far t is.
    const double inDay = Modulo(t, MS_PER_DAY);
    char text[1024];
    snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", Field(day.year), Field(day.month + 1),
             Field(day.date), Field(std::floor(inDay / MS_PER_HOUR)), Field(Modulo(std::floor(inDay / MS_PER_MINUTE), 60)),
             Field(Modulo(std::floor(inDay / MS_PER_SECOND), 60)), Field(Modulo(inDay, 1000)));
    JS_SetString(result, text);
}

void JS_InitDateObject(ZZObjectBase* global) {
    ZZObjectBase* prototype = JS_NewStandardObject(JS_CLASS_DATE);
    g_JSRealm.datePrototype = prototype;
    static const char* const methods[] = {
        "toString", "toDateString", "toTimeString", "toLocaleString", "toLocaleDateString", "toLocaleTimeString",
        "valueOf", "getTime", "getFullYear", "getUTCFullYear", "getMonth", "getUTCMonth", "getDate", "getUTCDate",
        "getDay", "getUTCDay", "getHours", "getUTCHours", "getMinutes", "getUTCMinutes", "getSeconds",
        "getUTCSeconds", "getMilliseconds", "getUTCMilliseconds", "getTimezoneOffset", "setTime",
        "setMilliseconds", "setUTCMilliseconds", "setSeconds", "setUTCSeconds", "setMinutes", "setUTCMinutes",
        "setHours", "setUTCHours", "setDate", "setUTCDate", "setMonth", "setUTCMonth", "setFullYear",
        "setUTCFullYear", "toUTCString", "toISOString", "toJSON"};
    for (const char* name : methods) {
        const bool iso = std::string_view(name) == "toISOString";
        JS_DefineMethod(prototype, name, iso ? JS_Date_ToISOString : JS_Unimplemented, 0, JS_ATTR_HIDDEN);
    }
    ZZObjectBase* constructor = JS_NewConstructor(JS_Date_Call, JS_Date_Construct, 7, prototype);
    JS_DefineMethod(constructor, "now", JS_Date_Now, 0, 0);
    JS_DefineMethod(constructor, "UTC", JS_Date_UTC, 7, 0);
    JS_DefineMethod(constructor, "parse", JS_Date_Parse, 0, 0);
    global->AddPropertyObject("Date", constructor, 0);
}
