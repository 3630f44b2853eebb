// What "options.ini" beside the game sets: the runner options of section
// "Windows" (a setting given on the command line is not read) and the game
// settings of section "DEFAULT".
#pragma once

class IniFile;

// Orientation locks from the file (0 at start; a missing key keeps them).
extern int g_OrientLandscape;
extern int g_OrientPortrait;
extern int g_OrientLandscapeFlipped;
extern int g_OrientPortraitFlipped;

// Section "Windows": CreateTexturesOnDemand, VertexBufferMethod,
// AlternateSyncMethod, SleepMargin. Nothing without an INI.
void RunnerOptions_Read(const IniFile* ini);
// The runner options, then section "DEFAULT": orientation locks, "Debug"
// and "Trace".
void OptionsIni_Read(const IniFile* ini);
