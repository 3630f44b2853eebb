/*
 * Writes the interpreter's and the room's state into a reply as blocks in a fixed order. The
 * blocks carry no tags, so a reader finds one only by reading those before it, and a part that is
 * switched off still writes a zero count or a mark to keep its place. Debug_WriteVMState starts
 * with the current run and adds the shared blocks, while Debug_WriteGameState sends a shorter set.
 * Building a reply has effects: values may hand out new references, and the console and error
 * texts are emptied once written.
 */
#include "debug/Debug_VMState.h"

#include "base/IBuffer.h"
#include "base/Support_Data_Structures.h"
#include "code/CodeHooks.h"
#include "code/Code_Main.h"
#include "code/VMBuffer.h"
#include "code/VM_Arguments.h"
#include "code/VM_Exec.h"
#include "debug/Debug_Instance.h"
#include "debug/Debug_Values.h"
#include "debug/Debugger.h"
#include "graphics/DrawColour.h"
#include "graphics/GR_Surface.h"
#include "graphics/RenderState.h"
#include "graphics/Transform2D.h"
#include "world/object/Instance.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"

uint64_t Debug_CodeReference(const CCode* code) {
    if (!code || !code->code || !code->code->words) return 0;
    // startOffset counts bytes and words are four bytes wide, so an offset of 64 is word 16.
    const uint32_t* first = code->code->words + code->startOffset / 4;
    // The cast through intptr_t sign-extends a 32-bit address, so 0x80001000 goes out as
    // 0xFFFFFFFF80001000.
    return (uint64_t)(int64_t)(intptr_t)first;
}

int32_t Debug_RunPosition(const VMExec* run) {
    // The run's position has moved past the instruction it is at.
    return run->ip && run->ip > run->instructions ? run->ip[-1].pc : 0;
}

namespace {

uint32_t InstanceId(const CInstance* instance) { return instance ? (uint32_t)instance->id : 0; }

void WriteArguments(IBuffer* reply, int32_t count, const RValue* arguments) {
    // The count is corrected before it is written, so it matches the records that follow even when
    // there is no argument array.
    if (!arguments || count < 0) count = 0;
    reply->WriteUInt32((uint32_t)count);
    for (int32_t i = 0; i < count; ++i) Debug_WriteValue(arguments[i], reply);
}

}  // namespace

void Debug_WriteCallStack(IBuffer* reply, const VMExec* run, bool on) {
    // The mark stands where the argument count would be, and nothing else of the block follows it.
    if (!on) return (void)reply->WriteUInt32(DEBUG_CALL_STACK_OFF);
    // The arguments installed for a script call are the innermost run's.
    WriteArguments(reply, g_VMArgumentCount, g_pVMArguments);
    DebugCountPatch frames(reply);
    for (int32_t level = run->depth - 1; level >= 0; --level) {
        const VMFrame& frame = run->frames[level];
        // A frame without code ends the list early, so the frame count is patched in afterwards
        // and not taken from depth.
        if (!frame.code) break;
        reply->WriteInt64((int64_t)Debug_CodeReference(frame.code));
        reply->WriteUInt32(frame.resume ? (uint32_t)frame.resume->pc : 0);
        reply->WriteUInt32(InstanceId(frame.self));
        reply->WriteUInt32(InstanceId(frame.other));
        // argsFromTop is a distance back from stackTop: with 5 and an argCount of 2, the values at
        // stackTop - 5 and stackTop - 4 are written. A negative distance means no arguments and
        // gives the count 0.
        WriteArguments(reply, frame.argCount, frame.argsFromTop >= 0 ? run->stackTop - frame.argsFromTop : nullptr);
        Debug_WriteSlotVariables(reply, frame.locals, true, DEBUG_LOCAL_VARIABLE_BASE);
        frames.Count();
    }
    frames.Finish();
}

