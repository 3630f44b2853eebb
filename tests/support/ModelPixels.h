// Pixels a model worked out for a test that draws: lines of
// "<case> <x> <y> <RRGGBB>" in a file of the test data.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct ModelPixel {
    int x, y;
    uint32_t colour;
};

// The pixels of one case in the file at `path` under the test data.
inline std::vector<ModelPixel> ModelPixels(const std::string& path, const std::string& name) {
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/" + path);
    std::vector<ModelPixel> pixels;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string label, colour;
        ModelPixel p{};
        if (fields >> label >> p.x >> p.y >> colour && label == name) {
            p.colour = uint32_t(std::stoul(colour, nullptr, 16));
            pixels.push_back(p);
        }
    }
    return pixels;
}
