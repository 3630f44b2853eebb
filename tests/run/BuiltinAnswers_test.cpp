// Built-ins answering as their definitions say, asked by a written game run
// by the real program: chr past 16 bits, string_count of an empty text,
// json_decode of a quoted text, the present moment of date_current_date and
// date_current_time, and point_direction against a Python model of its
// single-precision steps.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/PythonModel.h"
#include "support/ScriptObjectCode.h"
#include "support/WrittenGame.h"

namespace {

using namespace objcode;

std::string Exact(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "push.d %.17g\nconv.d.v", v);
    return text;
}
std::string Equal(const std::string& a, const std::string& b) { return a + "\n" + b + "\nset.v.v eq\nconv.b.v"; }
std::string Minus(const std::string& a, const std::string& b) { return a + "\n" + b + "\nsub.v.v"; }
// The number with ten decimals: one single-precision step of a direction
// is above 1e-5.
std::string TenDecimals(const std::string& push) {
    return "push.d 10\nconv.d.v\npush.d 0\nconv.d.v\n" + push + "\ncall.i string_format 3";
}

struct Case {
    const char* tag;
    std::string value;
    const char* expected;
};

std::vector<Case> Cases() {
    // A moment's distance from date_current_datetime in seconds, below 2.
    auto sameMoment = [](const char* name) {
        const std::string seconds =
            Minus(Builtin(name, {}), Builtin("date_current_datetime", {})) + "\n" + Number(86400) + "\nmul.v.v";
        return Builtin("abs", {seconds}) + "\n" + Number(2) + "\nset.v.v lt\nconv.b.v";
    };
    return {
        // Bits above bit 15 are dropped: 65 + 65536 is "A".
        {"chrPast16Bits", Equal(Builtin("chr", {Number(65601)}), Text("A")), "1"},
        {"chrPast16BitsLength", Builtin("string_byte_length", {Builtin("chr", {Number(65601)})}), "1"},
        {"chrEuroPast16Bits", Equal(Builtin("chr", {Number(65536 + 8364)}), Builtin("chr", {Number(8364)})), "1"},
        {"chrZeroPast16Bits", Builtin("string_byte_length", {Builtin("chr", {Number(131072)})}), "0"},
        // An empty sub counts once for every byte of the text.
        {"countEmptyAscii", Builtin("string_count", {Text(""), Text("abc")}), "3"},
        {"countEmptyBytes", Builtin("string_count", {Text(""), Text("h\xc3\xa9llo\xe2\x82\xac")}), "9"},
        {"countOverlapping", Builtin("string_count", {Text("aa"), Text("aaaa")}), "3"},
        // A bare JSON string fails both wrappings.
        {"decodeQuoted", Builtin("json_decode", {Text("\"str\"")}), "-1"},
        {"decodeQuotedSpaced", Builtin("json_decode", {Text(" \"str\" ")}), "-1"},
        {"decodeWord", Builtin("ds_map_find_value", {Builtin("json_decode", {Text("word")}), Text("default")}), "word"},
        // Both give the whole present moment.
        {"currentDate", sameMoment("date_current_date"), "1"},
        {"currentTime", sameMoment("date_current_time"), "1"},
        {"currentTimeYear",
         Equal(Builtin("date_get_year", {Builtin("date_current_time", {})}),
               Builtin("date_get_year", {Builtin("date_current_datetime", {})})), "1"},
    };
}

// Deterministic inputs that cover every quadrant and many magnitudes.
std::vector<std::vector<double>> DirectionInputs() {
    std::vector<std::vector<double>> inputs = {{0, 0, 0, 10}, {0, 0, 0, -10}, {0, 0, 10, 0}, {0, 0, -10, 0}, {0, 0, 0, 0}};
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return (double)((state >> 8) % 200001) / 100.0 - 1000.0;
    };
    for (int i = 0; i < 60; ++i) inputs.push_back({next(), next(), next(), next()});
    return inputs;
}

// The Python model: arguments and differences in single precision, the
// angle in degrees (times 180 over single-precision pi) rounded once.
std::vector<std::string> ModelDirections(const std::vector<std::vector<double>>& inputs) {
    std::string program =
        "import math, struct\n"
        "f = lambda x: struct.unpack('f', struct.pack('f', x))[0]\n"
        "def d(x1, y1, x2, y2):\n"
        "    x1, y1, x2, y2 = f(x1), f(y1), f(x2), f(y2)\n"
        "    dx, dy = f(x2 - x1), f(y2 - y1)\n"
        "    if dx == 0: return 270.0 if dy > 0 else (90.0 if dy < 0 else 0.0)\n"
        "    a = f(math.atan2(dy, dx) * 180.0 / f(math.pi))\n"
        "    return f(360.0 - a) if a > 0 else -a\n";
    for (const auto& in : inputs) {
        char line[200];
        std::snprintf(line, sizeof line, "print('%%.10f' %% d(%.17g, %.17g, %.17g, %.17g))\n", in[0], in[1], in[2],
                      in[3]);
        program += line;
    }
    return PythonLines(program, "point_direction_model.py");
}

TEST(BuiltinAnswers, TheBuiltinsAnswerAsDefined) {
    std::string code;
    for (const Case& c : Cases()) code += PrintLine(c.tag, {c.value});
    const auto inputs = DirectionInputs();
    for (size_t i = 0; i < inputs.size(); ++i) {
        const auto& in = inputs[i];
        code += PrintLine("direction" + std::to_string(i),
                          {TenDecimals(Builtin("point_direction", {Exact(in[0]), Exact(in[1]), Exact(in[2]), Exact(in[3])}))});
    }
    code += Drop(Builtin("game_end", {}));
    const GameFolder::Result run = GameFolder().Run(OneInstanceGame(code).Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    for (const Case& c : Cases()) EXPECT_EQ(Printed(run.output, c.tag), c.expected) << c.tag << "\n" << run.output;

    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    const std::vector<std::string> model = ModelDirections(inputs);
    ASSERT_EQ(model.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(Printed(run.output, "direction" + std::to_string(i)), model[i]) << "input " << i;
}

}  // namespace
