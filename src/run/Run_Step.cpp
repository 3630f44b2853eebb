#include "run/Run_Step.h"

#include <cstring>

#include "base/GameSpeed.h"
#include "base/Profiler.h"

#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RunFlags.h"
#include "graphics/GR_Device.h"
#include "graphics/RenderState.h"
#include "io/Network.h"
#include "world/object/Collision.h"
#include "world/object/Event.h"
#include "code/EventState.h"
#include "world/object/GarbageCollector.h"
#include "world/object/Instance.h"
#include "world/object/InstanceChange.h"
#include "world/physics/Physics_World.h"
#include "platform/Function_Platform.h"
#include "platform/Steam_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "world/room/Room_Draw.h"
#include "base/FrameClock.h"
#include "base/Timing.h"
#include "window/Input.h"
#include "run/Korvane_StartUp.h"
#include "run/Run_Async.h"
#include "run/Run_Event.h"
#include "run/Run_SaveGame.h"
#include "window/GameWindow.h"
#include "sprite/Particle_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"


namespace {

constexpr int32_t OTHER_ANIMATION_END = 7;
constexpr int32_t OTHER_END_OF_PATH = 8;
constexpr int32_t STEP_NORMAL = 0;
constexpr int32_t STEP_BEGIN = 1;
constexpr int32_t STEP_END = 2;

StepStageHook g_StageHook = nullptr;
bool g_UsageReportDone = false;

// What the per-instance bookkeeping found out about the room's instances.
struct InstanceSurvey {
    bool someTimeline = false;
    bool somePath = false;
};

// The game speed that per-second sprites divide by; read once per pass.
// Older data's images count frames only.
double GameSpeedForImages() { return g_IsVersion2 ? GameSpeed_FramesPerSecond(0) : 0.0; }

// One step of the instance's animation, with the animation-end event on a wrap.
void AdvanceImageIndexAt(CInstance* instance, double fps) {
    // Most instances of a big room have no sprite: no look-up for them.
    const CSprite* sprite = instance->sprite_index >= 0 ? Sprite_Data(instance->sprite_index) : nullptr;
    instance->image_index = (float)((double)instance->image_index + ImageIndexIncrement(instance->image_speed, sprite, fps));
    if (WrapImageIndex(instance->image_index, sprite ? instance->GetImageNumber() : 0)) {
        PerformEventOn(instance, instance, EVENT_OTHER, OTHER_ANIMATION_END);
    }
}

// Ends a stage: the hook, the deferred lists, then whether the step goes on.
bool StageDone(const char* name) {
    if (g_StageHook) g_StageHook(name);
    UpdateActiveLists();
    return g_PendingRoomRequest == ROOM_REQUEST_NONE;
}

InstanceSurvey UpdateInstancesBeforeEvents() {
    InstanceSurvey survey;
    if (!g_pCurrentRoom) return survey;
    const double fps = GameSpeedForImages();
    // The animation-end event may change the list; the walk allows for it.
    g_pCurrentRoom->activeInstances.ForEach([&](CInstance* inst) {
        inst->xprevious = inst->x;
        inst->yprevious = inst->y;
        inst->path_positionprevious = inst->path_position;
        AdvanceImageIndexAt(inst, fps);
        survey.someTimeline |= inst->timeline_running != 0;
        survey.somePath |= inst->path_index >= 0;
    });
    return survey;
}

// The event stages; false when a room request stopped the step.
bool RunEventStages(const InstanceSurvey& survey) {
    HandleStep(STEP_BEGIN);
    if (!StageDone("begin step")) return false;
    Network_Poll();
    Steam_Process();
    if (!StageDone("network")) return false;
    if (survey.someTimeline) HandleTimelines();
    if (!StageDone("timelines")) return false;
    HandleAlarm();
    if (!StageDone("alarm")) return false;
    HandleKeyboard();
    if (!StageDone("keyboard")) return false;
    HandleJoystick();
    if (!StageDone("joystick")) return false;
    HandleMouse();
    if (!StageDone("mouse")) return false;
    HandleStep(STEP_NORMAL);
    if (!StageDone("step")) return false;
    bool physicsWorld = HandleInstanceMovement(survey.somePath);
    if (!StageDone("movement")) return false;
    HandleOther();
    if (!StageDone("other")) return false;
    HandleAsyncEvents();
    if (!StageDone("async")) return false;
    if (!physicsWorld) HandleCollision();  // a physics world raises its own contacts
    if (!StageDone("collision")) return false;
    HandleStep(STEP_END);
    return StageDone("end step");
}

void DrawAndScroll() {
    if (g_pCurrentRoom) g_pCurrentRoom->DeleteMarkedInstances();
    if (g_DrawEnabled) {
        DrawRoom();
        UpdateActiveLists();
    }
    if (g_StageHook) g_StageHook("draw");
    if (!g_UsageReportDone) {
        g_UsageReportDone = true;
        Platform_SendUsageReport();
    }
    if (g_pCurrentRoom) g_pCurrentRoom->ScrollBackgrounds();
    UpdateActiveLists();
    if (g_StageHook) g_StageHook("scroll");
    ++g_FrameCounter;
}

// A float's bits shifted past its sign: 0 for either zero, above
// 0xFF000000 for a NaN. Read as an integer, it needs no float compare.
uint32_t Magnitude(const float& value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits << 1;
}

// Whether the motion update leaves the instance as it is: no speed, no
// forces and no path add nothing to a position (a NaN one is set again).
bool Still(const CInstance* inst) {
    constexpr uint32_t infinity = 0xFF000000u;
    const uint32_t motion =
        Magnitude(inst->hspeed) | Magnitude(inst->vspeed) | Magnitude(inst->friction) | Magnitude(inst->gravity);
    return motion == 0 && inst->path_index < 0 && Magnitude(inst->x) <= infinity && Magnitude(inst->y) <= infinity;
}

// Only with a current room.
int32_t MovementSpeed() { return TruncToInt32(GameSpeed_FramesPerSecond(0)); }

}  // namespace

