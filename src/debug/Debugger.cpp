#include "debug/Debugger.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/IBuffer.h"
#include "base/LayerHooks.h"
#include "base/Profiler.h"
#include "base/RunFlags.h"
#include "base/Timing.h"
#include "code/GameHeader.h"
#include "code/VM_Debug.h"
#include "debug/DebugLink.h"
#include "debug/Debug_Values.h"
#include "debug/Debugger_Server.h"
#include "host/Clock.h"
#include "host/SystemInfo.h"
#include "world/object/Instance.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "window/Input.h"
#include "window/Window_View.h"
#include "window/GameWindow.h"

bool g_DebuggerConnected = false;
bool g_DebuggerForwardConsole = false;

namespace {

// Console text waits here until a reply takes it; text that would not fit
// is dropped whole, so the debugger never sees half a line.
constexpr size_t kEchoCapacity = 32768;

// Console lines may come from any thread; the link takes them on its own.
std::mutex s_textLock;
std::string s_consoleText;
std::string s_errorText;

void WriteAndEmpty(IBuffer* reply, std::string& text) {
    std::lock_guard<std::mutex> hold(s_textLock);
    Debug_WriteString(reply, text.c_str());
    text.clear();
}

}  // namespace

bool DebuggerIsConnected() { return g_DebuggerConnected; }

void DebuggerAppendOutput(const char* text) {
    if (!text) return;
    std::lock_guard<std::mutex> hold(s_textLock);
    const size_t length = strlen(text);
    if (s_consoleText.size() + length < kEchoCapacity - 1) s_consoleText.append(text, length);
}

void DebuggerSetErrorText(const char* text) {
    std::lock_guard<std::mutex> hold(s_textLock);
    s_errorText = text ? text : "";
}

uint32_t Debug_MemoryFigure(const IBuffer* reply) {
    int64_t echoBytes = 0;
    {
        std::lock_guard<std::mutex> hold(s_textLock);
        echoBytes = (int64_t)s_consoleText.capacity();
    }
    const int64_t figure = (int64_t)Host_HeapBytesInUse() - DebugServer_ReceiveBufferBytes() -
                           (reply ? (int64_t)reply->size : 0) - echoBytes;
    return (uint32_t)std::clamp<int64_t>(figure, 0, UINT32_MAX);
}

void Debug_WriteConsoleText(IBuffer* reply) { WriteAndEmpty(reply, s_consoleText); }
void Debug_WriteErrorText(IBuffer* reply) { WriteAndEmpty(reply, s_errorText); }

// ---- Event tags and the frame-rate average ----

namespace {

struct Tag {
    uint16_t kind;
    std::string text;
};
std::vector<Tag> s_tags;
bool s_tagsWarned = false;

double s_fpsRealSum = 0;
int32_t s_framesCounted = 0;

}  // namespace

void DebuggerAddTag(DebuggerTagKind kind, const char* format, ...) {
    if (!g_IsVersion2 || g_GameHeader.noDebug) return;
    if ((int32_t)s_tags.size() >= DEBUGGER_TAG_LIMIT) {
        if (!s_tagsWarned)
            g_ThirdConsole->Output("Tag name array exceeds max length of %i per frame (reduce calls to debug_event)\n",
                                   DEBUGGER_TAG_LIMIT);
        s_tagsWarned = true;
        return;
    }
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    s_tags.push_back({(uint16_t)kind, text});
}

void Debug_WriteTags(IBuffer* reply) {
    const uint16_t count = (uint16_t)s_tags.size();
    reply->WriteRaw(&count, 2, 1);
    for (const Tag& tag : s_tags) {
        reply->WriteRaw(&tag.kind, 2, 1);
        Debug_WriteString(reply, tag.text.c_str());
    }
    s_tags.clear();
    s_tagsWarned = false;
}

int32_t Debug_TakeAverageFpsReal() {
    const double average = s_framesCounted > 0 ? s_fpsRealSum / s_framesCounted : NAN;
    s_fpsRealSum = 0;
    s_framesCounted = 0;
    // What the processor's conversion gives for a quotient that is no number.
    return std::isfinite(average) && std::fabs(average) < 2147483648.0 ? (int32_t)average : INT32_MIN;
}

// ---- The link ----

namespace {

DebugLink* s_link = nullptr;
bool s_paused = false;
// Set at start-up: the first room is entered only once a debugger resumes.
bool s_waitForDebugger = false;
// Set while requests are being run: a watch that runs long enough to poll
// the link does not run the link again inside itself.
bool s_servicing = false;
// Set while the pause loop runs: a hold asked for inside it (by code that a
// request runs) returns at once, so no pause loop runs inside another.
bool s_inPauseLoop = false;
// Requests being run: the link they came on is in use until they return.
int32_t s_requestsRunning = 0;
int64_t s_lastService = 0;

// Runs every request waiting on the link (the server reads what came in
// first); lets the client go once it has gone.
void ServiceLink() {
    DebugServer_Process();
    std::vector<uint8_t> packet;
    while (s_link && s_link->Receive(packet)) {
        ++s_requestsRunning;
        ProcessDebugPacket(s_link, packet);
        --s_requestsRunning;
    }
    if (s_link && !s_link->Connected()) DebuggerDetach();
}

}  // namespace

