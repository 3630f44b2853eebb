// Audio resources of the sound system.
#pragma once

// Index of the audio resource of that exact name, -1 when none.
int Audio_Find(const char* name);
