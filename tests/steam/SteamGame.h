// Written games run by the real program against the fake Steam library
// (tests/steam/fake): the game's steps, the fake's settings, and what the
// run printed and called.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace steam_test {

struct SteamGameCode {
    std::string create = {};        // before the first Steam service
    std::string firstStep = {};     // the first step's event (stats are in by then)
    std::string laterSteps = {};    // every step from the second on
    std::string asyncEvent = {};    // the Steam asynchronous event (other 69)
    int lastStep = 4;
};

struct SteamRun {
    GameFolder::Result result;
    std::string release;             // the release console's lines
    std::map<std::string, std::string> saved;  // text files the game wrote (LF line ends), by name
    std::vector<std::string> calls;  // the fake's call lines, in order
    int Count(const std::string& call) const {
        int count = 0;
        for (const std::string& line : calls) count += line == call;
        return count;
    }
    bool Called(const std::string& prefix) const {
        for (const std::string& line : calls)
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

inline std::vector<uint8_t> SteamGame(int32_t appId, const SteamGameCode& code) {
    WrittenGame game;
    game.builtinVariables = {"async_load"};
    game.header.steamAppId = uint32_t(appId);
    WrittenObject object;
    object.record.name = "oSteam";
    object.events = {
        {0, 0, "push.d 0\npop.v.d self steps\n" + code.create},
        {3, 0,
         OnFirstStep(code.firstStep) + "push.v self steps\npush.d 0\nset.d.v gt\nbf notLater\n" + code.laterSteps +
             "notLater:\n" + CountStepsAndEndAt(code.lastStep)},
        {7, 69, code.asyncEvent},
    };
    game.objects = {object};
    RoomRecord room;
    room.name = "rmSteam";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game.Write();
}

// Runs the image with the fake library on the library path (or none), its
// settings given as "key=value" lines.
inline SteamRun RunSteamGame(const std::vector<uint8_t>& image, const std::string& settings = "",
                             bool withLibrary = true) {
    GameFolder folder;
    std::ofstream(folder / "settings.txt") << settings;
    std::string environment = "FAKE_STEAM_SETTINGS='" + (folder / "settings.txt").string() + "' FAKE_STEAM_CALLS='" +
                              (folder / "calls.txt").string() + "' XDG_DATA_HOME='" + (folder / "data").string() + "'";
    if (withLibrary) environment = "LD_LIBRARY_PATH='" + std::string(KORVANE_FAKE_STEAM_DIR) + "' " + environment;
    SteamRun run;
    run.result = folder.Run(image, "-debugoutput release.txt", environment);
    run.release = folder.Read("release.txt");
    std::error_code missing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "data", missing)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        std::string text = all.str();
        std::erase(text, '\r');  // text files are written with CR LF
        run.saved[entry.path().filename().string()] = text;
    }
    std::stringstream calls(folder.Read("calls.txt"));
    for (std::string line; std::getline(calls, line);) run.calls.push_back(line);
    return run;
}

// Code that prints the tag and the values the calls leave.
inline std::string Print(const std::string& tag, const std::vector<std::string>& calls) {
    return PrintLine(tag, calls);
}

// The printed line's values after the tag ("" when there was none).
inline std::string Printed(const std::string& output, const std::string& tag) {
    std::stringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(tag + " ", 0) == 0) return line.substr(tag.size() + 1);
    return "";
}

inline std::string Str(const std::string& text) { return "\"" + text + "\""; }

}  // namespace steam_test
