/*
 * Creates, resets and releases the one rendering device, and keeps the back-buffer, window and
 * view sizes in g_DeviceState in step with it. GR_D3D_Init picks a size, calls CreateD3DDevice and
 * then sets the first render state and view. Later changes wait in g_DeviceState as a requested
 * size or the fullScreen flag until GR_D3D_ResetDevice turns them into new present parameters.
 * GR_Shutdown frees what lives on the device before GR_D3D_Release drops it. s_device owns the
 * device, while g_pD3DDevice is a plain pointer to it, null when there is none.
 */
#include "graphics/GR_Device.h"
#include "graphics/Graphics_Image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "base/MessageBox.h"
#include "base/RunFlags.h"
#include "graphics/Buffer_Vertex.h"
#include "graphics/Graphics_3D_Model.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/Display_Mode.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/GR_DisplayAdapters.h"
#include "graphics/GR_Surface.h"
#include "graphics/GR_TargetStack.h"
#include "graphics/GR_ReadBack.h"
#include "graphics/Matrix.h"
#include "graphics/RenderState.h"
#include "graphics/Graphics_Light.h"
#include "graphics/Shader_Main.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "host/DisplayAdapters.h"
#include "host/Window.h"
#include "host/gpu/gl/GLDevice.h"

gpu::Device* g_pD3DDevice = nullptr;
bool g_D3DPlainInterface = true;
bool g_TextureInterpolationOption = false;
bool g_CreateTexturesOnDemand = false;
int32_t g_DisplayAALevels = 0;
GR_DeviceOptions g_DeviceOptions;
GR_SwfAntiAlias g_SwfAntiAlias;
GR_DeviceState g_DeviceState;

namespace {

std::unique_ptr<gpu::Device> MakeGLDevice(HostWindow* window, const gpu::PresentParameters& params,
                                          std::string* error) {
    return gpu::CreateGLDevice(window, params, error);
}

GR_DeviceFactory s_factory = MakeGLDevice;
std::unique_ptr<gpu::Device> s_device;

constexpr uint32_t OPTION_FULL_SCREEN = 0x1;
constexpr uint32_t OPTION_VSYNC = 0x2;
constexpr uint32_t OPTION_SOFTWARE_VERTICES = 0x4;
constexpr uint32_t OPTION_INTERPOLATE = 0x8;

const char* const kColourDepthMessage =
    "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in your display "
    "properties and run again.";
const char* const kDeviceFailedMessage =
    "Failed to create Direct3D Device. Please check that your drivers are up-to-date. Alternatively try switching "
    "your computer to a lower resolution to reduce graphics memory requirements.";

uint32_t IntervalFor(bool sync) { return sync ? gpu::kPresentIntervalDefault : gpu::kPresentIntervalImmediate; }

// Uses g_DeviceState.params as they stand, so CreateD3DDevice can change them and call again after
// a refusal. A failed attempt leaves both s_device and g_pD3DDevice null.
bool TryCreate(HostWindow* window) {
    std::string error;
    s_device = s_factory(window, g_DeviceState.params, &error);
    g_pD3DDevice = s_device.get();
    return g_pD3DDevice != nullptr;
}

void ClearBlack() { GR_D3D_Clear(0, 1.0f, 0, 7); }

// The window size comes from the game image: a size no device can have
// (none, negative, or far beyond the screen) is brought into range rather
// than failing device creation and with it the process.
int SaneDeviceSize(int size, int screen) {
    // The upper bound is the screen size but at least 4096. On a 1920 wide screen a size of 0
    // becomes 1 and 9000 becomes 4096; on a 5120 wide screen 5000 is kept.
    const int largest = screen > 4096 ? screen : 4096;
    return size < 1 ? 1 : size > largest ? largest : size;
}

}  // namespace

void GR_SetDeviceFactory(GR_DeviceFactory factory) { s_factory = factory ? factory : MakeGLDevice; }

void GR_ResetRunSettings() {
    g_TextureInterpolationOption = false;
    g_CreateTexturesOnDemand = false;
    g_DeviceOptions = GR_DeviceOptions{};
    g_SwfAntiAlias = GR_SwfAntiAlias{};
    g_TextureGlobalScale = 1.0f;
    g_CornerIdFlag = false;
}

