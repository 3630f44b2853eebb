// Whole files of test data as bytes.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Empty when the file cannot be read.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A file of the PNG test suite (name relative to its folder).
inline std::vector<uint8_t> PngSuiteFile(const std::string& name) {
    return ReadFileBytes(std::string(KORVANE_TEST_DATA) + "/gpu/data/pngsuite/" + name);
}
