// Pixels a model worked out for a test that draws: lines of
// "<case> <x> <y> <RRGGBB>" in a file of the test data.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/WrittenGameOnX.h"
#include "support/XServer.h"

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

// Frame code for the end of a draw event of a game run by RunUntilModelShown:
// counts frames in global.frames and ends the game once a file named "seen"
// lies beside it, which the test leaves there when the window shows the
// model, or after `frames` frames when it never does. A run then lasts as
// many frames as the test needs to see the picture, on a busy machine as on
// a quiet one.
inline std::string EndOnceSeenOr(int frames) {
    return "push.v global frames\npush.d 1\nadd.d.v\npop.v.v global frames\n"
           "push.s \"seen\"\nconv.s.v\ncall.i file_exists 1\npush.d 1\nset.d.v ge\nbt ending\n"
           "push.v global frames\npush.d " +
           std::to_string(frames) + "\nset.d.v ge\nbf going\nending:\ncall.i game_end 0\npopz.v\ngoing:\n";
}

// Runs the game on an X server of its own until the window shows every
// model pixel (within 2 of each channel) or the game ends; once shown, the
// file EndOnceSeenOr looks for is written beside the game. `seen` gets the
// pixels last read set out beside the expected ones.
inline xrun::RunResult RunUntilModelShown(const GameFolder& folder, const std::vector<uint8_t>& image,
                                          const std::vector<ModelPixel>& expected, std::string* seen) {
    std::vector<uint32_t> pixels(expected.size());
    const xrun::RunResult run = xrun::RunOnX(folder, image, [&](Display* d, int left, int top) {
        bool all = true;
        for (size_t i = 0; i < expected.size(); ++i) {
            pixels[i] = xrun::ScreenPixel(d, left + expected[i].x, top + expected[i].y);
            all &= xrun::Near(pixels[i], expected[i].colour, 2);
        }
        if (all) folder.Write("seen", std::vector<uint8_t>{});
        return all;
    });
    std::ostringstream shown;
    for (size_t i = 0; i < expected.size(); ++i)
        shown << " (" << expected[i].x << ", " << expected[i].y << ") " << std::hex << pixels[i] << " for "
              << expected[i].colour << std::dec;
    *seen = shown.str();
    return run;
}
