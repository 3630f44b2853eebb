#include "run/Input.h"

// The input state is not kept yet: there is nothing to clear, open or copy.
void IO_Clear() {}
void IO_Init() {}
void IO_End() {}
void IO_ClearWindowPointers() {}
void IO_CopyPointerState() {}

void IO_ReadIniSettings(const IniFile*) {}
