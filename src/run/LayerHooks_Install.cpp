/*
 * Connects the lower layers to the code above them by filling their hook tables and function
 * pointers, so that errors, script lookups, overlays and saved games can call upwards. The small
 * functions in the unnamed namespace adapt existing state or calls to the shape a hook needs, and
 * InstallLayerHooks stores them next to functions that already fit. Nearly all of it is only
 * stored at that point. The adapters read globals such as the current event, the stack trace and
 * the current room when they are called, so they can be installed before a game exists.
 */
#include "io/LoadSave.h"
#include "run/LayerHooks_Install.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Console.h"
#include "base/EventNames.h"
#include "base/LayerHooks.h"
#include "io/Function_File.h"
#include "io/Function_FileRoutines.h"
#include "io/Network.h"
#include "io/Profiler_Report.h"
#include "code/CodeHooks.h"
#include "code/Code_Function.h"
#include "code/EventState.h"
#include "code/Option.h"
#include "code/Script_Main.h"
#include "code/StackTrace.h"
#include "code/TimeLine_Main.h"
#include "code/Variable_BuiltIn.h"
#include "debug/DebugOverlay.h"
#include "debug/Debug_Expression.h"
#include "debug/Debugger.h"
#include "debug/Debugger_Server.h"
#include "graphics/GR_Device.h"
#include "graphics/DrawColour.h"
#include "graphics/Function_Graphic.h"
#include "graphics/RoomExtent.h"
#include "graphics/ShaderCompileFailure.h"
#include "graphics/GR_Surface.h"
#include "graphics/Shader_Main.h"
#include "world/object/Function_ResourceObject.h"
#include "world/object/GarbageCollector.h"
#include "world/object/Event.h"
#include "world/object/Instance.h"
#include "world/object/Instance_Skeleton.h"
#include "world/object/InstanceWalk.h"
#include "world/object/Object_Class.h"
#include "world/object/Object_Main.h"
#include "world/object/Path_Main.h"
#include "platform/Extension_Main.h"
#include "platform/Platform_Constants.h"
#include "world/room/Function_Room.h"
#include "world/room/Layer_Particles.h"
#include "world/room/Room_Draw.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "base/Timing.h"
#include "window/Input.h"
#include "run/Run_Event.h"
#include "run/Korvane_CommandLine.h"
#include "run/Korvane_Main.h"
#include "run/Run_Room.h"
#include "run/Run_SaveGame.h"
#include "window/GameWindow.h"
#include "window/Window_View.h"
#include "host/audio/MediaCommands.h"
#include "sound/Audio_Main.h"
#include "sound/Sound_Main.h"
#include "sprite/Background_Main.h"
#include "sprite/Font_Main.h"
#include "sprite/Particle_Main.h"
#include "sprite/SpriteHooks.h"
#include "sprite/Sprite_Main.h"

