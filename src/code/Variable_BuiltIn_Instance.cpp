#include "code/Variable_BuiltIn.h"

// Instance variables, entered in their fixed order from x to layer.
void Variable_BuiltIn_RegisterInstanceGroup() {}
