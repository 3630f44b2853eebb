// The temporary folder. It is the system's shared one, so shut-down removes
// only the files this run recorded as its own.
#pragma once

// Fixes the folder from "temp", else "tmp", else the system default.
void InitTempDirectory();
// The folder, with a trailing '/'.
const char* TempDirectory_Get();
// The file layer records every file it creates below the folder.
void TempDirectory_RecordFile(const char* path);
// Removes the recorded files that still exist as plain files.
void TempDirectory_Cleanup();
