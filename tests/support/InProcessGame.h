// A written game run whole in the test's own process, as the program runs it
// ("-headless -game game.win -output out.txt" from the game's folder).
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "run/Korvane_Main.h"
#include "support/MainWindowReset.h"
#include "support/WrittenGame.h"

// Writes the image into the folder as game.win and runs it; its printed
// output stays in the folder's out.txt. The window the run leaves is closed,
// so the suites after it in the process run no game. Returns the exit code.
inline int RunGameInProcess(const GameFolder& folder, const std::vector<uint8_t>& image) {
    folder.Write("game.win", image);
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    const char* arguments[] = {"korvane", "-headless", "-game", "game.win", "-output", "out.txt"};
    const int exitCode = Korvane_Main(6, const_cast<char**>(arguments));
    std::filesystem::current_path(here);
    CloseMainWindowForLaterTests();
    return exitCode;
}
