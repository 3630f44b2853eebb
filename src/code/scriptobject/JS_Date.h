// The Date object: a time value in milliseconds since 1970-01-01T00:00:00
// universal time (no routine reads the local time zone), Date.now, Date.UTC,
// Date.parse and toISOString; every other Date method is a placeholder.
#pragma once

#include "base/Builtin.h"

class ZZObjectBase;

// The calendar arithmetic of the language (floor wherever it truncates).
double JS_DaysInYear(double y);
double JS_DayFromYear(double y);
double JS_TimeFromYear(double y);
double JS_YearFromTime(double t);
double JS_MonthFromTime(double t);
double JS_DateFromTime(double t);
double JS_MakeTime(double hour, double min, double sec, double ms);
double JS_MakeDay(double year, double month, double date);
double JS_MakeDate(double day, double time);
double JS_TimeClip(double t);
// The time value a Date.parse text gives (never fails).
double JS_ParseDateText(const char* text);

// A new Date object holding the time value, in result.
void JS_CreateDateObject(RValue& result, double time);

// Builds Date.prototype and the constructor, defined as "Date" on the
// global object.
void JS_InitDateObject(ZZObjectBase* global);

void JS_Date_Now(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_UTC(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_Parse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_ToISOString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
