// The one GPU device of the process: made on the game window at start-up,
// reset when the window mode or size changes or the device was lost, and
// released at the end. Every graphics operation tests g_pD3DDevice first.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "host/gpu/Device.h"

struct HostWindow;
struct GR_DeviceTexture;

extern gpu::Device* g_pD3DDevice;
// True while the device is a plain one (no compositor): a lost device is then
// reset only once it says it can be.
extern bool g_D3DPlainInterface;
// Texture interpolation from the game's option flags.
extern bool g_TextureInterpolationOption;
// Textures are made when first used rather than at load.
extern bool g_CreateTexturesOnDemand;
// The anti-aliasing levels the display offered when the device was made
// (bits 2, 4, 8, 16).
extern int32_t g_DisplayAALevels;

// What start-up hands the device from the command line and the options.
struct GR_DeviceOptions {
    bool softwareVertexProcessing = false;  // "-software"
    bool manualClears = false;              // "-intel": clears drawn as quads
    bool oneUsePool = false;                // "-intel": pool buffers used once a frame
    bool vanilla = false;                   // "-vanillaGFX": no adapter check
    bool alternateSync = false;             // "-manualvsync", AlternateSyncMethod
    int vertexBufferMethod = 0;             // 0 single buffer, 1 pooled, 2 none
    bool compositor = true;                 // the desktop composites windows
    uint32_t optionFlags = 0;               // the game header's option flags
};
extern GR_DeviceOptions g_DeviceOptions;

// The anti-aliasing of vector sprites: a switch and a level in 0..1.
struct GR_SwfAntiAlias {
    bool enabled = false;
    float level = 1.0f;
};
extern GR_SwfAntiAlias g_SwfAntiAlias;
// The run's end: the settings above, the texture scale and the corner-id
// switch go back to what a fresh process has (a game's options and what it
// set), so the next game sets its own.
void GR_ResetRunSettings();

// Makes a device on a window; null (with a reason) when it cannot. Tests put
// their own in place to watch or refuse creation.
using GR_DeviceFactory = std::unique_ptr<gpu::Device> (*)(HostWindow* window,
                                                          const gpu::PresentParameters& params,
                                                          std::string* error);
void GR_SetDeviceFactory(GR_DeviceFactory factory);
// The state of the device as made and reset.
struct GR_DeviceState {
    gpu::PresentParameters params;
    HostWindow* window = nullptr;
    int baseSwapEffect = 3;
    int multisample = 0;
    bool vsync = false;
    bool fullScreen = false;
    bool keepPosition = false;
    uint32_t adapter = 0;  // ordinal of the display mode closest to the size asked for
    int backBufferWidth = 0, backBufferHeight = 0;
    int clientWidth = 0, clientHeight = 0;
    int windowedWidth = 640, windowedHeight = 480;
    int screenWidth = 640, screenHeight = 480;
    int requestedWidth = -1, requestedHeight = -1;
    int rememberedWidth = -1, rememberedHeight = -1;
    int maxRenderTargets = 1;
    gpu::DeviceCaps caps;
    int whiteTextureId = -1;
    GR_DeviceTexture* whiteTexture = nullptr;
};
extern GR_DeviceState g_DeviceState;

// Starts the device for the window at the size, with the header's option
// flags; false when it cannot start.
bool GR_D3D_Init(HostWindow* window, int width, int height, uint32_t optionFlags);
bool CreateD3DDevice(HostWindow* window, int width, int height, uint32_t flags);
bool GR_D3D_ResetDevice();
// Frees every surface, resets the device and restores the render state.
bool GR_ResetDisplay();
// A pending window size is applied to the window and the back buffer.
void GR_ApplyWindowSize();
void GR_SetScreenSize(int width, int height);
void GR_GetScreenSize(int* width, int* height);
// The back-buffer pixel at (x, y) as a script colour with the pixel's alpha
// in bits 24-31; 0 when it cannot be read.
uint32_t GR_GetScreenPixel(int x, int y);
// Before a modal dialog: shows a still hidden main window and, in full
// screen, leaves full screen and resets the device.
bool GR_D3D_ApplyPendingReset();
// Frees the device's default texture, surfaces and buffers, and the device.
void GR_Shutdown();
bool GR_ShadersSupported();
// Releases the device and its interface.
int GR_D3D_Release();

// Fog the device supports: none, per pixel (table) or per vertex.
constexpr int FOG_MODE_NONE = 0;
constexpr int FOG_MODE_TABLE = 1;
constexpr int FOG_MODE_VERTEX = 2;
int GR_D3D_GetFogMode();
// Clears the bound targets (flags: 1 colour, 2 depth, 4 stencil); colour is
// a script colour with alpha in the top byte. Only inside a frame.
void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);
void GR_D3D_InitLayer();


// The frame cycle.
extern int32_t g_FrameDepth;          // 1 inside a frame
extern int64_t g_LastPresentTime;     // microseconds of the last wait and present
// The frame loop's pacing, read by the alternate-sync wait: a hook up to the
// window (its pending resize); the loop's rate is the game speed.
struct GR_FramePacing {
    int (*displayChangeCountdown)();
};
extern GR_FramePacing g_FramePacing;
// The clock the frame cycle reads and sleeps by (the timing clock); tests put
// a fake one in.
struct GR_FrameClock {
    int64_t (*now)();  // microseconds
    void (*sleep)(int64_t microseconds);
};
extern GR_FrameClock g_FrameClock;
bool Start_Frame();
bool End_Frame(bool present);
void GR_D3D_BeginFrame();
void GR_D3D_EndFrame();
// Drawn over the frame before it ends (the debug overlay, which the
// application sets); null draws nothing.
extern void (*g_FrameOverlayDraw)();
void GR_WaitForVerticalBlank();
bool GR_D3D_Present();
bool GR_ShowWindowOnce();
// State of the alternate-sync pacing.
struct GR_SyncState {
    int64_t lastFrameTime = -1;
    int64_t drift = 0;
    bool windowNotShown = true;
};
extern GR_SyncState g_SyncState;
