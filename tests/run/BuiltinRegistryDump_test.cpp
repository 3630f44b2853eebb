// The registry start-up builds, row by row, held equal to a committed dump of
// it: name, argument count and flags of every entry, in registration order,
// for a version-1 and a version-2 game (the header's major version decides
// some rows). Moving a built-in's row between files must leave both unchanged.
//
// After a deliberate change to the registry, write the dumps again with
//   KORVANE_WRITE_REGISTRY_DUMP=1 build/debug/test_run --gtest_filter='BuiltinRegistryDump.*'
// and commit them with the change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "code/GameHeader.h"
#include "code/LoadedImage.h"
#include "run/Korvane_StartUp.h"

namespace {

struct GameVersion {
    const char* tag;
    uint32_t majorVersion;
};

const GameVersion VERSIONS[] = {{"v1", 1}, {"v2", 2}};

std::string DumpPath(const GameVersion& version) {
    return std::string(KORVANE_TEST_DATA) + "/run/registry/builtins-" + version.tag + ".txt";
}

// "name argc flag", one entry a line, in registration order.
std::vector<std::string> DumpLines() {
    std::vector<std::string> lines;
    lines.reserve((size_t)g_Functions.count);
    for (int32_t i = 0; i < g_Functions.count; ++i) {
        const FunctionEntry& entry = g_Functions.entries[i];
        lines.push_back(std::string(entry.name) + " " + std::to_string(entry.argc) + " " +
                        std::to_string((int)entry.flag));
    }
    return lines;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
}

class BuiltinRegistryDump : public ::testing::TestWithParam<GameVersion> {
protected:
    void SetUp() override {
        m_header = g_GameHeader.majorVersion;
        m_marker = g_LoadedImage.formatMarker;
        m_version2 = g_IsVersion2;
        m_externalOff = g_ExternalCallsDisabled;
    }
    void TearDown() override {
        Function_Free();
        g_GameHeader.majorVersion = m_header;
        g_LoadedImage.formatMarker = m_marker;
        g_IsVersion2 = m_version2;
        g_ExternalCallsDisabled = m_externalOff;
    }

    // The registry as the header loader has start-up build it for a game of
    // that major version.
    static std::vector<std::string> Registry(const GameVersion& version) {
        g_GameHeader.majorVersion = version.majorVersion;
        g_LoadedImage.formatMarker = 800;
        g_IsVersion2 = version.majorVersion >= 2;
        g_ExternalCallsDisabled = false;  // a game that allows external calls, run with no -steam
        Function_Free();
        InitKVLFunctions();
        return DumpLines();
    }

private:
    uint32_t m_header = 0;
    int32_t m_marker = 0;
    bool m_version2 = false;
    bool m_externalOff = false;
};

TEST_P(BuiltinRegistryDump, EveryEntryEqualsTheCommittedDump) {
    const GameVersion& version = GetParam();
    const std::vector<std::string> actual = Registry(version);
    ASSERT_GT(actual.size(), 1000u) << "start-up registered almost nothing";
    // Building it again gives the same rows: the dump depends only on the version.
    ASSERT_EQ(Registry(version), actual);

    const std::string path = DumpPath(version);
    if (const char* write = std::getenv("KORVANE_WRITE_REGISTRY_DUMP"); write && write[0] == '1') {
        WriteLines(path, actual);
        GTEST_SKIP() << "wrote " << path;
    }
    const std::vector<std::string> expected = ReadLines(path);
    ASSERT_FALSE(expected.empty()) << "no dump at " << path;
    const size_t common = std::min(expected.size(), actual.size());
    for (size_t i = 0; i < common; ++i) {
        // The first difference is enough to find the moved or changed row.
        ASSERT_EQ(actual[i], expected[i]) << "entry " << i << " of " << path;
    }
    ASSERT_EQ(actual.size(), expected.size())
        << "first entry beyond the common part: "
        << (actual.size() > common ? "registered " + actual[common] : "dumped " + expected[common]);
}

TEST(BuiltinRegistryDumps, TheVersionsDiffer) {
    // Both dumps are worth holding only while the version decides some rows.
    EXPECT_NE(ReadLines(DumpPath(VERSIONS[0])), ReadLines(DumpPath(VERSIONS[1])));
}

INSTANTIATE_TEST_SUITE_P(Versions, BuiltinRegistryDump, ::testing::ValuesIn(VERSIONS),
                         [](const ::testing::TestParamInfo<GameVersion>& info) { return info.param.tag; });

}  // namespace