bool DebuggerAttach(DebugLink* link) {
    if (s_link || !link) return false;
    s_link = link;
    g_DebuggerConnected = true;
    g_DebuggerForwardConsole = true;
    return true;
}

void DebuggerDetach() {
    s_link = nullptr;
    s_paused = false;
    g_DebuggerConnected = false;
    g_DebuggerForwardConsole = false;
    VMBreakpoint_ClearAll();
    g_VMStep = VMStepState{};
    Debug_ForgetReferences();
}

bool DebuggerIsPaused() { return s_paused; }

bool DebuggerLinkInUse() { return s_requestsRunning > 0; }

void DebuggerEnableWait(bool wait) { s_waitForDebugger = wait; }
bool DebuggerWaitsForFirstRoom() { return s_waitForDebugger; }

bool DebuggerReleasesFirstRoom() {
    if (!s_waitForDebugger || s_paused || !g_RunState) return false;
    s_waitForDebugger = false;
    return true;
}
void DebuggerSetPaused(bool paused) { s_paused = paused; }

// ---- Picking an instance by a click while paused ----

namespace {

int32_t s_pickedInstance = -1;
uint8_t s_lastPickButton = 0;

// The first live instance of the current room, in its list's order, whose
// collision test holds at the room position.
int32_t InstanceAt(float x, float y) {
    if (!g_pCurrentRoom) return -1;
    for (CInstance* instance = g_pCurrentRoom->activeInstances.head; instance; instance = instance->next)
        if (!instance->destroyed && !instance->deactivated && instance->CollisionPoint(x, y, true))
            return instance->id;
    return -1;
}

}  // namespace

// The window procedure keeps the button and the pointer while the game does
// not step; a press is a pick.
void DebuggerPickInstance() {
    const uint8_t button = g_WindowInput.buttonHeld[0];
    if (button == s_lastPickButton) return;
    s_lastPickButton = button;
    if (!button) return;
    int32_t roomX = 0, roomY = 0;
    Window_ToRoom(g_WindowInput.pointerX, g_WindowInput.pointerY, roomX, roomY);
    s_pickedInstance = InstanceAt((float)roomX, (float)roomY);
}

int32_t DebuggerPickedInstance() { return s_pickedInstance; }

void DebuggerPauseLoop() {
    if (!s_link || s_inPauseLoop) return;
    s_inPauseLoop = true;
    s_paused = true;
    const bool servicing = s_servicing;
    s_servicing = true;
    // A closed window or a stop signal ends the run (the pump clears the run
    // state): the hold lets go and the game ends as it would unheld.
    while (s_paused && s_link && !g_MainWindowDestroyed && g_RunState) {
        DebuggerPickInstance();
        s_lastService = Timing_Time();
        g_BaseHooks.pumpMessages();
        if (!g_RunState) break;
        ServiceLink();
        if (s_paused) Host_SleepMilliseconds(1);
    }
    if (!g_RunState) s_paused = false;
    s_servicing = servicing;
    s_inPauseLoop = false;
    // The game runs on: what the handles named may go.
    Debug_ForgetReferences();
}

void DebuggerHoldAtBreak() { DebuggerPauseLoop(); }

void VM_Init() {
    VMBreakpoint_ClearAll();
}

// Once a frame: the requests that came in, with the code as it is (no break
// words), and the hold while the debugger has the game paused.
void DebuggerUpdate() {
    if ((!s_link && !DebuggerHasServer()) || s_servicing) return;
    s_lastService = Timing_Time();
    s_servicing = true;
    Debug_ForgetReferences();
    VMBreakpoint_RemoveAll();
    ServiceLink();
    if (s_paused) DebuggerPauseLoop();
    VMBreakpoint_InsertAll();
    s_servicing = false;
    DebugServer_Announce();
    if (s_paused) return;  // a held game counts no frames
    s_fpsRealSum += g_FrameTiming.fpsReal;
    ++s_framesCounted;
}

void DebuggerServiceOnce() {
    if (!s_link && !DebuggerHasServer()) return;
    const bool planted = VMBreakpoint_Planted();
    VMBreakpoint_RemoveAll();
    ServiceLink();
    if (planted) VMBreakpoint_InsertAll();
}

void DebuggerServiceFromCode() {
    if (Timing_Time() - s_lastService > 500000) DebuggerUpdate();
}
