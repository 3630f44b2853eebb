// Every built-in's row sits in the file that defines its routine, and the
// registry's order names every row. A scan of the sources finds the rows and
// the routines' definitions; it must find a row for every entry start-up
// registers (both versions of the game data), so no row escapes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "code/GameHeader.h"
#include "code/LoadedImage.h"
#include "run/Builtin_Order.h"
#include "run/Korvane_StartUp.h"

namespace {

namespace fs = std::filesystem;

struct ScannedRow {
    std::string name;
    std::string routine;  // the routine expression's first name (a template's name)
    std::string file;     // relative to src
};

struct Scan {
    std::vector<ScannedRow> rows;
    std::map<std::string, std::set<std::string>> definedIn;  // routine -> files defining it
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `void Name(...) {`, at the start of a line (or after static/inline), or a
// routine-defining macro `MACRO(Name) {`; a declaration ends in ';' first.
void ScanDefinitions(const std::string& text, const std::string& file, Scan& scan) {
    static const std::regex function(R"((?:^|\n)(?:static |inline )?void ([A-Za-z_]\w*)\()");
    static const std::regex macro(R"((?:^|\n)[A-Z][A-Z0-9_]*\(([A-Za-z_]\w*)\) *\{)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), function); it != std::sregex_iterator(); ++it) {
        const size_t after = (size_t)(it->position(0) + it->length(0));
        const size_t body = text.find_first_of("{;", after);
        if (body != std::string::npos && text[body] == '{') scan.definedIn[(*it)[1]].insert(file);
    }
    for (auto it = std::sregex_iterator(text.begin(), text.end(), macro); it != std::sregex_iterator(); ++it)
        scan.definedIn[(*it)[1]].insert(file);
}

// {"name", Routine<...>, argc, flag[, BuiltinWhen::...]}, one or more a line.
void ScanRows(const std::string& text, const std::string& file, Scan& scan) {
    static const std::regex row(
        R"re(\{"([^"\s]+)", ([A-Za-z_]\w*)[^{}"\n]*?, -?\d+, \d+(?:, BuiltinWhen::\w+)?\})re");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("{\"") == std::string::npos) continue;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), row); it != std::sregex_iterator(); ++it)
            scan.rows.push_back({(*it)[1], (*it)[2], file});
    }
}

const Scan& Sources() {
    static const Scan scan = [] {
        Scan result;
        const fs::path src = fs::path(KORVANE_TEST_DATA) / ".." / "src";
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            const std::string file = fs::relative(entry.path(), src).string();
            const std::string text = ReadFile(entry.path());
            ScanRows(text, file, result);
            if (extension == ".cpp") ScanDefinitions(text, file, result);
        }
        return result;
    }();
    return scan;
}

// Every name start-up registers for a game of either major version.
std::set<std::string> RegisteredNames() {
    const uint32_t header = g_GameHeader.majorVersion;
    const int32_t marker = g_LoadedImage.formatMarker;
    const bool version2 = g_IsVersion2;
    std::set<std::string> names;
    for (uint32_t major : {1u, 2u}) {
        g_GameHeader.majorVersion = major;
        g_LoadedImage.formatMarker = 800;
        g_IsVersion2 = major >= 2;
        Function_Free();
        InitKVLFunctions();
        for (int32_t i = 0; i < g_Functions.count; ++i) names.insert(g_Functions.entries[i].name);
    }
    Function_Free();
    g_GameHeader.majorVersion = header;
    g_LoadedImage.formatMarker = marker;
    g_IsVersion2 = version2;
    return names;
}

TEST(BuiltinRowPlacement, EveryRowSitsInTheFileOfItsBody) {
    const Scan& scan = Sources();
    const std::set<std::string> registered = RegisteredNames();
    ASSERT_GT(registered.size(), 2000u);

    std::set<std::string> scannedNames;
    std::vector<std::string> elsewhere;
    for (const ScannedRow& row : scan.rows) {
        if (!registered.count(row.name)) continue;  // another table of the same shape
        scannedNames.insert(row.name);
        const auto found = scan.definedIn.find(row.routine);
        if (found == scan.definedIn.end()) {
            elsewhere.push_back(row.name + " in " + row.file + ": no body of " + row.routine + " found");
        } else if (!found->second.count(row.file)) {
            elsewhere.push_back(row.name + " in " + row.file + ": " + row.routine + " in " + *found->second.begin());
        }
    }
    std::vector<std::string> unscanned;
    for (const std::string& name : registered) {
        if (!scannedNames.count(name)) unscanned.push_back(name);
    }
    EXPECT_TRUE(unscanned.empty()) << "registered rows the scan did not find, first: " << unscanned.front();
    EXPECT_EQ(elsewhere, std::vector<std::string>{}) << elsewhere.size() << " rows sit away from their bodies";
}

TEST(BuiltinRowPlacement, TheOrderNamesEveryRowOfEveryTable) {
    const std::vector<const char*> order = Builtin_OrderedNames();
    const std::set<std::string> ordered(order.begin(), order.end());
    std::vector<std::string> unnamed;
    size_t rows = 0;
    for (BuiltinRowTable table : Builtin_RowTables()) {
        for (const BuiltinRow& row : table()) {
            ++rows;
            if (!ordered.count(row.name)) unnamed.push_back(row.name);
        }
    }
    EXPECT_GT(rows, 2000u);
    EXPECT_EQ(unnamed, std::vector<std::string>{});
}

}  // namespace
