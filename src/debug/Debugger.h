// The link to the authoring tool's debugger, as the rest of the runtime sees it.
#pragma once
#include <cstdint>

#include "base/LayerHooks.h"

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
// While paused: a press of the left button in the window picks the first
// instance of the current room under the pointer (or none).
void DebuggerPickInstance();
// The id of the instance last picked; -1 when none.
int32_t DebuggerPickedInstance();
// Holds the game where the interpreter stopped for the debugger.
void DebuggerHoldAtBreak();
// How the command line asks for the debugger link: the port its server
// listens on (on 127.0.0.1; none when 0 or below), the port on 127.0.0.1
// where the announcement goes until a debugger connects (none when 0 or
// below), and whether the first room waits until a debugger lets the game go.
struct DebuggerOptions {
    int32_t port = 0;
    int32_t announcePort = 0;
    bool waitForDebugger = false;
};
void DebuggerConfigure(const DebuggerOptions& options);
// Start-up: opens the debugger link when the command line asked for it.
void DebugInitRemoteInterface();
// Teardown: closes the link and its server.
void DebuggerShutdown();
// Whether a debugger server listens (it may have no client yet).
bool DebuggerHasServer();
// Whether the first room waits for a debugger (only while a server listens).
bool DebuggerWaitsForFirstRoom();
// After the service: true once, when the debugger has let the waiting game
// go; the caller then enters the first room.
bool DebuggerReleasesFirstRoom();
// The bytes the process heap has in use, less the link's own buffers (the
// server's receive buffer, the reply being written, the console echo).
uint32_t Debug_MemoryFigure(const IBuffer* reply);
// From inside long bytecode runs: the service, at most every half second.
void DebuggerServiceFromCode();
// Around a modal dialog: while it is open a thread of its own keeps
// answering the debugger.
void DebuggerModalDialog(bool opening);

// Event tags the debugger collects with each frame update (at most 4096 a
// frame, each text at most 511 characters). Recorded only in games of the
// newer format whose header allows the debugger.
constexpr int32_t DEBUGGER_TAG_LIMIT = 4096;
void DebuggerAddTag(DebuggerTagKind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// u16 count, then each tag {u16 kind; string}; the tags are then forgotten.
void Debug_WriteTags(IBuffer* reply);
// The average fps_real over the frames counted since the last call (the
// 0x80000000 pattern when none was counted); the count starts again.
int32_t Debug_TakeAverageFpsReal();
// Empties the interpreter's breakpoint table.
void VM_Init();

// Services the debugger link once a frame.
void DebuggerUpdate();
