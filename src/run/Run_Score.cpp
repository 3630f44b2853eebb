#include "run/Run_Score.h"

// Nothing of this kind exists yet, so there is nothing to do.
void InitHighScoreFunctions() {}
void HighScore_Reset() {}
void HighScore_SaveIfChanged() {}
