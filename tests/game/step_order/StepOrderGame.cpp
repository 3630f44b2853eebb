// The step-order fixture game's routines and link module. Each step event
// says which event the runtime says is running and how deeply events nest;
// the bodies say where the motion update put them. On the first frame the
// first parent instance makes another; on the second the parent's instances
// run their user event from their step and the first one starts the still
// body moving; on the third it asks for the next room, which drops the rest
// of the step for all but the persistent keeper; on the fourth the keeper
// ends the game.
#include <cstdio>

#include "StepOrderImage.h"
#include "code/EventState.h"
#include "game/CompiledBody.h"
#include "game/GameImageData.h"

namespace {

constexpr int32_t FIRST_PARENT_ID = 100001;
constexpr int32_t STILL_BODY_ID = 100005;
constexpr int32_t PARENT_OBJECT = 0;
constexpr int32_t CREATION_FRAME = 1, NESTING_FRAME = 2, ROOM_CHANGE_FRAME = 3, GAME_END_FRAME = 4;

VariableLink g_id{"id", -1};
VariableLink g_x{"x", -1}, g_y{"y", -1}, g_xprevious{"xprevious", -1}, g_yprevious{"yprevious", -1};
VariableLink g_hspeed{"hspeed", -1}, g_gravity{"gravity", -1}, g_speed{"speed", -1};
VariableLink g_eventObject{"event_object", -1}, g_eventType{"event_type", -1}, g_eventNumber{"event_number", -1};
VariableLink* g_variableLinks[] = {&g_id,     &g_x,       &g_y,           &g_xprevious, &g_yprevious,  &g_hspeed,
                                   &g_gravity, &g_speed, &g_eventObject, &g_eventType, &g_eventNumber, nullptr};
FunctionLink g_eventPerform{"event_perform", 0}, g_roomGotoNext{"room_goto_next", 0}, g_gameEnd{"game_end", 0};
FunctionLink g_instanceCreate{"instance_create", 0};
FunctionLink* g_functionLinks[] = {&g_eventPerform, &g_roomGotoNext, &g_gameEnd, &g_instanceCreate, nullptr};

// Counted by the keeper's begin step.
int g_frame = 0;

int Whole(CInstance* self, const VariableLink& link) { return (int)kvl::BuiltinNumber(self, link); }

// "<what> <id>: event <object> <type> <number>, depth <nesting>"
void SayEvent(CInstance* self, const char* what) {
    printf("%s %d: event %d %d %d, depth %d\n", what, Whole(self, g_id), Whole(self, g_eventObject),
           Whole(self, g_eventType), Whole(self, g_eventNumber), g_EventNestingDepth);
    fflush(stdout);
}

void kvl_Object_oParent_Step_0(CInstance* self, CInstance* other) {
    StackTraceRecord trace("kvl_Object_oParent_Step_0", 0);
    RValue callResult;
    trace.line = 1;
    SayEvent(self, "step");
    if (g_frame == CREATION_FRAME && Whole(self, g_id) == FIRST_PARENT_ID) {
        // Made during the pass, the new instance first steps on the next frame.
        kvl::Local x = kvl::Real(0), y = kvl::Real(0), object = kvl::Real(PARENT_OBJECT);
        kvl::CallIgnoringResult(self, other, callResult, g_instanceCreate, {&x, &y, &object});
    }
    if (g_frame == NESTING_FRAME) {
        trace.line = 2;
        kvl::Local type = kvl::Real(7), number = kvl::Real(10);
        kvl::CallIgnoringResult(self, other, callResult, g_eventPerform, {&type, &number});
        SayEvent(self, "back in step");
        if (Whole(self, g_id) == FIRST_PARENT_ID) kvl::SetBuiltinOnTarget(STILL_BODY_ID, g_hspeed, kvl::Real(2));
    }
    trace.line = 3;
    if (g_frame == ROOM_CHANGE_FRAME && Whole(self, g_id) == FIRST_PARENT_ID) {
        kvl::CallIgnoringResult(self, other, callResult, g_roomGotoNext, {});
    }
}

void kvl_Object_oParent_Other_10(CInstance* self, CInstance* other) {
    StackTraceRecord trace("kvl_Object_oParent_Other_10", 0);
    trace.line = 1;
    SayEvent(self, "user 0");
}

void kvl_Object_oMover_Create_0(CInstance* self, CInstance* other) {
    StackTraceRecord trace("kvl_Object_oMover_Create_0", 0);
    trace.line = 1;
    kvl::SetBuiltin(self, g_hspeed, kvl::Real(1.5));
}

void kvl_Object_oFaller_Create_0(CInstance* self, CInstance* other) {
    StackTraceRecord trace("kvl_Object_oFaller_Create_0", 0);
    trace.line = 1;
    kvl::SetBuiltin(self, g_gravity, kvl::Real(0.5));
}

void kvl_Object_oBody_Step_2(CInstance* self, CInstance* other) {
    StackTraceRecord trace("kvl_Object_oBody_Step_2", 0);
    trace.line = 1;
    printf("body %d: at %g,%g from %g,%g, speed %g\n", Whole(self, g_id), kvl::BuiltinNumber(self, g_x),
           kvl::BuiltinNumber(self, g_y), kvl::BuiltinNumber(self, g_xprevious), kvl::BuiltinNumber(self, g_yprevious),
           kvl::BuiltinNumber(self, g_speed));
    fflush(stdout);
}

void kvl_Object_oKeeper_Step_1(CInstance* self, CInstance* other) {
    StackTraceRecord trace("kvl_Object_oKeeper_Step_1", 0);
    trace.line = 1;
    printf("frame %d\n", ++g_frame);
    fflush(stdout);
}

void kvl_Object_oKeeper_Step_0(CInstance* self, CInstance* other) {
    StackTraceRecord trace("kvl_Object_oKeeper_Step_0", 0);
    RValue callResult;
    trace.line = 1;
    SayEvent(self, "keeper step");
    trace.line = 2;
    if (g_frame == GAME_END_FRAME) kvl::CallIgnoringResult(self, other, callResult, g_gameEnd, {});
}

NativeEntry g_codeTable[STEP_ORDER_CODE_COUNT] = {
    {"kvl_Object_oParent_Step_0", kvl_Object_oParent_Step_0},
    {"kvl_Object_oParent_Other_10", kvl_Object_oParent_Other_10},
    {"kvl_Object_oMover_Create_0", kvl_Object_oMover_Create_0},
    {"kvl_Object_oFaller_Create_0", kvl_Object_oFaller_Create_0},
    {"kvl_Object_oBody_Step_2", kvl_Object_oBody_Step_2},
    {"kvl_Object_oKeeper_Step_1", kvl_Object_oKeeper_Step_1},
    {"kvl_Object_oKeeper_Step_0", kvl_Object_oKeeper_Step_0},
};

}  // namespace

void FillGameLinkRecord(GameLinkRecord* record) {
    record->image = const_cast<uint8_t*>(korvane_game_image_start);
    record->imageSize = GameImageData_Size();
    record->globalVariableCount = 0;
    record->instanceVariableCount = 0;
    record->codeCount = STEP_ORDER_CODE_COUNT;
    record->variableLinks = g_variableLinks;
    record->functionLinks = g_functionLinks;
    record->codeTable = g_codeTable;
    record->stackTraceHead = &g_StackTraceHead;
}
