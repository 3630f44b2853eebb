// High scores.
#pragma once

// Enters the group's built-ins into the registry.
void InitHighScoreFunctions();
// Ten empty entries.
void HighScore_Reset();
// Writes the table when the scores changed.
void HighScore_SaveIfChanged();