void Step_SetStageHook(StepStageHook hook) { g_StageHook = hook; }

void Step_ResetTiming(int64_t time) {
    g_FrameTiming.lastStepTime = time;
    g_FrameTiming.stepDeltaTime = 0;
}

void ResetDeferredLists() {
    for (int32_t i = 0; i < g_InstanceChangeCount; ++i) g_InstanceChangeArray[i]->object_change_queued = 0;
    g_InstanceChangeCount = 0;
    PendingCreates.count = 0;
}

void ApplyObjectChanges() {
    for (int32_t i = 0; i < g_InstanceChangeCount; ++i) g_InstanceChangeArray[i]->ApplyObjectChange();
    g_InstanceChangeCount = 0;
}

void InsertPendingCreates() {
    // Unlinking first keeps an instance listed twice from being inserted twice.
    InstanceList& active = g_pCurrentRoom->activeInstances;
    for (int32_t i = 0; i < PendingCreates.count; ++i) {
        if (!PendingCreates.items[i]->deactivated) active.Unlink(PendingCreates.items[i]);
    }
    for (int32_t i = 0; i < PendingCreates.count; ++i) {
        CInstance* inst = PendingCreates.items[i];
        // An entry listed twice is in the list already after its first insertion.
        if (!inst->deactivated && !inst->previous && active.head != inst) active.InsertByDepth(inst);
    }
    PendingCreates.count = 0;
}

void UpdateActiveLists() {
    ProfileScope section(PROFILE_UPDATE_ACTIVE_LISTS);
    if (g_InstanceActivateCount > 0) {
        if (g_pCurrentRoom) g_pCurrentRoom->UpdateActivation();
        g_InstanceActivateCount = 0;
    }
    if (g_InstanceChangeCount > 0) ApplyObjectChanges();
    if (PendingCreates.count > 0) {
        if (g_pCurrentRoom) InsertPendingCreates();
        else PendingCreates.count = 0;
    }
}

double ImageIndexIncrement(float imageSpeed, const CSprite* sprite, double fps) {
    if (!g_IsVersion2 || !sprite) return imageSpeed;
    if (sprite->playbackSpeedType == SPRITE_SPEED_PER_GAME_FRAME) return (double)imageSpeed * sprite->playbackSpeed;
    return ((double)sprite->playbackSpeed / (float)fps) * imageSpeed;
}

bool WrapImageIndex(float& index, int frames) {
    // Without frames there is no animation to end.
    if (frames <= 0) return false;
    if (TruncToInt64(index) >= frames) {
        index = (float)((double)index - frames);
        return true;
    }
    if (index < 0) {
        index = (float)((double)index + frames);
        return true;
    }
    return false;
}

bool HandleInstanceMovement(bool somePath) {
    ProfileScope section(PROFILE_HANDLE_INSTANCE_MOVEMENT);
    if (!g_pCurrentRoom) return false;
    if (g_pCurrentRoom->physicsWorld) {
        g_pCurrentRoom->physicsWorld->Update(MovementSpeed(), somePath);
        return true;
    }
    uint64_t passStamp = DispatchCounter++;
    g_pCurrentRoom->activeInstances.ForEach([passStamp](CInstance* inst) {
        if (Still(inst)) return;
        inst->ApplyFrictionGravity();
        // FollowPath does nothing without a path; most instances have none.
        if (inst->path_index >= 0 && inst->FollowPath() && inst->create_stamp <= passStamp) {
            PerformEventOn(inst, inst, EVENT_OTHER, OTHER_END_OF_PATH);
        }
        inst->SetPosition((float)((double)inst->x + inst->hspeed), (float)((double)inst->y + inst->vspeed));
    });
    return false;
}

void DoAStep() {
    int64_t now = FrameClock_Current().Now();
    g_FrameTiming.stepDeltaTime = now - g_FrameTiming.lastStepTime;
    g_FrameTiming.lastStepTime = now;

    GarbageCollect();
    RenderStateManager::MarkAllDirty();
    Game_ApplyPendingLoad();
    IO_Update();
    Platform_Tick();
    if (Window_FrozenForFocus()) return;

    InstanceSurvey survey = UpdateInstancesBeforeEvents();
    if (g_pCurrentRoom) g_pCurrentRoom->UpdateLayers();
    if (!RunEventStages(survey)) return;
    ParticleSystem_UpdateAll();
    DrawAndScroll();
}
