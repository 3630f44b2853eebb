#include "debug/Debugger.h"

#include <mutex>
#include <string>

#include "base/IBuffer.h"
#include "debug/Debug_Values.h"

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

// No debugger link exists yet: nothing connects, so the pause loop has no
// one to serve.
void DebuggerPauseLoop() {}
void DebugInitRemoteInterface() {}
void VM_Init() {}

// No link is open yet, so there is nothing to service.
void DebuggerUpdate() {}
