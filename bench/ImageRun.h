// Written game images run by the real korvane, and Node.js programs as their
// peers: each run's own output lines, and the min and median of a series of
// runs made alternately with the peer's.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Alternation.h"
#include "support/XServer.h"

namespace imagerun {

// A folder of its own, removed at the end.
struct Folder {
    std::filesystem::path path;
    Folder() {
        char pattern[] = "/tmp/korvane-bench-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    void Write(const std::string& name, const void* bytes, size_t size) const {
        std::ofstream(path / name, std::ios::binary).write(static_cast<const char*>(bytes), (std::streamsize)size);
    }
};

// The lines the image printed (show_debug_message) when korvane ran it
// headless to its end; empty when it did not.
inline std::vector<std::string> RunHeadless(const Folder& folder, const std::vector<uint8_t>& image) {
    folder.Write("game.win", image.data(), image.size());
    const std::filesystem::path output = folder.path / "out.txt";
    std::filesystem::remove(output);
    const pid_t pid = xrun::Spawn(KORVANE_BINARY,
                                  {"-headless", "-game", (folder.path / "game.win").string(), "-output", output.string()},
                                  xrun::EnvironmentWith({{"SDL_VIDEODRIVER", "offscreen"}, {"ALSOFT_DRIVERS", "null"}}),
                                  true);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    std::vector<std::string> lines;
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines a Node.js program printed; empty when node is missing or failed.
inline std::vector<std::string> RunNode(const Folder& folder, const std::string& program) {
    folder.Write("peer.js", program.data(), program.size());
    const std::string command = "node '" + (folder.path / "peer.js").string() + "' 2>/dev/null";
    FILE* node = popen(command.c_str(), "r");
    if (!node) return {};
    std::vector<std::string> lines;
    char line[4096];
    while (fgets(line, sizeof line, node)) {
        std::string text = line;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        lines.push_back(text);
    }
    return pclose(node) == 0 ? lines : std::vector<std::string>{};
}

inline bool NodeAvailable() { return !xrun::FindProgram("node").empty(); }

using ::Spread;
using ::SpreadOf;

// The microseconds of each part in korvane's and Node's runs, round by
// round, and their ratios, by the part's tag.
struct PartSamples {
    std::map<std::string, std::vector<double>> ours, node, ratio;

    void Add(const std::string& part, double oursUs, double nodeUs) {
        ours[part].push_back(oursUs);
        node[part].push_back(nodeUs);
        ratio[part].push_back(oursUs / nodeUs);
    }
    // "<what>: korvane 1.234 ms (min ...), node ... ms (min ...): 2.00x
    // median, 1.90x min (goal <= 10x)"; a goal of 0 is "measured".
    void Print(const std::string& part, const std::string& what, double goal) {
        const Spread oursSpread = SpreadOf(ours[part]), nodeSpread = SpreadOf(node[part]);
        const Spread ratioSpread = SpreadOf(ratio[part]);
        if (ratioSpread.median <= 0) return;
        const std::string target = goal > 0 ? "goal <= " + std::to_string((int)goal) + "x" : "measured";
        printf("%s: korvane %.3f ms (min %.3f), node %.3f ms (min %.3f): %.2fx median, %.2fx min (%s)\n", what.c_str(),
               oursSpread.median / 1e3, oursSpread.min / 1e3, nodeSpread.median / 1e3, nodeSpread.min / 1e3,
               ratioSpread.median, ratioSpread.min, target.c_str());
    }
};

}  // namespace imagerun
