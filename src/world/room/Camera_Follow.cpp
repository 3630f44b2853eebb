// The cameras' part that reads the world: following an instance through the
// room, and running a camera's scripts with the script instance.
#include <cmath>

#include "base/RValue.h"
#include "code/EventState.h"
#include "code/GameHeader.h"
#include "code/GlobalInit.h"
#include "code/Script_Main.h"
#include "graphics/Camera.h"
#include "world/object/Instance.h"
#include "world/object/Object_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"

namespace {

// One axis of following: where the view edge goes so that the instance
// column `at` keeps `border` from the edges, then the room clamp and the
// speed limit.
float FollowAxis(float at, float position, float extent, float border, float roomExtent, float speed) {
    float next;
    if (2.0f * border >= extent) next = at - (float)(extent * 0.5);
    else if (position > at - border) next = at - border;
    else if (at + border > position + extent) next = at + border - extent;
    else next = position;
    if (next < 0.0f) next = 0.0f;
    if (next + extent > roomExtent) next = roomExtent - extent;
    if (speed >= 0.0f) {
        if (position > next && position - next > speed) next = position - speed;
        if (next > position && next - position > speed) next = position + speed;
    }
    return next;
}

// The first live instance a target names, or null.
CInstance* FollowedInstance(int32_t target) {
    auto live = [](CInstance* i) { return i && !i->destroyed && !i->deactivated; };
    if (target >= CAMERA_TARGET_FIRST_INSTANCE_ID) {
        CInstance* instance = Instance_FindById(target);
        return live(instance) ? instance : nullptr;
    }
    ObjectDef* def = Object_Data(target);
    if (!def) return nullptr;
    for (ObjectInstanceNode* n = def->descendantInstances.first; n; n = n->next)
        if (live(n->instance)) return n->instance;
    return nullptr;
}

}  // namespace

void CCamera::Update() {
    if (updateScript != -1) {
        RunScript(updateScript);
        return;
    }
    if (target < 0) {
        if (dirty) RebuildFromRectangle();
        return;
    }
    if (CInstance* instance = FollowedInstance(target)) Follow(instance);
}

void CCamera::Follow(CInstance* instance) {
    const CRoom* room = g_pCurrentRoom;
    if (!room) return;
    if (instance->bbox_dirty) instance->Compute_BoundingBox(true);
    const float ix = std::floor(instance->x), iy = std::floor(instance->y);
    viewX = FollowAxis(ix, viewX, viewWidth, borderX, (float)room->width, speedX);
    viewY = FollowAxis(iy, viewY, viewHeight, borderY, (float)room->height, speedY);
    RebuildFromRectangle();
}

void CCamera::RunScript(int32_t script) {
    if (script == -1) return;
    CInstance* self = nullptr;
    if (VariableListMode()) self = reinterpret_cast<CInstance*>(g_pGlobalObject);
    else self = g_CameraManager.ScriptInstance();
    if (!self) return;
    const int32_t savedObject = g_CurrentEvent.object;
    g_CurrentEvent.object = id;
    RValue result;
    Script_Run(script, self, self, 0, &result, nullptr);
    FreeRValue(result);
    g_CurrentEvent.object = savedObject;
}

void CCameraManager::CreateScriptInstance() {
    if (!m_scriptInstance) m_scriptInstance = new CInstance(0, 0, 0, -1, false);
}
