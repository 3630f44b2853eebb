// oSpawnPoint: on its own random timer, makes a wasp or a bug at its place
// while fewer than nine creatures live and none stands on the point.
#include "base/Random.h"
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "game/Game_Routines.h"
#include "world/object/Collision_Query.h"
#include "world/object/Function_Game.h"

using namespace game;

namespace {
constexpr int32_t MOST_CREATURES = 9;
}

KVL_EVENT(oSpawnPoint_Create_0) {
    StackTraceRecord trace("kvl_Object_oSpawnPoint_Create_0", 0);
    trace.line = 1;
    kvl::SetBuiltin(self, var::alarm, kvl::Real(IRandomRange(0, 120)), 0);
}

KVL_EVENT(oSpawnPoint_Alarm_0) {
    StackTraceRecord trace("kvl_Object_oSpawnPoint_Alarm_0", 0);
    trace.line = 1;
    const float x = (float)kvl::BuiltinNumber(self, var::x), y = (float)kvl::BuiltinNumber(self, var::y);
    if (Instance_NumberDirect(self, other, oEdible) < MOST_CREATURES &&
        !Position_MeetingDirect(self, other, x, y, oEdible)) {
        trace.line = 4;
        const int32_t draw = IRandomRange(1, 5);
        if (draw == 1) Instance_CreateDirect(x, y, oWasp);
        if (draw == 5) Instance_CreateDirect(x, y, oBug);
    }
    trace.line = 9;
    kvl::SetBuiltin(self, var::alarm, kvl::Real(IRandomRange(30, 120)), 0);
}
