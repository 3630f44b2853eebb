// Opening files by UTF-8 names.
#pragma once
#include <cstdio>

// Opens the file with the standard mode text ("rb", "a+", ...); null when
// either text is null or the file cannot be opened.
FILE* OpenFileUTF8(const char* name, const char* mode);