// The steps after CreateD3DDevice run even when it fails, and its result is handed back at the
// end. Only a colour depth other than 16 or 32 bits returns early, before a device is tried.
bool GR_D3D_Init(HostWindow* window, int width, int height, uint32_t flags) {
    GR_DeviceState& d = g_DeviceState;
    int clientWidth = width, clientHeight = height;
    if (window && Host_GetClientSize(window, &clientWidth, &clientHeight)) {
        // The window can only shrink the size asked for: with 1024x768 asked and a client area of
        // 800x900, the device gets 800x768.
        if (clientWidth < width) width = clientWidth;
        if (clientHeight < height) height = clientHeight;
    }
    int screenWidth, screenHeight;
    Host_PrimaryScreenSize(&screenWidth, &screenHeight);
    width = SaneDeviceSize(width, screenWidth);
    height = SaneDeviceSize(height, screenHeight);
    d.screenWidth = width;
    d.screenHeight = height;
    int depth = Host_DisplayColourDepth();
    if (depth != 16 && depth != 32) {
        ShowMessageBox(kColourDepthMessage);
        return false;
    }
    bool result = CreateD3DDevice(window, width, height, flags);
    float identity[16];
    Matrix_Identity(identity);
    GR_D3D_SetTransform(TRANSFORM_WORLD, identity);
    RenderStateManager::Init();
    GR_ApplyDefaultRenderState();
    ClearBlack();
    // Setting the viewport needs a device, and pending vertices are flushed before it changes. The
    // view below is set either way.
    if (g_pD3DDevice) {
        GraphicsFlush();
        GR_SetViewport(0, 0, d.backBufferWidth, d.backBufferHeight);
    }
    GR_SetView(0, 0, float(d.backBufferWidth), float(d.backBufferHeight), 0);
    GR_D3D_InitLayer();
    // Made once and kept until GR_Shutdown sets the id back to -1, so a second start without a
    // shutdown reuses it.
    if (d.whiteTextureId == -1) {
        const uint32_t white = 0xFFFFFFFFu;
        d.whiteTextureId = GR_Texture_Create(1, 1, &white, 4);
        d.whiteTexture = GR_Texture_Get(d.whiteTextureId);
    }
    return result;
}

