// Calls the base layer makes into the layers above it. Every hook starts as a
// default that needs nothing above; the application installs the real ones
// at start-up (InstallLayerHooks), before any game code runs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/Builtin.h"

class CProfiler;

// Kinds of the event tags the debugger collects with each frame update.
enum DebuggerTagKind : uint16_t {
    DEBUGGER_TAG_MESSAGE = 1,
    DEBUGGER_TAG_GAME = 2,
    DEBUGGER_TAG_SURFACE = 4,
};
struct RValue;
class tagIConsole;

struct BaseHooks {
    // The name of the running built-in, or null when none runs (allocation
    // context names, argument error messages).
    const char* (*currentFunctionName)();
    // The collector's marking of one value held by a container.
    void (*markValue)(const RValue& value, uint8_t* marks, int32_t markCount);
    // The name of an object index; null when it names none or the object
    // has no name (and by default).
    const char* (*objectName)(int32_t objectIndex);
    // One pass of the window's message pump (waits and modal dialogs).
    void (*pumpMessages)();

    // Console text for the debugger link, when it takes it.
    void (*forwardConsoleOutput)(const char* text);
    // The debugger link shows the error in place of the dialog: true when it
    // did (it was connected and has resumed).
    bool (*debuggerShowError)(const char* text);
    // Around a modal dialog (true before it opens, false once it closed):
    // the debugger link keeps answering meanwhile.
    void (*debuggerModalDialog)(bool opening);
    // An event tag for the debugger (messages, saves and loads, surfaces);
    // the text is formatted as printf does.
    void (*debuggerTag)(DebuggerTagKind kind, const char* format, ...);

    // The error report: its headline for the running event, and the chain of
    // calls under it.
    void (*formatErrorHeadline)(char* out, size_t size, const char* message, bool fatal);
    void (*writeCallChain)(tagIConsole& out);
    // Before a modal dialog: the display settles (a pending device reset).
    void (*beforeErrorDialog)();
    // After an error: held keys and buttons are forgotten.
    void (*clearInput)();
    // An error ended the game: the window is asked to quit.
    void (*postQuit)();

    // Files of the save area (secure maps): writing gives false on failure,
    // reading a new allocator block (released with MemFree) or null. By
    // default there is no save area.
    bool (*writeSaveFile)(const char* fileName, const void* bytes, int length);
    uint8_t* (*readSaveFile)(const char* fileName, int32_t* length);
    // The path of a file name in the save area; by default the name itself.
    bool (*savePath)(char* out, int size, const char* fileName);
    // The profiler's dump: its named report written to its dump path. By
    // default nothing is written.
    void (*writeProfilerReport)(const CProfiler& profiler);
    // The current room's speed (the game speed of older game data, see
    // base/GameSpeed.h); false when there is no room, and by default.
    bool (*currentRoomSpeed)(int32_t* speed);
};
extern BaseHooks g_BaseHooks;
