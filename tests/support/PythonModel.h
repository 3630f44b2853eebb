// Models written in Python for tests: a program's printed lines.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Runs the program from a file of that name in the test's temporary folder
// and gives the lines it printed; it must end well.
inline std::vector<std::string> PythonLines(const std::string& program, const std::string& fileName) {
    const std::string path = ::testing::TempDir() + fileName;
    if (FILE* file = std::fopen(path.c_str(), "w")) {
        std::fputs(program.c_str(), file);
        std::fclose(file);
    }
    std::vector<std::string> lines;
    FILE* python = popen(("python3 " + path).c_str(), "r");
    if (!python) return lines;
    char line[256];
    while (std::fgets(line, sizeof line, python)) {
        std::string got(line);
        if (!got.empty() && got.back() == '\n') got.pop_back();
        lines.push_back(got);
    }
    EXPECT_EQ(pclose(python), 0);
    return lines;
}
