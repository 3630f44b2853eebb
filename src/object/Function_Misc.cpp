#include "object/Function_Misc.h"

#include "code/Function_Date.h"

// The date rows stand between the clipboard rows and game_set_speed; the
// group's other rows join them around that place as they are built.
void InitMiscFunctions() { InitDateFunctions(); }
