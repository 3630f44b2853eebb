// High scores.
#pragma once

// Reads the table kept in the save area (the group enters no built-ins).
void InitHighScoreFunctions();
// Every place the nobody text and 0; the display settings as at start.
void HighScore_Reset();
// Writes the table when a score was added; a failed write is reported.
void HighScore_SaveIfChanged();
