/*
 * Builds a two-room game image in memory: header, objects, rooms, then empty chunks. Objects are
 * referred to by their place in the list given to the OBJT writer, and events name routines by
 * StepOrderCode, the index into the game's code table.
 */
#include "StepOrderImage.h"

#include "imagewriter/ImageWriter.h"

std::vector<uint8_t> BuildStepOrderImage() {
    constexpr uint32_t CREATE = 0, STEP = 3, OTHER = 7;
    constexpr uint32_t STEP_NORMAL = 0, STEP_BEGIN = 1, STEP_END = 2, USER_0 = 10;
    ImageWriter w;
    HeaderRecord header;
    header.fileName = "step_order";
    header.projectName = "StepOrder";
    header.majorVersion = 2;
    header.roomOrder = {0, 1};
    header.lastInstanceId = 100006;  // the last placed one: a made instance follows it
    WriteChunk_GEN8(w, header);
    ObjectRecord parent;
    parent.name = "oParent";
    parent.events = {{STEP, STEP_NORMAL, STEP_ORDER_CODE_PARENT_STEP},
                     {OTHER, USER_0, STEP_ORDER_CODE_PARENT_USER_0}};
    ObjectRecord child;
    child.name = "oChild";
    // Index 0 is oParent in the object list; with no events of its own, the child takes its step
    // and user event from there.
    child.parent = 0;
    ObjectRecord mover;
    mover.name = "oMover";
    mover.events = {{CREATE, 0, STEP_ORDER_CODE_MOVER_CREATE}, {STEP, STEP_END, STEP_ORDER_CODE_BODY_END_STEP}};
    ObjectRecord faller;
    faller.name = "oFaller";
    faller.events = {{CREATE, 0, STEP_ORDER_CODE_FALLER_CREATE}, {STEP, STEP_END, STEP_ORDER_CODE_BODY_END_STEP}};
    ObjectRecord still;
    still.name = "oStill";
    still.events = {{STEP, STEP_END, STEP_ORDER_CODE_BODY_END_STEP}};
    ObjectRecord keeper;
    keeper.name = "oKeeper";
    keeper.persistent = true;
    keeper.events = {{STEP, STEP_BEGIN, STEP_ORDER_CODE_KEEPER_BEGIN_STEP},
                     {STEP, STEP_NORMAL, STEP_ORDER_CODE_KEEPER_STEP}};
    WriteChunk_OBJT(w, {parent, child, mover, faller, still, keeper}, 17);
    RoomRecord first;
    first.name = "rmFirst";
    first.speed = 60;
    // The fields are x, y, object index and id: {30, 40, 4, 100005} is the still body at 30,40,
    // whose id the game repeats as STILL_BODY_ID.
    first.instances = {{0, 0, 0, 100001}, {0, 0, 1, 100002},     {10, 10, 2, 100003},
                       {20, 20, 3, 100004}, {30, 40, 4, 100005}, {0, 0, 5, 100006}};
    // Places no instances, so what steps here is the persistent keeper carried over from the first
    // room.
    RoomRecord second;
    second.name = "rmSecond";
    second.speed = 60;
    WriteChunk_ROOM(w, {first, second});
    // Compiled code carries no bytecode, variables or function names.
    for (const char* tag : {"CODE", "VARI", "FUNC"}) {
        w.BeginChunk(tag);
        w.EndChunk();
    }
    return w.Finish();
}
