// Timelines.
#pragma once

// The timeline's name, "<undefined>" when the index names none.
const char* TimeLine_GetName(int index);
