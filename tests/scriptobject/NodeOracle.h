// Node.js as the oracle: it runs a program and answers its lines; tests
// that ask it skip when it is not installed.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline bool NodeAvailable() { return std::system("command -v node >/dev/null 2>&1") == 0; }

// The lines the program prints (name: its file under the test's temporary
// folder).
inline std::vector<std::string> NodeLines(const std::string& program, const std::string& name) {
    const std::string path = ::testing::TempDir() + name + ".js";
    if (FILE* file = fopen(path.c_str(), "w")) {
        fputs(program.c_str(), file);
        fclose(file);
    }
    std::vector<std::string> lines;
    FILE* node = popen(("node " + path).c_str(), "r");
    if (!node) return lines;
    char line[4096];
    while (fgets(line, sizeof line, node)) {
        std::string got(line);
        if (!got.empty() && got.back() == '\n') got.pop_back();
        lines.push_back(got);
    }
    EXPECT_EQ(pclose(node), 0) << program;
    return lines;
}