namespace {

// ---- Base layer ----

const char* CurrentFunctionName() { return g_Functions.current ? g_Functions.current->name : nullptr; }

// Text arriving while g_DebuggerForwardConsole is off is dropped here, not kept for later.
void ForwardConsoleOutput(const char* text) {
    if (g_DebuggerForwardConsole) DebuggerAppendOutput(text);
}

// The result says whether a debugger took the error. Without a connection it is false, and no text
// has been set.
bool DebuggerShowError(const char* text) {
    if (!DebuggerIsConnected()) return false;
    DebuggerSetErrorText(text);
    // The text is set before the pause and cleared after it, so it stands as the debugger's error
    // only for the length of the pause.
    DebuggerPauseLoop();
    DebuggerSetErrorText(nullptr);
    return true;
}

// The headline names what was running: a shader compilation, a timeline
// moment, or an object's event and its action number.
void FormatErrorHeadline(char* headline, size_t size, const char* message, bool fatal) {
    // Only the last two branches use the prefix; the shader headlines carry FATAL in their own
    // text, whatever the flag says.
    const char* prefix = fatal ? "FATAL " : "";
    const CurrentEventState& e = g_CurrentEvent;
    // Actions are stored from 0 and shown from 1: a fatal error in action 2 reads "FATAL ERROR
    // in", then "action number 3".
    int action = e.action + 1;
    if (e.type == EVENT_TYPE_SHADER_FAILURE) {
        const char* stage = g_ShaderCompileFailure.isFragment == 0
                                ? "FATAL ERROR in Vertex Shader compilation\n\nShaderName: "
                                : "FATAL ERROR in Fragment Shader compilation\n\nShaderName: ";
        const char* name = g_ShaderCompileFailure.shaderName;
        // snprintf cuts an overlong message to fit and still ends the text, here and in the other
        // branches; size must count the terminator.
        snprintf(headline, size, "%s%s\n\n\n%s\n", stage, name ? name : "", message);
    } else if (e.type == EVENT_TYPE_TIMELINE_MOMENT) {
        // For a moment, the event's number is the time step and its object is the index of a time
        // line, not of an object.
        snprintf(headline, size, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", prefix,
                 action, e.number, TimeLine_Name(e.object), message);
    } else {
        snprintf(headline, size, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix, action,
                 EventName(e.type, e.number), Object_Name(e.object), message);
    }
}

// The chain of compiled functions, innermost first.
void WriteCallChain(tagIConsole& out) {
    for (const StackTraceRecord* r = g_StackTraceHead; r; r = r->previous) {
        const char* name = r->name ? r->name : "";
        if (r->line < 0) {
            out.Output("called from - %s\n", name);
        } else {
            out.Output("called from - %s (line %d)\n", name, r->line);
        }
    }
}

// ---- Script engine ----

using FindByName = int (*)(const char*);

// Resource kinds in the order a name is looked up among them.
const FindByName kResourceLookups[] = {
    Sprite_Find, Sound_Find, Object_Find, Audio_Find, Background_Find, Path_Find,
    Font_Find,   TimeLine_Find, Script_Find, Room_Find, Shader_Find,
};

// The first kind that knows the name wins, so a name shared by a sprite and a sound gives the
// sprite's index. The result does not tell which kind matched, and reordering the table changes
// what shared names mean.
int FindResource(const char* name) {
    for (FindByName find : kResourceLookups) {
        int index = find(name);
        // 0 is a valid index, so only negative results count as not found.
        if (index >= 0) return index;
    }
    return -1;
}

// False means the option is not one handled here, and nothing has been changed.
bool ApplyRunnerOption(const char* name, const char* value) {
    if (strcmp(name, "@@DrawColour") != 0) return false;
    // Base 0 lets the text choose its notation: "0x10" gives 16, "16" gives 16 and "010" gives 8.
    // Text that does not start with a number gives 0.
    g_DrawColour = (uint32_t)strtoul(value, nullptr, 0);
    g_GameStartDrawColour = g_DrawColour;
    return true;
}

// Without a current room both outputs keep their old values, so callers must check the result
// before using them.
bool CurrentRoomSizeOf(float& width, float& height) {
    if (!g_pCurrentRoom) return false;
    width = float(g_pCurrentRoom->width);
    height = float(g_pCurrentRoom->height);
    return true;
}

}  // namespace

