/*
 * Sends text through the three global consoles and compares what reaches the log files or captured
 * standard output. Each ConsoleTest case sets the global switches it needs. Log files are made in
 * a temporary directory that exists for that case alone. The last test builds its own
 * TErrStreamConsole objects, which collect text in memory, so it needs neither the fixture nor the
 * globals.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "base/Console.h"
#include "base/RunFlags.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Puts the console switches back as every test found them.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_headless = g_Headless;
        m_version2 = g_IsVersion2;
        char pattern[] = "/tmp/korvane-console-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
        // The path is kept only once the directory exists.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        // The log paths and the debug switch are global, so they are reset before the directory
        // goes; otherwise the next test would still log to a path under it.
        Console_SetOutputFile(nullptr);
        Console_SetDebugOutputFile(nullptr);
        Console_EnableDebugConsole(false);
        g_Headless = m_headless;
        g_IsVersion2 = m_version2;
        std::string command = "rm -rf '" + m_dir + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    std::string PathOf(const char* name) const { return m_dir + "/" + name; }

    std::string m_dir;
    bool m_headless = false;
    bool m_version2 = false;
};

TEST_F(ConsoleTest, LogFilesReceiveEveryLineOnceByConsole) {
    g_Headless = true;
    std::string output = PathOf("output.log"), debugOutput = PathOf("debug.log");
    Console_SetOutputFile(output.c_str());
    Console_SetDebugOutputFile(debugOutput.c_str());

    g_DebugConsole->Output("hidden until switched\n");
    Console_EnableDebugConsole(true);
    g_ThirdConsole->Output("third %d\n", 1);
    g_DebugConsole->Output("debug %s\n", "two");
    g_ReleaseConsole->Output("release\n");
    g_ThirdConsole->Output("no line end");
    // A null format adds nothing: the expected log still ends with "no line end".
    g_ThirdConsole->Output(nullptr);

    // The release console logs to the "-debugoutput" file, the other two to "-output".
    EXPECT_EQ(ReadFile(output), "third 1\ndebug two\nno line end");
    EXPECT_EQ(ReadFile(debugOutput), "release\n");

    Console_SetOutputFile(nullptr);
    g_ThirdConsole->Output("not logged\n");
    EXPECT_EQ(ReadFile(output), "third 1\ndebug two\nno line end");
}

TEST_F(ConsoleTest, LongLinesAreCutAndUnopenableFilesSkipped) {
    g_Headless = true;
    std::string output = PathOf("output.log");
    Console_SetOutputFile(output.c_str());
    std::string longText(5000, 'x');
    g_ThirdConsole->Output("%s", longText.c_str());
    // Of 5000 characters the log gets the first 4095, with no line end added after the cut.
    EXPECT_EQ(ReadFile(output), std::string(4095, 'x'));

    std::string missing = PathOf("no/such/folder.log");
    Console_SetOutputFile(missing.c_str());
    g_ThirdConsole->Output("skipped\n");
    // An output path in a folder that does not exist creates nothing, and the Output call above
    // must simply return.
    EXPECT_EQ(access(missing.c_str(), F_OK), -1);
}

struct StdoutCase {
    bool version2;
    const char* text;
    const char* expected;
};

// Older data print the text as given. Version 2 data lose each "\r" and gain a final "\n" only if
// the text lacks one: "p\n\rq" becomes "p\nq\n", "two\n\n" stays as it is, and empty text prints a
// single line end.
TEST_F(ConsoleTest, StandardOutputFormByDataVersion) {
    g_Headless = false;
    const StdoutCase cases[] = {
        {false, "a\r\nb", "a\r\nb"},
        {false, "plain\n", "plain\n"},
        {true, "a\r\nb\n", "a\nb\n"},
        {true, "p\n\rq", "p\nq\n"},
        {true, "x", "x\n"},
        {true, "two\n\n", "two\n\n"},
        {true, "", "\n"},
    };
    for (const StdoutCase& c : cases) {
        g_IsVersion2 = c.version2;
        testing::internal::CaptureStdout();
        g_ReleaseConsole->Output("%s", c.text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected)
            << "version2=" << c.version2 << " text=" << c.text;
    }
}

// The 4095-character cut of the log does not apply here: all 6000 characters must come out.
TEST_F(ConsoleTest, OlderDataPrintsLongTextWhole) {
    g_Headless = false;
    g_IsVersion2 = false;
    std::string longText(6000, 'y');
    testing::internal::CaptureStdout();
    g_ThirdConsole->Output("%s", longText.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), longText);
}

TEST_F(ConsoleTest, HeadlessAndDebugConsolePrintNothing) {
    std::string output = PathOf("output.log");
    Console_SetOutputFile(output.c_str());
    for (bool version2 : {false, true}) {
        g_IsVersion2 = version2;
        g_Headless = false;
        testing::internal::CaptureStdout();
        g_DebugConsole->Output("dummy\n");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

        g_Headless = true;
        // Switched on for the second half of each pass and off again at its end, so that the next
        // pass also begins with "dummy" going to a disabled console.
        Console_EnableDebugConsole(true);
        testing::internal::CaptureStdout();
        g_DebugConsole->Output("debug\n");
        g_ReleaseConsole->Output("release\n");
        g_ThirdConsole->Output("third\n");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        Console_EnableDebugConsole(false);
    }
    // Headless mode silences standard output but not the log. Each of the two passes leaves
    // "debug" and "third"; "release" belongs to the other log file, and "dummy" was dropped.
    EXPECT_EQ(ReadFile(output), "debug\nthird\ndebug\nthird\n");
}

TEST(ErrStreamConsole, GrowsKeepingEveryFragmentAndCutsLongOnes) {
    TErrStreamConsole stream;
    EXPECT_STREQ(stream.Text(), "");
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        std::string fragment(9000, (char)('a' + i));
        stream.Output("%s|", fragment.c_str());
        expected += fragment + "|";
    }
    // Twenty fragments of 9001 characters make 180020, so the text must outgrow this size. The
    // capacity check below is strict because the terminator needs a place too.
    EXPECT_GT(expected.size(), 102400u);
    EXPECT_EQ(std::string(stream.Text()), expected);
    EXPECT_GT(stream.capacity, (int32_t)expected.size());

    TErrStreamConsole cut;
    std::string huge(20000, 'z');
    cut.Output("%s", huge.c_str());
    // One Output call keeps at most 16383 characters, which is why the fragments above stay at
    // 9001.
    EXPECT_EQ(std::string(cut.Text()), std::string(16383, 'z'));
}

}  // namespace
