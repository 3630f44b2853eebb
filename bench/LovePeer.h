// LÖVE 11.4 (Debian's love) as a benchmark's peer: a game of a conf.lua and
// a main.lua written to a folder of its own, removed with the peer. Absent
// when love is not installed; the benchmark then prints no ratio against it.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/XServer.h"

class LoveGame {
public:
    // The game written; false without love (or without a folder for it).
    bool Write(const char* conf, const char* main) {
        program = xrun::FindProgram("love");
        if (program.empty()) return false;
        char made[] = "/tmp/korvane-love-peer-XXXXXX";
        if (!mkdtemp(made)) return false;
        folder = made;
        for (const auto& [name, text] : {std::pair<const char*, const char*>{"conf.lua", conf}, {"main.lua", main}}) {
            FILE* file = fopen((folder + "/" + name).c_str(), "w");
            if (!file) return false;
            fputs(text, file);
            fclose(file);
        }
        return true;
    }
    ~LoveGame() {
        if (folder.empty()) return;
        for (const char* name : {"conf.lua", "main.lua"}) unlink((folder + "/" + name).c_str());
        rmdir(folder.c_str());
    }

    std::string program, folder;
};
