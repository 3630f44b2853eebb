// Bytecode for written images that time their own parts with get_timer and
// print each time under a tag, and the reading of those lines back.
#pragma once
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/ScriptObjectCode.h"

namespace timedimage {

using namespace objcode;

inline std::string Timer() { return "call.i get_timer 0"; }
inline std::string Binary(const std::string& l, const std::string& r, const std::string& op) {
    return l + "\n" + r + "\n" + op;
}
// Prints the microseconds since the instance variable `since` under the tag
// and restarts it.
inline std::string Elapsed(const std::string& tag, const std::string& since) {
    return PrintLine(tag, {Binary(Timer(), Self(since), "sub.v.v")}) + Store(Timer(), since);
}
// Runs the body count times with the instance variable i counting from 0.
inline std::string Loop(int count, const std::string& body, const std::string& label) {
    return Store(Number(0), "i") + label + ":\n" + body + Store(Binary(Self("i"), Number(1), "add.v.v"), "i") +
           Self("i") + "\n" + Number(count) + "\nset.v.v lt\nbt " + label + "\n";
}

// The numbers printed after each tag, by tag, in the order printed.
inline std::map<std::string, std::vector<double>> PrintedNumbers(const std::string& output) {
    std::map<std::string, std::vector<double>> lines;
    std::stringstream in(output);
    for (std::string line; std::getline(in, line);) {
        std::stringstream words(line);
        std::string tag;
        words >> tag;
        for (double v; words >> v;) lines[tag].push_back(v);
    }
    return lines;
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace timedimage
