// The display adapters and their modes as the video system reports them:
// on Linux one adapter per display, its desktop mode and every mode it
// offers.
#pragma once
#include <string>
#include <vector>

struct HostDisplayMode {
    int width = 0, height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;
    int modeNumber = 0;  // the mode's index in the display's list
};

struct HostDisplayAdapter {
    std::string driver;       // the video driver's name
    std::string description;  // the display's name
    std::string deviceName;
    bool haveDesktop = false;  // the desktop fields below were read
    int x = 0, y = 0;
    HostDisplayMode desktop;
    bool interlaced = false;
    std::vector<HostDisplayMode> modes;  // every mode, in the order offered
};

// Starts video when needed; 0 when no video can start.
int Host_DisplayAdapterCount();
bool Host_DisplayAdapter(int index, HostDisplayAdapter* out);
// Bits per pixel of the first display's desktop mode, -1 when unknown.
int Host_DisplayColourDepth();
// Refresh rate of the first display's desktop mode (0 when the driver does
// not say), -1 when unknown.
int Host_DisplayFrequency();
// The part of display index the desktop leaves to windows, as left, top,
// right and bottom; false when it cannot be read.
bool Host_DisplayWorkArea(int index, int area[4]);
// The first display's size (640 x 480 when unknown).
void Host_PrimaryScreenSize(int* width, int* height);
