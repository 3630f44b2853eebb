#include "debug/Debugger.h"

#include <mutex>
#include <string>

#include "base/IBuffer.h"
#include "base/LayerHooks.h"
#include "code/VM_Debug.h"
#include "debug/DebugLink.h"
#include "debug/Debug_Values.h"
#include "host/Clock.h"
#include "window/GameWindow.h"

bool g_DebuggerConnected = false;
bool g_DebuggerForwardConsole = false;

namespace {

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
    s_consoleText += text;
}

void DebuggerSetErrorText(const char* text) {
    std::lock_guard<std::mutex> hold(s_textLock);
    s_errorText = text ? text : "";
}

void Debug_WriteConsoleText(IBuffer* reply) { WriteAndEmpty(reply, s_consoleText); }
void Debug_WriteErrorText(IBuffer* reply) { WriteAndEmpty(reply, s_errorText); }

// ---- The link ----

namespace {

DebugLink* s_link = nullptr;
bool s_paused = false;
// Set while requests are being run: a watch that runs long enough to poll
// the link does not run the link again inside itself.
bool s_servicing = false;

// Runs every request waiting on the link; lets the client go once it has gone.
void ServiceLink() {
    std::vector<uint8_t> packet;
    while (s_link && s_link->Receive(packet)) ProcessDebugPacket(s_link, packet);
    if (s_link && !s_link->Connected()) DebuggerDetach();
}

}  // namespace

bool DebuggerAttach(DebugLink* link) {
    if (s_link || !link) return false;
    s_link = link;
    s_paused = false;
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
void DebuggerSetPaused(bool paused) { s_paused = paused; }

void DebuggerPauseLoop() {
    if (!s_link) return;
    s_paused = true;
    const bool servicing = s_servicing;
    s_servicing = true;
    while (s_paused && s_link && !g_MainWindowDestroyed) {
        g_BaseHooks.pumpMessages();
        ServiceLink();
        if (s_paused) Host_SleepMilliseconds(1);
    }
    s_servicing = servicing;
    // The game runs on: what the handles named may go.
    Debug_ForgetReferences();
}

void DebuggerHoldAtBreak() { DebuggerPauseLoop(); }

void DebugInitRemoteInterface() {}

void VM_Init() {
    VMBreakpoint_ClearAll();
}

// Once a frame: the requests that came in, with the code as it is (no break
// words), and the hold while the debugger has the game paused.
void DebuggerUpdate() {
    if (!s_link || s_servicing) return;
    s_servicing = true;
    Debug_ForgetReferences();
    VMBreakpoint_RemoveAll();
    ServiceLink();
    if (s_paused) DebuggerPauseLoop();
    VMBreakpoint_InsertAll();
    s_servicing = false;
}
