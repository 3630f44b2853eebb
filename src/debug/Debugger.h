// The link to the authoring tool's debugger, as the rest of the runtime sees it.
#pragma once

class IBuffer;

// True while the debugger is connected (set by the link).
extern bool g_DebuggerConnected;
// While set, every console line is also queued for the debugger.
extern bool g_DebuggerForwardConsole;

bool DebuggerIsConnected();
// Queues console text for the debugger.
void DebuggerAppendOutput(const char* text);
// The error report the debugger shows while it holds the game; null clears it.
void DebuggerSetErrorText(const char* text);
// The queued console text as a debugger string (the empty text when none
// was queued); the queue is then emptied.
void Debug_WriteConsoleText(IBuffer* reply);
// The pending error report as a debugger string (the empty text when there
// is none); it is then cleared.
void Debug_WriteErrorText(IBuffer* reply);
// Holds the game paused while the debugger has it; returns when it resumes,
// steps, lets go or the window closes.
void DebuggerPauseLoop();
// Whether the debugger holds the game; a held game runs no frames.
bool DebuggerIsPaused();
void DebuggerSetPaused(bool paused);
// Holds the game where the interpreter stopped for the debugger.
void DebuggerHoldAtBreak();
// Start-up: opens the debugger link.
void DebugInitRemoteInterface();
// Empties the interpreter's breakpoint table.
void VM_Init();

// Services the debugger link once a frame.
void DebuggerUpdate();
