#include "run/Input.h"

// The input state is not kept yet: there is nothing to clear, open or copy.
void IO_Clear() {}
void IO_Init() {}
void IO_End() {}
void IO_ClearWindowPointers() {}
void IO_CopyPointerState() {}

// No window-side input is gathered yet, so there is nothing to latch.
void IO_Update() {}
