// The display's mode. Modes take effect for full-screen windows; a windowed
// game keeps the desktop's mode.
#pragma once

// Chooses the display mode closest to the request; each of width, height,
// frequency and colour depth changes only when above 0 (the current
// desktop's value is kept otherwise). False when video is not running or no
// mode fits.
bool SetDisplayMode(int width, int height, int frequency, int depth);
// Whether SetDisplayMode would succeed with these values; changes nothing.
bool TestDisplayMode(int width, int height, int frequency, int depth);
// The mode chosen last (all 0 before any choice).
void Host_GetChosenDisplayMode(int* width, int* height, int* frequency, int* depth);
