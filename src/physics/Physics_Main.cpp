#include "physics/Physics_Main.h"

// Nothing of this kind exists yet, so there is nothing to do.
void Physics_EnableAssertReports() {}
void InitPhysicsFunctions() {}
