// The file group of built-ins: files, directories and the file search, INI
// files, and the rows of the group that other modules fill.
#pragma once

// Enters the group's 73 built-ins into the registry in their order.
void InitFileFunctions();

// The one INI the ini_* built-ins work on; shut-down drops it unwritten.
void Ini_CloseWithoutWriting();
// The file search list; shut-down empties it.
void FileFind_Close();