void Debug_WriteInstanceList(IBuffer* reply, bool on) {
    DebugCountPatch list(reply);
    if (on && g_pCurrentRoom) {
        for (CInstance* instance = g_pCurrentRoom->activeInstances.head; instance; instance = instance->next) {
            reply->WriteUInt32((uint32_t)instance->id);
            reply->WriteUInt32((uint32_t)instance->object_index);
            list.Count();
        }
    }
    list.Finish();
}

void Debug_WriteContainerCounts(IBuffer* reply) {
    for (int32_t count : {g_Ds.lists.count, g_Ds.stacks.count, g_Ds.maps.count, g_Ds.queues.count, g_Ds.priorities.count,
                          g_Ds.grids.count})
        reply->WriteUInt32((uint32_t)count);
}

void Debug_WriteRenderStates(IBuffer* reply, bool on) {
    if (!on) return (void)reply->WriteUInt32(0);
    // This word must match the number of words that follow, so another field written here needs
    // the 3 raised too.
    reply->WriteUInt32(RENDER_STATE_COUNT - 1 + 3);
    RenderStateManager::WriteRenderStates(reply);
    reply->WriteUInt32(g_DrawColour);
    reply->WriteUInt32(g_DrawAlpha);
    reply->WriteUInt32(GR_Get3DMode() ? 1 : 0);
}

void Debug_WriteSurfaces(IBuffer* reply, bool on) {
    if (!on) return (void)reply->WriteUInt32(0);
    const std::vector<int32_t> ids = GR_Surface_Ids();
    // The number of surfaces goes out twice, around the application surface's id: ids 3 and 5 give
    // 2, that id, 2, 3, 5. Without surfaces the first 0 is the whole block.
    reply->WriteInt32((int32_t)ids.size());
    if (ids.empty()) return;
    reply->WriteInt32(g_ApplicationSurface.id);
    reply->WriteUInt32((uint32_t)ids.size());
    for (int32_t id : ids) reply->WriteUInt32((uint32_t)id);
}

namespace {

// The interpreter's part of the paused body: its run's code, position,
// instances, locals, self record and call stack, or the mark of no run.
void WriteRunState(IBuffer* reply, const VMExec* run, int32_t flags) {
    // The mark takes the place of the code reference, and the reply goes on directly with the
    // block after the run's.
    if (!run) return (void)reply->WriteInt64((int64_t)DEBUG_NO_RUN);
    reply->WriteInt64((int64_t)Debug_CodeReference(run->code));
    reply->WriteUInt32((uint32_t)Debug_RunPosition(run));
    reply->WriteUInt32(InstanceId(run->self));
    reply->WriteUInt32(InstanceId(run->other));
    Debug_WriteSlotVariables(reply, run->locals, flags & DEBUG_STATE_LOCALS, DEBUG_LOCAL_VARIABLE_BASE);
    if ((flags & DEBUG_STATE_SELF) && run->self) {
        reply->WriteUInt32(1);
        Debug_WriteInstance(reply, run->self);
    } else {
        reply->WriteUInt32(0);
    }
    Debug_WriteCallStack(reply, run, flags & DEBUG_STATE_CALL_STACK);
}

}  // namespace

void Debug_WriteVMState(IBuffer* reply, int32_t flags) {
    WriteRunState(reply, g_pCurrentExec, flags);
    Debug_WriteGlobals(reply, flags & DEBUG_STATE_GLOBALS);
    Debug_WriteConsoleText(reply);
    Debug_WriteContainerCounts(reply);
    Debug_WriteInstanceList(reply, flags & DEBUG_STATE_INSTANCES);
    Debug_WriteRenderStates(reply, flags & DEBUG_STATE_RENDER_STATES);
    Debug_WriteSurfaces(reply, flags & DEBUG_STATE_SURFACES);
    Debug_WriteErrorText(reply);
}

void Debug_WriteGameState(IBuffer* reply, int32_t flags) {
    Debug_WriteGlobals(reply, flags & DEBUG_STATE_GLOBALS);
    Debug_WriteContainerCounts(reply);
    Debug_WriteInstanceList(reply, flags & DEBUG_STATE_INSTANCES);
}
