#include "run/Function_Interaction.h"

// Nothing of this kind exists yet, so there is nothing to do.
void InitInteractionFunctions() {}
