#include "run/Run_Score.h"

#include "base/Console.h"
#include "io/LoadSave.h"
#include "run/Korvane_Main.h"
#include "window/HighScore.h"

namespace {

constexpr int PATH_ROOM = 1024;
constexpr char SCORE_FILE[] = "hiscore.dat";

}  // namespace

void InitHighScoreFunctions() {
    // The header is read by now and names the save area; the table must be
    // read from where shut-down writes it.
    LoadSave_SetSaveArea(GetSavePrePend());
    char path[PATH_ROOM];
    if (LoadSave_SavePath(path, PATH_ROOM, SCORE_FILE)) HighScore_Read(path);
}

void HighScore_Reset() {
    HighScore_ResetSettings();
    HighScore_Clear();
}

void HighScore_SaveIfChanged() {
    if (!HighScore_Changed()) return;
    char path[PATH_ROOM];
    if (!LoadSave_SavePath(path, PATH_ROOM, SCORE_FILE) || !HighScore_Write(path)) {
        g_ReleaseConsole->Output("The high scores could not be written to %s\n", SCORE_FILE);
    }
}
