// The missing-room fixture game's routines and link module: each says on
// standard output what it does.
#include <cstdio>

#include "MissingRoomImage.h"
#include "game/CompiledBody.h"
#include "game/GameImageData.h"
#include "world/room/Room_Command.h"

namespace {

// Flushes after the line, since output to a pipe is buffered in blocks and a process that stops
// abruptly would lose what it had said.
void Say(const char* text) {
    puts(text);
    fflush(stdout);
}

// Both lists hold just their null terminator: the routines here name no variables and call
// Command_GotoRoom directly, not through a link.
VariableLink* g_variableLinks[] = {nullptr};
FunctionLink* g_functionLinks[] = {nullptr};

void kvl_Object_oGoer_Create_0(CInstance* self, CInstance* other) {
    StackTraceRecord trace("kvl_Object_oGoer_Create_0", 0);
    trace.line = 1;
    Say("going to a missing room");
    Command_GotoRoom(MISSING_ROOM_INDEX);
    trace.line = 2;
    // Reached only if Command_GotoRoom returns, so this line shows that the request does not cut
    // the running event short.
    Say("create event goes on");
}

void kvl_Object_oGoer_Other_5(CInstance* self, CInstance* other) {
    StackTraceRecord trace("kvl_Object_oGoer_Other_5", 0);
    Say("room end");
}

void kvl_Object_oGoer_Other_3(CInstance* self, CInstance* other) {
    StackTraceRecord trace("kvl_Object_oGoer_Other_3", 0);
    Say("game end");
}

// Indexed by MissingRoomCode: the image's events hold these positions, so the order here and in
// the enum must change together.
NativeEntry g_codeTable[MISSING_ROOM_CODE_COUNT] = {
    {"kvl_Object_oGoer_Create_0", kvl_Object_oGoer_Create_0},
    {"kvl_Object_oGoer_Other_5", kvl_Object_oGoer_Other_5},
    {"kvl_Object_oGoer_Other_3", kvl_Object_oGoer_Other_3},
};

}  // namespace

void FillGameLinkRecord(GameLinkRecord* record) {
    record->image = const_cast<uint8_t*>(korvane_game_image_start);
    record->imageSize = GameImageData_Size();
    record->globalVariableCount = 0;
    record->instanceVariableCount = 0;
    record->codeCount = MISSING_ROOM_CODE_COUNT;
    record->variableLinks = g_variableLinks;
    record->functionLinks = g_functionLinks;
    record->codeTable = g_codeTable;
    record->stackTraceHead = &g_StackTraceHead;
}
