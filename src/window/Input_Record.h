// Input recordings: one fixed-size record of the game-side input per step,
// no header, so a run can be replayed step for step.
#pragma once

// Set by the command line: "-record" and "-playback" (reset by every parse),
// and the file they name (kept into the next pass of the restart loop).
extern bool g_RecordInput;
extern bool g_PlaybackInput;
extern char* g_InputRecordFile;

// Start-up: opens the file named on the command line for recording or
// playback (playback wins when both are asked for). A file that cannot be
// opened leaves the run without either; a playback file that no recorder can
// have written is refused with a message on the release console.
void IO_OpenRecording();
void IO_CloseRecording();
// Appends the game side as one record.
void IO_RecordWrite();
// Replaces the game side by the next record; at the end of the file nothing
// is read, so held states stay as the last record left them.
void IO_PlaybackRead();
