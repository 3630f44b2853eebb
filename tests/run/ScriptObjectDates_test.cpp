// Date.prototype.toISOString in a variable-list game run by the real
// program: every time value a Date keeps formats in bounded time. Inside
// the years 0 to 9999 the text is Node.js's; beyond them it is the runtime's
// own format (the year with as many digits as it needs, no sign for a
// positive one), and a time value past any calendar year still gives a date
// at once.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../scriptobject/NodeOracle.h"
#include "support/ScriptObjectCode.h"
#include "support/WrittenGame.h"

namespace object_dates {
namespace {

using namespace objcode;

struct DateCase {
    const char* tag;
    const char* js;  // the time value as Node.js reads it
    double time;
    const char* ours = nullptr;  // the runtime's own text where Node's differs; "" for any date
};

const std::vector<DateCase>& Cases() {
    static const std::vector<DateCase> cases = {
        {"epoch", "0", 0},
        {"before_epoch", "-1", -1},
        {"leap_day", "951782400000", 951782400000},
        {"year_2001", "1e12", 1e12},
        {"last_of_9999", "253402300799999", 253402300799999},
        {"first_of_0", "-62167219200000", -62167219200000},
        {"year_3000", "32503680000000", 32503680000000},
        {"negative", "-1e10", -1e10},
        {"largest", "8.64e15", 8.64e15, "275760-09-13T00:00:00.000Z"},
        {"smallest", "-8.64e15", -8.64e15},
        {"past_largest", "8.64e15 + 1", 8.64e15 + 1, "275760-09-13T00:00:00.001Z"},
        {"far", "1e20", 1e20, ""},
        {"very_far", "3e26", 3e26, ""},
        {"farthest", "1.7e308", 1.7e308, ""},
        {"farthest_back", "-1.7e308", -1.7e308, ""},
    };
    return cases;
}

TEST(ScriptObjectDates, EveryTimeValueFormatsInBoundedTime) {
    std::string code, js;
    for (const DateCase& c : Cases()) {
        const std::string iso = Method(New(Global("Date"), {Number(c.time)}), "toISOString");
        code += Try(PrintLine(c.tag, {iso}), PrintLine(c.tag, {Member(Self("e"), "name")}));
        js += std::string("try { console.log('") + c.tag + " ' + new Date(" + c.js +
              ").toISOString()); } catch (e) { console.log('" + c.tag + " ' + e.name); }\n";
    }
    code += Drop(Builtin("game_end", {}));
    // A format that did not end would stop the run here.
    const GameFolder::Result run = GameFolder().Run(OneInstanceGame(code).Write(), "", "timeout 300");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;

    std::map<std::string, std::string> node;
    if (NodeAvailable()) {
        for (const std::string& line : NodeLines(js, "script_object_dates")) {
            const size_t space = line.find(' ');
            if (space != std::string::npos) node[line.substr(0, space)] = line.substr(space + 1);
        }
    }
    const std::regex anyDate(R"(-?\d{4,}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d\d\dZ)");
    for (const DateCase& c : Cases()) {
        const std::string ours = Printed(run.output, c.tag);
        if (c.ours && !*c.ours) {
            EXPECT_TRUE(std::regex_match(ours, anyDate)) << c.tag << ": " << ours;
        } else if (c.ours) {
            EXPECT_EQ(ours, c.ours) << c.tag;
        } else if (NodeAvailable()) {
            EXPECT_EQ(ours, node[c.tag]) << c.tag;
        }
    }
    if (!NodeAvailable()) GTEST_SKIP() << "node is not installed";
}

}  // namespace
}  // namespace object_dates
