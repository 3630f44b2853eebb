#include "debug/DebugOverlay.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/Console.h"
#include "base/Timing.h"
#include "base/Text.h"
#include "code/GameHeader.h"
#include "code/Option.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Graphics_Image.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "host/audio/AudioDevice.h"
#include "sound/Audio_Main.h"
#include "window/GameWindow.h"
#include "window/Input.h"

namespace {

constexpr int32_t kMarkerCapacity = 1024;
constexpr int32_t kOpenCapacity = 20;
// The time the full render width spans: 1/15 s.
constexpr float kFrameScale = 66666.664f;
// Passes before the frame-rate statistics start counting.
constexpr int32_t kWarmUpFrames = 100;

struct Marker {
    int64_t start = 0, end = 0;
    uint32_t colour = 0;
    const char* label = "";
};

struct OverlayState {
    Marker markers[kMarkerCapacity];
    int32_t markerCount = 0;
    Marker* open[kOpenCapacity] = {};
    int32_t openDepth = 0;
    bool frameBegun = false;
    int64_t frameStart = 0;
    int32_t framesSeen = 0;
    DebugOverlayStats stats{INT_MAX, INT_MIN, 30};
    GR_DeviceTexture* font = nullptr;
    int32_t gestureTaps = 0;
};
OverlayState s_overlay;

// ---- Markers ----

// Opens the frame's "Total" marker without touching the draw counts.
void BeginMarkers() {
    s_overlay.frameBegun = true;
    s_overlay.frameStart = Timing_Time();
    s_overlay.markerCount = 0;
    s_overlay.openDepth = 0;
    DebugOverlay_BeginMarker(DEBUG_MARKER_TOTAL, "Total");
}

// A frame begun by its first marker counts its draws from there.
void BeginFrame() {
    g_TextureSwitches = 0;
    g_DrawCallCount = 0;
    BeginMarkers();
}

// ---- Statistics ----

// The frame rate over the whole frame (with the last present's wait), and
// fps_real over the frame's "Total" marker alone: from its first marker,
// normally the frame loop's wait, to this pass.
int32_t CountFrame() {
    const Marker& total = s_overlay.markers[0];
    const float work = float(total.end - total.start);
    const float withPresent = work + float(g_LastPresentTime);
    const int32_t frameRate = withPresent > 0 ? int32_t(1000000.0f / withPresent) : 0;
    if (work > 0) g_FrameTiming.fpsReal = 1000000.0f / work;
    DebugOverlayStats& stats = s_overlay.stats;
    if (s_overlay.framesSeen > kWarmUpFrames) {
        stats.minimum = std::min(stats.minimum, frameRate);
        stats.maximum = std::max(stats.maximum, frameRate);
        stats.average = (stats.average + frameRate) / 2;
    }
    ++s_overlay.framesSeen;
    return frameRate;
}

// ---- Drawing, in back-buffer pixels ----

constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// Script colour order (ABGR) to the device's (ARGB).
uint32_t DeviceColour(uint32_t colour) {
    return (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
}

void DrawRect(float x, float y, float width, float height, uint32_t deviceColour) {
    auto* v = static_cast<BatchVertexColour*>(GR_AllocVertices(PRIMITIVE_TRIANGLELIST, nullptr, FVF_COLOUR_VERTEX, 6));
    if (!v) return;
    const float x2 = x + width, y2 = y + height;
    const float corners[6][2] = {{x, y}, {x2, y}, {x, y2}, {x2, y}, {x2, y2}, {x, y2}};
    for (int i = 0; i < 6; ++i) v[i] = {corners[i][0], corners[i][1], 0, deviceColour};
}

const BuiltinGlyph* Glyph(unsigned char c) {
    if (c < BUILTIN_FONT_FIRST || c > BUILTIN_FONT_LAST) return nullptr;
    return &GR_BuiltinFontGlyphs()[c - BUILTIN_FONT_FIRST];
}

// Tabs stop at multiples of 64; a character outside the glyph table draws
// nothing and does not advance. Gives the width drawn.
int32_t DrawText(float x, float y, uint32_t colour, const char* text) {
    const float left = x;
    x = float(int32_t(x));
    y = float(int32_t(y));
    const uint32_t device = DeviceColour(colour);
    for (const char* p = text; *p; ++p) {
        const unsigned char c = (unsigned char)*p;
        if (c == '\t') {
            x = float((int32_t(x) + 63) / 64 * 64);
            continue;
        }
        const BuiltinGlyph* g = Glyph(c);
        if (!g) continue;
        if (c != ' ' && s_overlay.font) {
            auto* v = static_cast<BatchVertex*>(
                GR_AllocVertices(PRIMITIVE_TRIANGLELIST, s_overlay.font, FVF_TEXTURED_VERTEX, 6));
            if (v) {
                const float x2 = x + g->width, y2 = y + g->height;
                const float u1 = g->x / 256.0f, v1 = g->y / 128.0f;
                const float u2 = (g->x + g->width) / 256.0f, v2 = (g->y + g->height) / 128.0f;
                v[0] = {x, y, 0, device, u1, v1};
                v[1] = {x2, y, 0, device, u2, v1};
                v[2] = {x, y2, 0, device, u1, v2};
                v[3] = {x2, y, 0, device, u2, v1};
                v[4] = {x2, y2, 0, device, u2, v2};
                v[5] = {x, y2, 0, device, u1, v2};
            }
        }
        x += g->width;
    }
    return int32_t(x - left);
}

int32_t TextWidth(const char* text) {
    int32_t width = 0;
    for (const char* p = text; *p; ++p)
        if (const BuiltinGlyph* g = Glyph((unsigned char)*p)) width += g->width;
    return width;
}

void Print(float x, float y, uint32_t colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
void Print(float x, float y, uint32_t colour, const char* format, ...) {
    va_list list;
    va_start(list, format);
    const std::string text = StringVPrintf(format, list);
    va_end(list);
    DrawText(x, y, colour, text.c_str());
}

void PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...) {
    va_list list;
    va_start(list, format);
    const std::string text = StringVPrintf(format, list);
    va_end(list);
    for (const auto& [dx, dy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}})
        DrawText(x + float(dx), y + float(dy), outline, text.c_str());
    DrawText(x, y, colour, text.c_str());
}

void PrintCentred(float y, int32_t areaWidth, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void PrintCentred(float y, int32_t areaWidth, uint32_t colour, const char* format, ...) {
    va_list list;
    va_start(list, format);
    const std::string text = StringVPrintf(format, list);
    va_end(list);
    DrawText(float(areaWidth + 1 - TextWidth(text.c_str())) * 0.5f, y, colour, text.c_str());
}

int32_t RenderWidth() { return int32_t(g_DeviceState.backBufferWidth); }
int32_t RenderHeight() { return int32_t(g_DeviceState.backBufferHeight); }

// Each marker of the frame as a bar from y 10 to 20, later ones on top,
// then five ticks 1/60 s apart.
void DrawTimingBars() {
    const float width = float(RenderWidth());
    for (int32_t i = 0; i < s_overlay.markerCount; ++i) {
        const Marker& m = s_overlay.markers[i];
        const float x0 = float(m.start - s_overlay.frameStart) / kFrameScale * width;
        const float x1 = float(m.end - s_overlay.frameStart) / kFrameScale * width;
        DrawRect(x0, 10, x1 - x0, 10, DeviceColour(m.colour));
    }
    const int32_t quarter = RenderWidth() / 4;
    for (int32_t k = 0; k <= 4; ++k) DrawRect(float(k * quarter), 8, 1, 12, kWhite);
}

// One row per playing source from y 100: its name, current buffer, processed
// and queued counts, gain in 16.16 and sample offset, then a bar per queued
// buffer with the play position marked on the first.
void DrawAudioSources() {
    audio::AudioDevice& device = audio::Device();
    const float m3 = float(TextWidth("MMM")), m5 = float(TextWidth("MMMMM")), m8 = float(TextWidth("MMMMMMMM"));
    const float lineHeight = float(Glyph('M')->height);
    constexpr uint32_t kOutline = 0x0FF00000, kBarText = 0xFF0000FF;
    float y = 100;
    for (const uint32_t source : g_Audio.sources) {
        if (device.GetSourceState(source) != audio::SourceState::Playing) continue;
        const int32_t queued = device.QuerySource(source, audio::SourceQuery::BuffersQueued);
        const int32_t processed = device.QuerySource(source, audio::SourceQuery::BuffersProcessed);
        const int32_t buffer = device.QuerySource(source, audio::SourceQuery::Buffer);
        const float gain = device.GetSourceFloat(source, audio::SourceFloat::Gain);
        const int32_t offset = device.QuerySource(source, audio::SourceQuery::SampleOffset);
        const audio::BufferInfo info = device.GetBufferInfo(uint32_t(buffer));
        const float column = 2 * m8 + 10;
        PrintOutlined(10, y, kOutline, kWhite, "%d", int32_t(source));
        PrintOutlined(m8 + 10, y, kOutline, kWhite, "%d", buffer);
        PrintOutlined(column, y, kOutline, kWhite, "%d", processed);
        PrintOutlined(column + m3, y, kOutline, kWhite, "%d", queued);
        PrintOutlined(column + 2 * m3, y, kOutline, kWhite, "%d", int32_t(gain * 65536.0f));
        PrintOutlined(column + 2 * m3 + m5, y, kOutline, kWhite, "%08x", uint32_t(offset));
        float barX = 3 * m8 + 10 + 2 * m3 + m5;
        for (int32_t i = 0; i < queued; ++i, barX += 105) {
            DrawRect(barX, y, 100, lineHeight, kWhite);
            PrintOutlined(barX + 40, y, kOutline, kBarText, "%d", i);
            // An empty or unknown buffer has no position to mark.
            if (i == 0 && info.size > 0)
                DrawRect(barX + float(double(offset) * 100 * (info.bits / 8) * info.channels / info.size), y, 1,
                         lineHeight, 0xFF0000FF);
        }
        y += lineHeight;
    }
}

// The menu's places, in back-buffer pixels from the render width W.
constexpr int32_t kMenuHeight = 100;
constexpr float kCloseRightInset = 80, kCloseY = 80;

void DrawMenu() {
    const int32_t width = RenderWidth();
    DrawRect(0, 0, float(width), kMenuHeight, 0xC0000000);
    PrintCentred(40, width, kWhite, "Zizzle Games Runner v%d.%d(%d)[%s]%c", 1, 0, 999, "r32908", ' ');
    if (g_GameHeader.payload)
        PrintCentred(54, width, kWhite, "Game : %s v%d.%d", g_GameHeader.gameName ? g_GameHeader.gameName : "",
                     g_Options.versionMajor, g_Options.versionMinor);
    Print(float(width) - kCloseRightInset, kCloseY, kWhite, "CLOSE");
    if (g_DebugOverlayFlags & DEBUG_OVERLAY_SWITCHES) {
        Print(10, 10, kWhite, "FPS : %s", g_DebugOverlayFlags & DEBUG_OVERLAY_SHOWN ? "ON" : "OFF");
        Print(10, 30, kWhite, "AUDIO : %s", g_DebugOverlayFlags & DEBUG_OVERLAY_AUDIO ? "ON" : "OFF");
    }
}

// ---- Taps ----

struct Tap {
    uint8_t cellX, cellY, tolerance;
};
// Corners of the 10 x 10 grid over the render area: the first pattern opens
// the menu, the second unlocks its switches.
constexpr Tap kOpenMenu[7] = {{0, 0, 1}, {9, 0, 1}, {0, 9, 1}, {9, 9, 1}, {0, 0, 1}, {9, 0, 1}, {0, 9, 1}};
constexpr Tap kUnlockSwitches[8] = {{9, 9, 1}, {0, 9, 1}, {9, 0, 1}, {0, 0, 1},
                                    {9, 9, 1}, {0, 9, 1}, {9, 0, 1}, {0, 0, 1}};

// Advances the shared counter when the tap's cell matches the pattern's
// next tap; true when the pattern completes. Taps off the grid count nothing.
template <size_t N>
bool MatchGesture(int32_t x, int32_t y, const Tap (&taps)[N]) {
    // Without a back buffer there is no grid to tap on.
    if (RenderWidth() < 1 || RenderHeight() < 1) return false;
    const int32_t cellX = int32_t(float(x) / float(RenderWidth()) * 10);
    const int32_t cellY = int32_t(float(y) / float(RenderHeight()) * 10);
    if (x < 0 || y < 0 || cellX > 9 || cellY > 9) return false;
    const Tap& next = taps[s_overlay.gestureTaps];
    if (std::abs(cellX - next.cellX) > next.tolerance || std::abs(cellY - next.cellY) > next.tolerance) {
        s_overlay.gestureTaps = 0;
        return false;
    }
    if (++s_overlay.gestureTaps < int32_t(N)) return false;
    s_overlay.gestureTaps = 0;
    return true;
}

// The pointer in back-buffer pixels.
void PointerInOverlay(int32_t* x, int32_t* y) {
    const int32_t clientWidth = std::max(1, Window_GetClientWidth());
    const int32_t clientHeight = std::max(1, Window_GetClientHeight());
    *x = g_GameInput.pointerX[0] * RenderWidth() / clientWidth;
    *y = g_GameInput.pointerY[0] * RenderHeight() / clientHeight;
}

void HandleInput() {
    if (!IO_ButtonReleased(1, 0)) return;
    int32_t x, y;
    PointerInOverlay(&x, &y);
    int32_t& flags = g_DebugOverlayFlags;
    if (!(flags & DEBUG_OVERLAY_MENU)) {
        if (MatchGesture(x, y, kOpenMenu)) flags |= DEBUG_OVERLAY_MENU;
        return;
    }
    const int32_t width = RenderWidth();
    if (x > width - 80 && x < width - 16 && y >= 81 && y <= 95) {
        flags &= ~(DEBUG_OVERLAY_MENU | DEBUG_OVERLAY_SWITCHES);
        return;
    }
    if (!(flags & DEBUG_OVERLAY_SWITCHES)) {
        if (MatchGesture(x, y, kUnlockSwitches)) flags |= DEBUG_OVERLAY_SWITCHES;
    } else if (x >= 11 && x <= 73 && y >= 11 && y <= 25) {
        flags ^= DEBUG_OVERLAY_SHOWN;
    } else if (x > 10 && x < 74 && y > 30 && y < 46) {
        flags ^= DEBUG_OVERLAY_AUDIO;
    }
}

// Draws in back-buffer pixels over the whole target, then puts the view back.
template <typename Draw>
void InBackBufferPixels(Draw draw) {
    const GR_Transform2DState saved = g_Transform2D;
    GR_SetViewport(0, 0, RenderWidth(), RenderHeight());
    GR_SetView(0, 0, float(RenderWidth()), float(RenderHeight()), 0);
    draw();
    GraphicsFlush();
    GR_SetViewport(saved.viewportX, saved.viewportY, saved.viewportWidth, saved.viewportHeight);
    GR_SetView(saved.viewX, saved.viewY, saved.viewWidth, saved.viewHeight, saved.viewAngle);
}

}  // namespace

void DebugOverlay_BeginMarker(uint32_t colour, const char* label) {
    if (!s_overlay.frameBegun) BeginFrame();
    if (s_overlay.markerCount >= kMarkerCapacity) return;
    Marker& m = s_overlay.markers[s_overlay.markerCount++];
    m.start = m.end = Timing_Time();
    m.colour = colour;
    m.label = label;
    if (s_overlay.openDepth < kOpenCapacity) s_overlay.open[s_overlay.openDepth++] = &m;
}

void DebugOverlay_EndMarker() {
    if (s_overlay.openDepth <= 0) return;
    s_overlay.open[--s_overlay.openDepth]->end = Timing_Time();
}

void DebugOverlay_Draw() {
    // A frame no marker began is begun here, at its end: its draws are
    // already counted and stay so for the overlay and whoever reads them next.
    if (!s_overlay.frameBegun) BeginMarkers();
    DebugOverlay_EndMarker();
    s_overlay.openDepth = 0;
    const int32_t frameRate = CountFrame();
    HandleInput();
    const int32_t flags = g_DebugOverlayFlags;
    const int32_t textSwitches = int32_t(g_TextureSwitches), drawCalls = g_DrawCallCount;
    if (flags & (DEBUG_OVERLAY_SHOWN | DEBUG_OVERLAY_MENU | DEBUG_OVERLAY_AUDIO | DEBUG_OVERLAY_SYNC_GROUPS)) {
        if (!s_overlay.font) s_overlay.font = GR_D3D_CreateBuiltinTexture(BUILTIN_IMAGE_FONT);
        InBackBufferPixels([&] {
            if (flags & DEBUG_OVERLAY_SHOWN) {
                DrawTimingBars();
                PrintOutlined(0, 0, kBlack, kWhite, "%dfps\t\t(%d)(%d)", frameRate, textSwitches, drawCalls);
            }
            if (flags & DEBUG_OVERLAY_MENU) DrawMenu();
            if (flags & DEBUG_OVERLAY_AUDIO) DrawAudioSources();
            if (flags & DEBUG_OVERLAY_SYNC_GROUPS) Audio_DebugDraw();
        });
    }
    s_overlay.frameBegun = false;
}

void DebugOverlay_DrawRect(float x, float y, float width, float height, uint32_t argb) {
    DrawRect(x, y, width, height, argb);
}

void DebugOverlay_PrintOutlined(float x, float y, uint32_t outlineArgb, uint32_t argb, const char* text) {
    // The text routines take the script's colour order: red and blue swap back.
    PrintOutlined(x, y, DeviceColour(outlineArgb), DeviceColour(argb), "%s", text);
}

void DebugOverlay_Reset() { s_overlay = OverlayState{}; }

void DebugOverlay_PrintFPSStats() {
    const DebugOverlayStats& stats = s_overlay.stats;
    const char* dashes = "---------------------------------------------------------------\n";
    g_ReleaseConsole->Output("%s", dashes);
    g_ReleaseConsole->Output("minFPS, maxFPS, avgFPS\n");
    // A game that ended before a frame was counted has no rates: zeros, not
    // the extremes the minimum and maximum start from.
    if (stats.minimum > stats.maximum) g_ReleaseConsole->Output("0, 0, 0\n");
    else g_ReleaseConsole->Output("%d, %d, %d\n", stats.minimum, stats.maximum, stats.average);
    g_ReleaseConsole->Output("%s", dashes);
}
