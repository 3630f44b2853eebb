#include "physics/Physics_Main.h"

// The engine is the system's shared library, whose assertions cannot be
// redirected; the built-ins refuse beforehand what would trip them.
void Physics_EnableAssertReports() {}
