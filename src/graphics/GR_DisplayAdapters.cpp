#include "graphics/GR_DisplayAdapters.h"

#include <cctype>
#include <cstring>
#include <string>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "graphics/GR_Device.h"
#include "graphics/VertexBatch.h"
#include "host/DisplayAdapters.h"

AdapterRecord* g_Adapters = nullptr;
int32_t g_AdapterCount = 0;

namespace {

void CopyText(char* to, const std::string& from) {
    size_t n = from.size() < 511 ? from.size() : 511;
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

void FillRecord(AdapterRecord& record, const HostDisplayAdapter& adapter, uint32_t ordinal) {
    CopyText(record.driver, adapter.driver);
    CopyText(record.description, adapter.description);
    for (size_t i = 0; i < adapter.deviceName.size() && i < 511; ++i)
        record.deviceName[i] = char16_t(uint8_t(adapter.deviceName[i]));
    record.adaptersInGroup = 1;
    record.ordinal = ordinal;
    if (adapter.haveDesktop) {
        record.desktopX = uint32_t(adapter.x);
        record.desktopY = uint32_t(adapter.y);
        record.desktopWidth = uint32_t(adapter.desktop.width);
        record.desktopHeight = uint32_t(adapter.desktop.height);
        record.desktopBitsPerPixel = uint32_t(adapter.desktop.bitsPerPixel);
        record.desktopRefreshRate = uint32_t(adapter.desktop.refreshRate);
        record.interlaced = adapter.interlaced;
    } else {
        record.desktopX = record.desktopY = 0;
        record.desktopWidth = 640;
        record.desktopHeight = 480;
        record.desktopBitsPerPixel = 8;
        record.desktopRefreshRate = 60;
    }
    int count = 0;
    for (const HostDisplayMode& mode : adapter.modes)
        if (mode.bitsPerPixel == 16 || mode.bitsPerPixel == 32) ++count;
    record.modeCount = count;
    record.modes = count ? static_cast<DisplayModeRecord*>(
                               MemAllocTagged(sizeof(DisplayModeRecord) * size_t(count), "Graphics_DisplayM", 570, true))
                         : nullptr;
    int n = 0;
    for (const HostDisplayMode& mode : adapter.modes) {
        if (mode.bitsPerPixel != 16 && mode.bitsPerPixel != 32) continue;
        record.modes[n++] = DisplayModeRecord{uint16_t(mode.width), uint16_t(mode.height),
                                              uint8_t(mode.bitsPerPixel), uint8_t(mode.refreshRate),
                                              uint16_t(mode.modeNumber), ordinal};
    }
    if (record.desktopWidth < record.desktopHeight) record.flags |= AdapterRecord::PORTRAIT;
}

}  // namespace

void EnumerateAdapters() {
    if (g_Adapters) return;  // listed once for the whole run
    int count = Host_DisplayAdapterCount();
    if (count <= 0) return;
    g_Adapters = static_cast<AdapterRecord*>(
        MemAllocTagged(sizeof(AdapterRecord) * size_t(count), "Graphics_DisplayM", 560, true));
    int kept = 0;
    for (int ordinal = 0; ordinal < count; ++ordinal) {
        HostDisplayAdapter adapter;
        if (!Host_DisplayAdapter(ordinal, &adapter)) continue;  // the next one takes the record
        FillRecord(g_Adapters[kept++], adapter, uint32_t(ordinal));
    }
    g_AdapterCount = kept;
}

void Display_CheckAdapter() {
    if (g_DeviceOptions.vanilla || g_AdapterCount <= 0) return;
    std::string driver = g_Adapters[0].driver;
    for (char& c : driver) c = char(tolower((unsigned char)c));
    if (driver.find("intel") == std::string::npos) return;
    g_DeviceOptions.manualClears = true;
    GR_SetBatchOneUsePool(true);
    g_DebugConsole->Output("Switching to manual clears\n");
}