// Each table is assigned as a whole, so a member not named returns to its default and calling this
// again gives the same tables. The lambdas capture nothing, which is what lets them convert to
// plain function pointers.
void InstallLayerHooks() {
    g_FaultHandler = HeadlessExceptionFilter;
    // The music the older sound layer plays through the media service is
    // read from the game bundle only, even with sound off.
    audio::g_MediaPathRule = [](const char* path) { return FileLayer_Resolve(LoadSave_BundlePath, path); };
    g_BaseHooks = {
        .currentFunctionName = CurrentFunctionName,
        .markValue = MarkRValue,
        .objectName = Object_NameOrNull,
        .pumpMessages = PumpMessages,
        .forwardConsoleOutput = ForwardConsoleOutput,
        .debuggerShowError = DebuggerShowError,
        .debuggerModalDialog = DebuggerModalDialog,
        .debuggerTag = DebuggerAddTag,
        .formatErrorHeadline = FormatErrorHeadline,
        .writeCallChain = WriteCallChain,
        .beforeErrorDialog = [] { GR_D3D_ApplyPendingReset(); },
        .clearInput = IO_Clear,
        .postQuit = PostQuitToMainWindow,
        .writeSaveFile = LoadSave_WriteSaveFile,
        .readSaveFile = LoadSave_ReadSaveFile,
        .savePath = LoadSave_SavePath,
        .writeProfilerReport = Profiler_WriteReport,
        .currentRoomSpeed = Room_CurrentSpeed,
    };
    g_KeptInstanceWalk = Room_VisitKeptInstances;
    // The count goes by address, not by value, so a later change to it can be seen through the
    // pointer.
    FileFunctions_SetParameters(g_CommandTokens, &g_TokenCount);
    // Instance_Walker is called right here and its result is stored; the other members are
    // functions to be called later.
    g_CodeHooks = {
        .instances = Instance_Walker(),
        .findResource = FindResource,
        .findExtensionFunction = Extension_FindFunction,
        .registerPlatformConstants = RegisterPlatformConstants,
        .registerInstanceVariables = Variable_BuiltIn_RegisterInstanceGroup,
        .registerGlobalVariables = Variable_BuiltIn_RegisterGlobalGroup,
        .applyRunnerOption = ApplyRunnerOption,
        .debuggerConnected = DebuggerIsConnected,
        .debuggerService = DebuggerServiceFromCode,
        .debuggerBreak = DebuggerHoldAtBreak,
        .debuggerCondition = DebuggerConditionHolds,
        .callExtension = Extension_Call,
    };
    g_AudioHooks = {
        .overlayRect = DebugOverlay_DrawRect,
        .overlayText = [](float x, float y, uint32_t colour, const char* text) {
            // The hook passes a single colour, so the other one this call needs is fixed here,
            // ahead of the caller's.
            DebugOverlay_PrintOutlined(x, y, 0xFF000000u, colour, text);
        },
    };
    g_NetworkHooks = {
        .performNetworkingEvent = PerformNetworkingEvent,
        .debuggerClientReady = DebugServer_ClientReady,
        .debuggerPacket = DebugServer_Packet,
        .debuggerClientGone = DebugServer_ClientGone,
    };
    g_GraphicFunctionHooks = {
        .roomToWindow = Window_RoomToWindow,
    };
    g_FrameOverlayDraw = DebugOverlay_Draw;
    g_CurrentRoomSize = CurrentRoomSizeOf;
    g_SurfacePopView = RoomDraw_RestoreGuiView;
    // CurrentInstance is read inside the lambda on each call; storing its value here would freeze
    // it at installation. An event performed through this table gets the same instance in both
    // instance arguments.
    g_SkeletonHooks = {
        .currentInstance = [] { return CurrentInstance; },
        .skeletonOf = [](CInstance* instance) { return instance->GetSkeletonInstance(); },
        .performOtherEvent = [](CInstance* instance,
                                int32_t subtype) { PerformEventOn(instance, instance, EVENT_OTHER, subtype); },
    };
    // The frame is read straight through the pointer, so the instance must not be null.
    g_SpriteHooks = {
        .instanceFrame = [](CInstance* instance) { return instance->image_index; },
        .refreshShowing = Sprite_RefreshInstances,
    };
    g_ParticleHooks = {
        .findLayer = Layer_FindParticleLayer,
        .addToLayer = Layer_AddParticleElement,
        .addAtDepth = Layer_AddParticleElementAtDepth,
        .removeElement = Layer_RemoveParticleElement,
    };
    g_SavedGameHooks = {
        .save = Game_Save,
        .load = Game_Load,
        .saveToBuffer = Game_SaveToBuffer,
        .queueLoad = Game_QueueLoad,
    };
    // Only this member is set; the rest of g_FramePacing keeps its values, unlike the tables
    // above. The countdown is read afresh on each call.
    g_FramePacing.displayChangeCountdown = [] { return int(ResizeCountdown); };
}
