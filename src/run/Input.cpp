#include "run/Input.h"

// The input state is not kept yet; clearing it has nothing to do.
void IO_Clear() {}
