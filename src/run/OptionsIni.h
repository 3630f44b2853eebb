// What "options.ini" beside the game sets: the runner options of section
// "Windows" (a setting given on the command line is not read) and the game
// settings of section "DEFAULT".
#pragma once

class IniFile;

// Orientation locks from the file (0 at start; a missing key keeps them).
struct OrientationLocks {
    int landscape = 0;
    int portrait = 0;
    int landscapeFlipped = 0;
    int portraitFlipped = 0;
};
extern OrientationLocks g_Orientation;
// The end of a run: the locks back to 0, the HTTP limits to their defaults.
void OptionsIni_Free();

// Section "Windows": CreateTexturesOnDemand, VertexBufferMethod,
// AlternateSyncMethod, SleepMargin. Nothing without an INI.
void RunnerOptions_Read(const IniFile* ini);
// The runner options, then section "DEFAULT": orientation locks, "Debug"
// and "Trace".
void OptionsIni_Read(const IniFile* ini);
