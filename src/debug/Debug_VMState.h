// The state of the game for the remote debugger: the interpreter's run with
// its call stack and locals, the globals, the container tables and the
// instances of the room, switched part by part by a flags word.
#pragma once
#include <cstdint>

class CCode;
class IBuffer;
struct VMExec;

// Bits of the state request's flags word.
constexpr int32_t DEBUG_STATE_INSTANCES = 1;
constexpr int32_t DEBUG_STATE_RENDER_STATES = 2;
constexpr int32_t DEBUG_STATE_SURFACES = 4;
constexpr int32_t DEBUG_STATE_GLOBALS = 8;
constexpr int32_t DEBUG_STATE_LOCALS = 16;
constexpr int32_t DEBUG_STATE_SELF = 32;
constexpr int32_t DEBUG_STATE_CALL_STACK = 64;

// What a switched-off call stack is, and the state of no running bytecode.
constexpr uint32_t DEBUG_CALL_STACK_OFF = 0xFFFFFFFF;
constexpr uint64_t DEBUG_NO_RUN = ~(uint64_t)0;

// A bytecode code unit's reference: the address of its first instruction
// word; the same for the unit wherever it is named. 0 for none.
uint64_t Debug_CodeReference(const CCode* code);
// Byte offset of the instruction the run is at, from its unit's first word.
int32_t Debug_RunPosition(const VMExec* run);

// The body while the game is paused (everything after the memory figure).
void Debug_WriteVMState(IBuffer* reply, int32_t flags);
// The body while it runs: globals, container table sizes, instances.
void Debug_WriteGameState(IBuffer* reply, int32_t flags);
// The run's current arguments, then its frames innermost first, each with
// the caller's code, resume position, self, other, arguments and locals.
void Debug_WriteCallStack(IBuffer* reply, const VMExec* run, bool on);
// u32 count, then {u32 id; u32 object index} per instance of the room.
void Debug_WriteInstanceList(IBuffer* reply, bool on);

// Blocks of the state body: the slots of the six container tables (list,
// stack, map, queue, priority, grid), the render states and the surfaces.
void Debug_WriteContainerCounts(IBuffer* reply);
void Debug_WriteRenderStates(IBuffer* reply, bool on);
void Debug_WriteSurfaces(IBuffer* reply, bool on);
