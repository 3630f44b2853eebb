#include "debug/Debugger.h"

// No debugger link exists yet: nothing connects, so queued text, the error
// slot and the pause loop have no one to serve.
bool g_DebuggerConnected = false;
bool g_DebuggerForwardConsole = false;

bool DebuggerIsConnected() { return g_DebuggerConnected; }
void DebuggerAppendOutput(const char* text) {}
void DebuggerSetErrorText(const char* text) {}
void DebuggerPauseLoop() {}
void DebugInitRemoteInterface() {}
void VM_Init() {}

// No link is open yet, so there is nothing to service.
void DebuggerUpdate() {}
