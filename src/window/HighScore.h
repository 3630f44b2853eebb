// The table of the ten best scores, kept between runs in "hiscore.dat" in
// the save area, and its built-ins.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct RValue;
class CInstance;

constexpr int HIGHSCORE_PLACES = 10;

// Places are 1-10; others are ignored (and read as empty).
void HighScore_SetEntry(int place, const char* name, int32_t score);
// Inserts the score below every score not lower than it; a score not above
// the tenth is dropped and changes nothing.
void HighScore_Add(const char* name, int32_t score);
int32_t HighScore_Value(int place);
// Null for an entry without a name.
const char* HighScore_Name(int place);
// Every place: the nobody text and the score 0.
void HighScore_Clear();
// Reads the table over the current one; a missing or foreign file leaves it.
void HighScore_Read(const char* path);
// False when the file cannot be written.
bool HighScore_Write(const char* path);
// The file's bytes for the current table.
std::string HighScore_FileBytes();
bool HighScore_Changed();
// Start-up: the display texts and settings to their first values.
void HighScore_ResetSettings();

#define HIGHSCORE_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
HIGHSCORE_BUILTIN(F_HighscoreShow);
HIGHSCORE_BUILTIN(F_HighscoreSetBackground);
HIGHSCORE_BUILTIN(F_HighscoreSetBorder);
HIGHSCORE_BUILTIN(F_HighscoreSetFont);
HIGHSCORE_BUILTIN(F_HighscoreSetStrings);
HIGHSCORE_BUILTIN(F_HighscoreSetColors);
HIGHSCORE_BUILTIN(F_HighscoreShowExt);
HIGHSCORE_BUILTIN(F_HighscoreClear);
HIGHSCORE_BUILTIN(F_HighscoreAdd);
HIGHSCORE_BUILTIN(F_HighscoreAddCurrent);
HIGHSCORE_BUILTIN(F_HighscoreValue);
HIGHSCORE_BUILTIN(F_HighscoreName);
HIGHSCORE_BUILTIN(F_DrawHighscore);
#undef HIGHSCORE_BUILTIN
