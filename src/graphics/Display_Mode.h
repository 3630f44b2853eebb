// What the device and the display built-ins ask of the display: colour depth,
// the mode closest to a size, anti-aliasing and vertical sync requests, and
// the check that switches a known-troubled adapter to safer drawing.
#pragma once
#include <cstdint>

struct DisplayModeRecord;

// Bits per pixel of the current display mode, -1 on failure.
int GetDisplayColourDepth();
// Refresh rate of the current display mode, -1 on failure.
int GetDisplayFrequency();
// The mode of the list that fits the size: the least taller one (by height,
// then width surplus), else the one nearest in area; null for an empty list.
const DisplayModeRecord* ChooseDisplayMode(const DisplayModeRecord* modes, int count, int width, int height);
// The same over the first adapter's modes; null without adapters.
const DisplayModeRecord* ChooseDisplayMode(int width, int height);
// 2, 4, 8 or 16 samples, or none for any other value; the next reset uses it.
void Display_SetAntiAlias(int samples);
