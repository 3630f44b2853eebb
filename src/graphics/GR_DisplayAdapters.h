// The display adapters and their 16- and 32-bit modes, listed once when the
// device is made and never refreshed.
#pragma once
#include <cstdint>

#include "host/gpu/Device.h"

struct DisplayModeRecord {
    uint16_t width;
    uint16_t height;
    uint8_t bitsPerPixel;
    uint8_t refreshRate;   // low 8 bits of the frequency
    uint16_t modeNumber;   // the mode's index in the adapter's full list
    uint32_t adapter;      // ordinal
};

struct AdapterRecord {
    enum : uint32_t { PORTRAIT = 1, SECONDARY = 2 };
    uint32_t flags;
    uint32_t adaptersInGroup;
    int32_t modeCount;
    gpu::DeviceCaps* caps;
    char driver[512];
    char description[512];
    char16_t deviceName[512];
    DisplayModeRecord* modes;
    uint32_t desktopX, desktopY, desktopWidth, desktopHeight, desktopBitsPerPixel, desktopRefreshRate;
    uint8_t interlaced;
    void* monitor;
    uint32_t ordinal;
    AdapterRecord* master;
    AdapterRecord* nextInGroup;
};

extern AdapterRecord* g_Adapters;
extern int32_t g_AdapterCount;

// Builds the list from the host's displays (once; later calls keep it).
void EnumerateAdapters();
// After the adapters are listed: unless "-vanillaGFX", an adapter whose
// driver names Intel gets drawn clears and the one-use buffer pool.
void Display_CheckAdapter();
