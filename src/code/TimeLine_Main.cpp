#include "code/TimeLine_Main.h"

// No timelines are loaded until the timeline table exists.
const char* TimeLine_GetName(int index) { return "<undefined>"; }
