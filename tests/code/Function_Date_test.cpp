/*
 * Checks the date built-ins, which are called by name through the function table. A date is a real
 * number of days in which 25569 is 1 January 1970 and the fraction is the time of day. The global
 * g_DateUseUTC decides whether the parts are read and composed in UTC or local time, so the
 * fixture sets it for each test. Fixed examples cover the edge cases, and a Python script supplies
 * expected values for a large random set.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "code/BuiltinTables.h"
#include "code/Function_Date.h"
#include "world/object/Function_Misc.h"
#include "support/BuiltinCall.h"
#include "support/ErrorTrap.h"

namespace {

// Every test starts in UTC, the setting the reference computations use.
class DateLibrary : public BuiltinTable {
protected:
    DateLibrary() : BuiltinTable([] { RegisterBuiltins(DateBuiltinRows()); }) {}
    void SetUp() override {
        BuiltinTable::SetUp();
        // Tests below change this global, directly or through date_set_timezone, and rely on the
        // next SetUp to put it back.
        g_DateUseUTC = true;
    }
    void TearDown() override {
        g_DateUseUTC = false;
        BuiltinTable::TearDown();
    }
    // Goes through the built-in itself, so the result carries the half second that composed dates
    // have.
    static double Create(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return Number("date_create_datetime", {R(y), R(mo), R(d), R(h), R(mi), R(s)});
    }
};

// Half a second as a fraction of a day of 86400 seconds. Composed dates sit in the middle of their
// second, so a small rounding error in the double cannot push them into the second before.
constexpr double HALF_SECOND = 0.5 / 86400;

TEST_F(DateLibrary, RegistersTheDateRowsInOrder) {
    // Each item is a name and its argument count, in registration order. Adding, moving or
    // changing a date row needs the same change here.
    const char* const expected =
        "date_current_datetime 0,date_current_date 0,date_current_time 0,date_create_datetime 6,"
        "date_create_date 3,date_create_time 3,date_valid_datetime 6,date_valid_date 3,date_valid_time 3,"
        "date_inc_year 2,date_inc_month 2,date_inc_week 2,date_inc_day 2,date_inc_hour 2,date_inc_minute 2,"
        "date_inc_second 2,date_get_year 1,date_get_month 1,date_get_week 1,date_get_day 1,date_get_hour 1,"
        "date_get_minute 1,date_get_second 1,date_get_weekday 1,date_get_day_of_year 1,"
        "date_get_hour_of_year 1,date_get_minute_of_year 1,date_get_second_of_year 1,date_year_span 2,"
        "date_month_span 2,date_week_span 2,date_day_span 2,date_hour_span 2,date_minute_span 2,"
        "date_second_span 2,date_compare_datetime 2,date_compare_date 2,date_compare_time 2,date_date_of 1,"
        "date_time_of 1,date_datetime_string 1,date_date_string 1,date_time_string 1,date_days_in_month 1,"
        "date_days_in_year 1,date_leap_year 1,date_is_today 1,date_set_timezone 1,date_get_timezone 0";
    // The group holds other rows too; the date rows stand together in order.
    std::string actual;
    for (int i = 0; i < g_Functions.count; ++i) {
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a prefix test.
        if (std::string(g_Functions.entries[i].name).rfind("date_", 0) != 0) continue;
        if (!actual.empty()) actual += ",";
        actual += std::string(g_Functions.entries[i].name) + " " + std::to_string(g_Functions.entries[i].argc);
        EXPECT_EQ(g_Functions.entries[i].flag, 0) << g_Functions.entries[i].name;
    }
    EXPECT_EQ(actual, expected);
}

TEST_F(DateLibrary, Validity) {
    // Years before 1970 are refused, even for days that exist in the calendar such as 31 December
    // 1969. 29 February passes in 2016 and in 2000, which is a leap year because 400 divides it,
    // and fails in 2015.
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    } cases[] = {
        {"date_valid_date", {1969, 12, 31}, 0}, {"date_valid_date", {2016, 2, 29}, 1},
        {"date_valid_date", {2015, 2, 29}, 0},  {"date_valid_date", {2000, 2, 29}, 1},
        {"date_valid_date", {1900, 2, 29}, 0},  {"date_valid_date", {2001, 13, 1}, 0},
        {"date_valid_date", {2001, 4, 31}, 0},  {"date_valid_date", {2001, 4, 0}, 0},
        {"date_valid_time", {24, 0, 0}, 0},     {"date_valid_time", {23, 59, 59}, 1},
        {"date_valid_time", {-1, 0, 0}, 0},     {"date_valid_time", {0, 60, 0}, 0},
        {"date_valid_datetime", {2016, 2, 29, 23, 59, 59}, 1},
        {"date_valid_datetime", {2016, 2, 29, 23, 59, -1}, 0},
        {"date_valid_datetime", {2015, 2, 29, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CallReals(c.name, c.args).val, c.expected) << c.name << " " << ::testing::PrintToString(c.args);
    }
}

TEST_F(DateLibrary, PartExamples) {
    const double jan2 = Create(1970, 1, 2);
    // One day after 25569, plus the half second; the comparison is exact.
    EXPECT_EQ(jan2, 25570 + HALF_SECOND);
    EXPECT_EQ(Number("date_get_day", {R(jan2)}), 2.0);

    // The month moves and the day number stays, so this becomes 31 February and runs over into
    // March. With 28 days in February 2015 that is 3 March; with 29 in 2016 it is 2 March.
    EXPECT_EQ(Number("date_get_day", {R(Number("date_inc_month", {R(Create(2015, 1, 31)), R(1)}))}), 3.0);
    EXPECT_EQ(Number("date_get_month", {R(Number("date_inc_month", {R(Create(2015, 1, 31)), R(1)}))}), 3.0);
    EXPECT_EQ(Number("date_get_day", {R(Number("date_inc_month", {R(Create(2016, 1, 31)), R(1)}))}), 2.0);
    const double feb = Number("date_inc_day", {R(Create(2016, 3, 1)), R(-1)});
    EXPECT_EQ(Number("date_get_day", {R(feb)}), 29.0);
    EXPECT_EQ(Number("date_get_month", {R(feb)}), 2.0);

    const double d = Create(2020, 6, 15, 12);
    // Spans keep their fraction and are not cut to whole units. A year counts as 365.25 days.
    EXPECT_EQ(Number("date_day_span", {R(d), R(d + 1.5)}), 1.5);
    EXPECT_EQ(Number("date_year_span", {R(d), R(d + 365.25)}), 1.0);
    // Comparing dates drops the fraction, so two moments of day 25569 are equal. Comparing times
    // uses nothing but the fraction, and 0.9 against 0.1 gives 1.
    EXPECT_EQ(Number("date_compare_date", {R(25569.9), R(25569.1)}), 0.0);
    EXPECT_EQ(Number("date_compare_time", {R(25569.9), R(25569.1)}), 1.0);
    EXPECT_EQ(Number("date_compare_datetime", {R(1), R(2)}), -1.0);
    EXPECT_EQ(Number("date_date_of", {R(25569.75)}), 25569.0);
    EXPECT_EQ(Number("date_time_of", {R(25569.75)}), 0.75);

    EXPECT_EQ(Number("date_get_day_of_year", {R(Create(2016, 1, 1))}), 1.0);
    EXPECT_EQ(Number("date_get_day_of_year", {R(Create(2016, 12, 31))}), 366.0);
    // Hours of the year count from 0, so 05:30 on 1 January gives 5, while days of the year count
    // from 1.
    EXPECT_EQ(Number("date_get_hour_of_year", {R(Create(2016, 1, 1, 5, 30))}), 5.0);
    EXPECT_EQ(Number("date_get_week", {R(Create(2016, 1, 14))}), 2.0);
    EXPECT_EQ(Number("date_days_in_month", {R(Create(2016, 2, 3))}), 29.0);
    EXPECT_EQ(Number("date_days_in_year", {R(Create(2015, 2, 3))}), 365.0);
    EXPECT_EQ(Number("date_leap_year", {R(Create(2000, 7, 3))}), 1.0);
    EXPECT_EQ(Number("date_get_weekday", {R(Create(1970, 1, 1))}), 4.0);  // a Thursday

    // The setting is a switch and not an offset in hours: 5 is read back as 1.
    EXPECT_EQ(Number("date_set_timezone", {R(5)}), 0.0);
    EXPECT_EQ(Number("date_get_timezone"), 1.0);
    Call("date_set_timezone", {R(0)});
    EXPECT_EQ(Number("date_get_timezone"), 0.0);
}

TEST_F(DateLibrary, DatesThatCannotBeBrokenDownGiveTheFailureValues) {
    // 25000 lies before 1970, and the values of 1e300 are far beyond any count of seconds. The
    // last is 1e13 days, about 8.6e17 seconds, which fits 64 bits, but its year of some 27 billion
    // does not fit an int.
    for (double bad : {25000.0, 1e300, -1e300, 25569.0 + 1e13}) {  // the last past any int year
        EXPECT_EQ(Number("date_get_year", {R(bad)}), -1.0) << bad;
        EXPECT_EQ(Number("date_get_week", {R(bad)}), -1.0) << bad;
        EXPECT_EQ(Number("date_inc_day", {R(bad), R(1)}), -1.0) << bad;
        // The failure value depends on the function. The year, the week and the moves give -1,
        // these give 0, and the length of the year falls back to 365.
        EXPECT_EQ(Number("date_get_day_of_year", {R(bad)}), 0.0) << bad;
        EXPECT_EQ(Number("date_days_in_month", {R(bad)}), 0.0) << bad;
        EXPECT_EQ(Number("date_days_in_year", {R(bad)}), 365.0) << bad;
        EXPECT_EQ(Number("date_leap_year", {R(bad)}), 0.0) << bad;
        EXPECT_EQ(Number("date_is_today", {R(bad)}), 0.0) << bad;
        EXPECT_EQ(Text("date_datetime_string", {R(bad)}), "invalid time") << bad;
    }
}

TEST_F(DateLibrary, CompositionBefore1970IsReported) {
    ErrorTrap trap;
    Create(1969, 12, 31);
    EXPECT_TRUE(trap.Says("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect")) << trap.Text();
    // Clears the first message, so that the check below can be met by the second call alone.
    trap.Reset();
    Number("date_create_date", {R(-5), R(1), R(1)});
    EXPECT_TRUE(trap.Raised());
}

TEST_F(DateLibrary, CreateTimeGivesTheFractionOfADay) {
    ErrorTrap trap;
    // 18 of 24 hours is exactly 0.75. The result has no day part and no added half second, and it
    // must not raise the error about dates before 1970.
    EXPECT_EQ(Number("date_create_time", {R(18), R(0), R(0)}), 0.75);
    EXPECT_FALSE(trap.Raised());
}

// date_current_date and date_current_time give the whole present moment,
// as date_current_datetime does: the date and the time of day together.
TEST_F(DateLibrary, CurrentDateAndTimeGiveTheWholeMoment) {
    for (bool utc : {true, false}) {
        g_DateUseUTC = utc;
        for (const char* name : {"date_current_date", "date_current_time"}) {
            // Reading the clock before and after brackets the value, so no tolerance has to be
            // chosen.
            const double before = Number("date_current_datetime");
            const double value = Number(name);
            const double after = Number("date_current_datetime");
            EXPECT_GE(value, before) << name;
            EXPECT_LE(value, after) << name;
            EXPECT_EQ(Number("date_is_today", {R(value)}), 1.0) << name;
        }
    }
}

TEST_F(DateLibrary, LocalTimeFollowsTheTimeZoneAndMovesStayInUTC) {
    const char* saved = getenv("TZ");
    // The text is copied because setenv may invalidate what getenv returned. After this the
    // pointer serves just to tell whether the variable was set.
    const std::string savedTz = saved ? saved : "";
    // POSIX reverses the sign: -3 here means three hours ahead of UTC. The C library takes up the
    // change at tzset.
    setenv("TZ", "<+03>-3", 1);
    tzset();
    g_DateUseUTC = false;
    const double local = Create(2020, 1, 1, 12);  // 09:00 UTC
    EXPECT_EQ(Number("date_get_hour", {R(local)}), 12.0);
    // The stored number is a moment in UTC. Switching the flag changes how it is read, 12 or 9
    // o'clock, and not the number.
    g_DateUseUTC = true;
    EXPECT_EQ(Number("date_get_hour", {R(local)}), 9.0);
    g_DateUseUTC = false;
    // Even in local mode an hour is 1/24 of a day. The tolerance of 1e-9 days is under a tenth of
    // a millisecond.
    EXPECT_NEAR(Number("date_inc_hour", {R(local), R(1)}) - local, 1.0 / 24, 1e-9);
    // A variable that was unset is removed and not set to empty text, since the C library can
    // treat those two differently. Later tests would otherwise run in the changed zone.
    if (saved) setenv("TZ", savedTz.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// The tests run in the C locale; other locales order and name the parts
// differently but keep the minutes and seconds.
TEST_F(DateLibrary, TextInTheUserLocale) {
    const double d = Create(2021, 3, 4, 5, 6, 7);
    // The hour is left out of the search because a 12-hour locale may write it in another way.
    EXPECT_NE(Text("date_time_string", {R(d)}).find("06:07"), std::string::npos);
    // Matches a year written as 21 and as 2021.
    EXPECT_NE(Text("date_date_string", {R(d)}).find("21"), std::string::npos);
    EXPECT_NE(Text("date_datetime_string", {R(d)}).find("06:07"), std::string::npos);
    const char* lang = getenv("LC_ALL");
    // An empty LC_ALL counts as not set and LANG is asked next. The exact texts are compared when
    // the setting found is C; otherwise the looser checks above have to do.
    if (!lang || !*lang) lang = getenv("LANG");
    if (lang && std::string(lang) == "C") {
        EXPECT_EQ(Text("date_time_string", {R(d)}), "05:06:07");
        EXPECT_EQ(Text("date_date_string", {R(d)}), "03/04/21");
        EXPECT_EQ(Text("date_datetime_string", {R(d)}), "Thu Mar  4 05:06:07 2021");
    }
}

// The reference computed by Python's datetime for 1,000 random dates.
TEST_F(DateLibrary, AgreesWithAnIndependentCalendar) {
    const std::string command =
        "python3 " + std::string(KORVANE_TEST_DATA) + "/code/data/date_reference.py 1000 2>/dev/null";
    // popen starts a shell, so it can succeed even where python3 is missing. That case shows up
    // later, as a failing exit status with no dates read.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) GTEST_SKIP() << "python3 is not available";
    const std::map<std::string, const char*> incs = {
        {"year", "date_inc_year"}, {"month", "date_inc_month"},   {"week", "date_inc_week"},
        {"day", "date_inc_day"},   {"hour", "date_inc_hour"},     {"minute", "date_inc_minute"},
        {"second", "date_inc_second"}};
    // The order must match the columns the script prints after the value on a G line, since the
    // expected numbers are read by position. The spans below depend on the S lines in the same
    // way.
    const char* fields[] = {"date_get_year",        "date_get_month",        "date_get_day",
                            "date_get_hour",        "date_get_minute",       "date_get_second",
                            "date_get_weekday",     "date_get_day_of_year",  "date_get_hour_of_year",
                            "date_get_minute_of_year", "date_get_second_of_year", "date_days_in_month",
                            "date_leap_year"};
    const char* spans[] = {"date_year_span", "date_month_span", "date_week_span", "date_day_span",
                           "date_hour_span", "date_minute_span", "date_second_span"};
    char line[1024];
    int dates = 0;
    // A record has to fit in 1023 characters, or fgets would hand over its rest as a separate
    // line.
    while (fgets(line, sizeof line, pipe)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "G") {
            double value;
            in >> value;
            ++dates;
            for (const char* field : fields) {
                double expected;
                in >> expected;
                // The comparison is exact, so the script has to print its reals with enough digits
                // to read back as the same double.
                ASSERT_EQ(Number(field, {R(value)}), expected) << field << " of " << line;
            }
        } else if (kind == "I") {
            std::string unit;
            double value, n, expected;
            in >> unit >> value >> n >> expected;
            ASSERT_EQ(Number(incs.at(unit), {R(value), R(n)}), expected) << line;
        } else if (kind == "C") {
            int y, mo, d, h, mi, s;
            double expected;
            in >> y >> mo >> d >> h >> mi >> s >> expected;
            ASSERT_EQ(Create(y, mo, d, h, mi, s), expected) << line;
        } else if (kind == "S") {
            double a, b;
            in >> a >> b;
            for (const char* span : spans) {
                double expected;
                in >> expected;
                ASSERT_EQ(Number(span, {R(a), R(b)}), expected) << span << " of " << line;
            }
        }
    }
    const int status = pclose(pipe);
    // No dates together with a failing status means the script never ran, and the test is skipped.
    // A script that stops halfway has produced some dates, so it goes on to fail the count of
    // 1000.
    if (dates == 0 && status != 0) GTEST_SKIP() << "python3 is not available";
    EXPECT_EQ(dates, 1000);
}

}  // namespace