// Fills d.params from the flags and options, then tries up to three sets of parameters. The
// windowed size and the mode are stored before the first try, the back-buffer and client sizes
// only once a device was made.
bool CreateD3DDevice(HostWindow* window, int width, int height, uint32_t flags) {
    GR_DeviceState& d = g_DeviceState;
    tagIConsole* log = g_DebugConsole;
    d.window = window;
    // A compositing desktop takes the place of the desktop window manager.
    if (g_DeviceOptions.compositor) {
        log->Output("Enable DwmEnableMMCSS\n");
        g_D3DPlainInterface = false;
    } else if (g_D3DPlainInterface) {
        g_DeviceOptions.alternateSync = false;
    }
    g_DeviceOptions.optionFlags = flags;

    d.vsync = (flags & OPTION_VSYNC) != 0;
    d.params = gpu::PresentParameters{};
    d.params.presentationInterval = IntervalFor(g_DeviceOptions.alternateSync || d.vsync);
    g_TextureInterpolationOption = (flags & OPTION_INTERPOLATE) != 0;
    for (uint8_t& stage : g_DrawSettings.interpolation) stage = g_TextureInterpolationOption;
    bool software = (flags & OPTION_SOFTWARE_VERTICES) || g_DeviceOptions.softwareVertexProcessing;

    log->Output(g_D3DPlainInterface ? "Create D3D9 interface\n" : "Create D3D9Ex interface\n");
    log->Output("Enumerate Adapters\n");
    EnumerateAdapters();
    Display_CheckAdapter();

    // The device goes on the adapter of the mode closest to the size asked
    // for; without modes, the first adapter.
    const DisplayModeRecord* mode = ChooseDisplayMode(width, height);
    d.adapter = mode ? mode->adapter : 0;
    d.fullScreen = (flags & OPTION_FULL_SCREEN) != 0;
    // A window, or full screen left later, has the size asked for.
    d.windowedWidth = width;
    d.windowedHeight = height;
    // Full screen takes the desktop size of the first adapter in the list, not the size of the
    // mode chosen above, which supplies only the adapter ordinal.
    if (d.fullScreen && g_AdapterCount > 0) {
        width = int(g_Adapters[0].desktopWidth);
        height = int(g_Adapters[0].desktopHeight);
    }
    log->Output("Selected Resolution: %dx%d\n", width, height);
    log->Output("Prepare to create device\n");

    bool alternate = g_DeviceOptions.alternateSync;
    d.params.backBufferWidth = uint32_t(width);
    d.params.backBufferHeight = uint32_t(height);
    d.params.backBufferFormat = gpu::Format::A8R8G8B8;
    // Alternate sync pairs two back buffers with the flip effect; otherwise there is one buffer
    // with the copy effect. The count and the effect have to change together.
    d.params.backBufferCount = alternate ? 2 : 1;
    d.params.swapEffect = alternate ? gpu::SwapEffect::FlipEx : gpu::SwapEffect::Copy;
    d.baseSwapEffect = int(d.params.swapEffect);
    d.params.multiSampleType = 0;
    d.params.windowed = !d.fullScreen;
    d.params.enableAutoDepthStencil = true;
    d.params.autoDepthStencilFormat = gpu::Format::D24S8;

    log->Output("Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, %s\n",
                software ? "Software vertex processing" : "Hardware vertex processing");
    bool made = TryCreate(window);
    // First fallback: alternate sync is switched off, and the interval then depends on the vsync
    // flag alone.
    if (!made && alternate) {
        g_DeviceOptions.alternateSync = false;
        d.params.presentationInterval = IntervalFor(d.vsync);
        d.params.backBufferCount = 1;
        d.params.swapEffect = gpu::SwapEffect::Copy;
        made = TryCreate(window);
    }
    // Last fallback: a 16-bit depth buffer, which has no stencil, and the discard effect. The size
    // stays the same.
    if (!made) {
        d.params.autoDepthStencilFormat = gpu::Format::D16;
        d.params.swapEffect = gpu::SwapEffect::Discard;
        log->Output("Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
        made = TryCreate(window);
    }
    if (!made) {
        // Start-up ends the run through its own failure path, which names
        // the reason, rather than the process ending here.
        ShowMessageBox(kDeviceFailedMessage);
        return false;
    }
    log->Output("Creating screen render target\n");
    d.backBufferWidth = width;
    d.backBufferHeight = height;
    d.clientWidth = width;
    d.clientHeight = height;
    log->Output("Get Device Caps\n");
    d.caps = gpu::DeviceCaps{};
    g_pD3DDevice->GetDeviceCaps(&d.caps);
    // The device layer offers no multisampled back buffers.
    g_DisplayAALevels = 0;
    // Kept between 1 and 4: a device that reports 0 gives 1, and one that reports 8 gives 4.
    d.maxRenderTargets = d.caps.numSimultaneousRTs == 0 ? 1 : d.caps.numSimultaneousRTs <= 4 ? int(d.caps.numSimultaneousRTs) : 4;
    d.requestedWidth = d.requestedHeight = -1;
    log->Output("Graphics initialisation end...\n");
    return true;
}

// Works out the size from the pending request, the window mode and the desktop, tries up to three
// sets of parameters, then brings the window, screen size, render state and lights back in line. A
// failed reset returns before the requested size is cleared, so the next call tries it again.
bool GR_D3D_ResetDevice() {
    GR_DeviceState& d = g_DeviceState;
    bool resized = false;
    // The remembered size is used once, in a window only, and gives way to a request that is
    // already pending.
    if (!d.fullScreen && d.rememberedWidth != -1) {
        resized = true;
        if (d.requestedWidth == -1) {
            d.requestedWidth = d.rememberedWidth;
            d.requestedHeight = d.rememberedHeight;
        }
        d.rememberedWidth = d.rememberedHeight = -1;
    }
    GR_D3D_PopAllTargets();
    gpu::Device* device = g_pD3DDevice;
    if (!device) return false;
    gpu::PresentParameters& p = d.params;
    p.presentationInterval = IntervalFor(g_DeviceOptions.alternateSync || d.vsync);
    int width = d.requestedWidth != -1 ? d.requestedWidth : d.backBufferWidth;
    int height = d.requestedWidth != -1 ? d.requestedHeight : d.backBufferHeight;
    if (!d.fullScreen) {
        p.windowed = true;
        // With no request the window goes back to its stored windowed size, for example after full
        // screen. With one, width and height already hold it, and the stored size follows once the
        // reset has worked.
        if (d.requestedWidth == -1) {
            d.clientWidth = width = d.windowedWidth;
            d.clientHeight = height = d.windowedHeight;
        }
    } else {
        p.windowed = false;
        if (g_AdapterCount > 0) {
            width = int(g_Adapters[0].desktopWidth);
            height = int(g_Adapters[0].desktopHeight);
        }
        d.backBufferWidth = width;
        d.backBufferHeight = height;
    }
    (void)resized;
    // The window takes the mode first, so the back buffer is made for the
    // size it ends up with.
    Host_SetFullScreen(d.window, d.fullScreen);
    if (d.fullScreen) {
        // Full screen is as big as the window became: without a window
        // manager it stays the size it was.
        int realWidth = 0, realHeight = 0;
        if (Host_GetClientSize(d.window, &realWidth, &realHeight) && realWidth > 0 && realHeight > 0) {
            d.backBufferWidth = d.clientWidth = width = realWidth;
            d.backBufferHeight = d.clientHeight = height = realHeight;
        }
    }
    // Parameters already on the flip effect keep it and their buffer count here; others are worked
    // out anew from alternateSync as it stands now.
    if (p.swapEffect != gpu::SwapEffect::FlipEx) {
        p.backBufferCount = g_DeviceOptions.alternateSync ? 2 : 1;
        p.swapEffect = g_DeviceOptions.alternateSync ? gpu::SwapEffect::FlipEx : gpu::SwapEffect(d.baseSwapEffect);
    }
    p.multiSampleType = uint32_t(d.multisample);
    p.backBufferWidth = uint32_t(width);
    p.backBufferHeight = uint32_t(height);
    gpu::DeviceResult r = device->Reset(p);
    if (gpu::Failed(r)) {
        g_ReleaseConsole->Output("Reset() Failed: %X\n", uint32_t(r));
        if (g_DeviceOptions.alternateSync) {
            g_DeviceOptions.alternateSync = false;
            p.presentationInterval = IntervalFor(d.vsync);
            p.swapEffect = gpu::SwapEffect(d.baseSwapEffect);
            p.backBufferCount = 1;
            r = device->Reset(p);
        }
        if (gpu::Failed(r)) {
            // The last try also changes baseSwapEffect and the multisample level in g_DeviceState,
            // so later resets start from these values.
            d.baseSwapEffect = 1;
            p.swapEffect = gpu::SwapEffect::Discard;
            p.multiSampleType = 0;
            d.multisample = 0;
            g_ReleaseConsole->Output("Change SWAP+Multisample type effect, try Reset() again\n");
            if (gpu::Failed(device->Reset(p))) return false;
        }
    }
    // In a window the back buffer becomes the requested size. In full screen it keeps its own
    // size, and the request is stored below as the windowed size for later.
    if (d.requestedWidth != -1) {
        if (!d.fullScreen) {
            d.backBufferWidth = d.requestedWidth;
            d.backBufferHeight = d.requestedHeight;
        }
        GR_SetScreenSize(d.backBufferWidth, d.backBufferHeight);
    }
    if (!d.fullScreen) {
        if (d.requestedWidth != -1) {
            d.windowedWidth = d.requestedWidth;
            d.windowedHeight = d.requestedHeight;
        }
        d.backBufferWidth = d.clientWidth = d.windowedWidth;
        d.backBufferHeight = d.clientHeight = d.windowedHeight;
        Host_SetClientSize(d.window, d.windowedWidth, d.windowedHeight);
        // keepPosition holds for one successful reset: it is cleared below, so the next one
        // centres the window unless the flag is set again.
        if (!d.keepPosition) Host_CentreWindow(d.window);
        GR_SetScreenSize(d.windowedWidth, d.windowedHeight);
    } else if (d.requestedWidth != -1) {
        d.windowedWidth = d.requestedWidth;
        d.windowedHeight = d.requestedHeight;
    }
    d.keepPosition = false;
    ClearBlack();
    d.requestedWidth = d.requestedHeight = -1;
    GR_ApplyDefaultRenderState();
    // The device forgets its lights on a reset.
    Light_Resend();
    return true;
}

// Surfaces are freed first, even if the reset then fails. The clear and the render-state step run
// only after a reset that worked.
bool GR_ResetDisplay() {
    GR_Surface_FreeAll();
    if (!GR_D3D_ResetDevice()) return false;
    ClearBlack();
    if (g_IsVersion2) RenderStateManager::MarkAllDirty();
    else GR_ApplyDefaultRenderState();
    return true;
}

void GR_ApplyWindowSize() {
    GR_DeviceState& d = g_DeviceState;
    // Acts only in a window with both dimensions requested. The request is left pending, so the
    // next GR_D3D_ResetDevice still sizes the back buffer from it.
    if (d.fullScreen || d.requestedWidth == -1 || d.requestedHeight == -1 || !d.window) return;
    Host_SetClientSize(d.window, d.requestedWidth, d.requestedHeight);
    GR_SetScreenSize(d.requestedWidth, d.requestedHeight);
}

// Caps the size at the primary screen before comparing it with the stored one, so asking twice for
// 3000x2000 on a 1920x1080 screen changes things at most once.
void GR_SetScreenSize(int width, int height) {
    int screenWidth, screenHeight;
    Host_PrimaryScreenSize(&screenWidth, &screenHeight);
    if (width > screenWidth) width = screenWidth;
    if (height > screenHeight) height = screenHeight;
    GR_DeviceState& d = g_DeviceState;
    if (width == d.screenWidth && height == d.screenHeight) return;
    d.screenWidth = width;
    d.screenHeight = height;
    if (g_pD3DDevice) {
        GraphicsFlush();
        GR_SetViewport(0, 0, width, height);
    }
    GR_SetView(0, 0, float(width), float(height), 0);
}

void GR_GetScreenSize(int* width, int* height) {
    *width = g_DeviceState.screenWidth;
    *height = g_DeviceState.screenHeight;
}

bool GR_D3D_ApplyPendingReset() {
    bool shown = GR_ShowWindowOnce();
    if (!g_DeviceState.fullScreen) return shown;
    // Cleared before the reset, because GR_D3D_ResetDevice picks window or full screen from this
    // flag.
    g_DeviceState.fullScreen = false;
    // A frame that is open is ended without a present and a new one started after the reset, so
    // the caller can go on drawing. The result is then that of Start_Frame.
    bool inFrame = g_FrameDepth == 1;
    if (inFrame) End_Frame(false);
    bool reset = GR_D3D_ResetDevice();
    if (inFrame) return Start_Frame();
    return reset;
}

int GR_D3D_Release() {
    GR_D3D_PopAllTargets();
    Shader_ReleaseDeviceShaders();  // before the device that made them
    // The shared pointer is cleared before the device is destroyed, so code that tests it during
    // the teardown finds no device.
    g_pD3DDevice = nullptr;
    s_device.reset();
    g_DeviceState.rememberedWidth = g_DeviceState.rememberedHeight = -1;
    // A restart makes a new, hidden window: it is shown at its first present.
    g_DeviceState.window = nullptr;
    g_SyncState = GR_SyncState{};
    return -1;
}

// What was made on the device is freed while the device still exists, which is why GR_D3D_Release
// comes last.
void GR_Shutdown() {
    GR_WaitForBuiltinImages();
    GR_Texture_Free(g_DeviceState.whiteTextureId);  // nothing when the table went first
    g_DeviceState.whiteTextureId = -1;
    g_DeviceState.whiteTexture = nullptr;
    GR_Surface_FreeAll();
    VertexBuffer_FreeAll();
    Model_FreeAll();
    GR_FreeBatchBuffers();
    GR_D3D_Release();
}

// The low 16 bits hold the version as a major and a minor byte: 0xFFFE0300 masks to 0x300, version
// 3.0, which passes, while 0x104 does not.
bool GR_ShadersSupported() {
    return (g_DeviceState.caps.vertexShaderVersion & 0xFFFF) >= 0x200 &&
           (g_DeviceState.caps.pixelShaderVersion & 0xFFFF) >= 0x200;
}

int GR_D3D_GetFogMode() {
    uint32_t caps = g_DeviceState.caps.rasterCaps;
    if (caps & gpu::kRasterCapsFogTable) return FOG_MODE_TABLE;
    if (caps & gpu::kRasterCapsFogVertex) return FOG_MODE_VERTEX;
    return FOG_MODE_NONE;
}

void GR_D3D_InitLayer() { g_FrameDepth = 0; }


uint32_t GR_GetScreenPixel(int x, int y) {
    int width = 0, height = 0;
    GR_GetScreenSize(&width, &height);
    int readWidth = 1, readHeight = 1;
    uint8_t* pixels = GR_D3D_GetBackBufferPixels(width, height, x, y, &readWidth, &readHeight);
    if (!pixels) return 0;
    // Stays 0 when the area read is empty. The buffer has to be freed in that case too.
    uint32_t argb = 0;
    if (readWidth > 0 && readHeight > 0) std::memcpy(&argb, pixels, 4);
    MEM_FREE(pixels);
    // Red and blue exchange places: a script colour with the alpha on top.
    return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
}
