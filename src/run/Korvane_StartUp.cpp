#include "run/Korvane_StartUp.h"
#include "run/RunState.h"
#include "world/room/Room_Command.h"
#include "world/room/Layer_Main.h"
#include "world/room/Room_Draw.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Console.h"
#include "base/DS_Grid.h"
#include "base/Error.h"
#include "base/ImageReader.h"
#include "base/Hashes.h"
#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "base/Random.h"
#include "base/RunFlags.h"
#include "base/Support_Data_Structures.h"
#include "base/StandardRandom.h"
#include "base/Thread.h"
#include "base/Timing.h"
#include "code/GameHeader.h"
#include "code/Code_Constant.h"
#include "code/Base_Builtins.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/Code_Variable.h"
#include "code/Function_Date.h"
#include "code/Function_Math.h"
#include "code/Script_Main.h"
#include "code/TimeLine_Main.h"
#include "code/Variable_BuiltIn.h"
#include "code/VM_Exception.h"
#include "debug/DebugOverlay.h"
#include "debug/Debugger.h"
#include "debug/Debugger_Server.h"
#include "base/Profiler.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_Surface.h"
#include "graphics/Graphics_Image.h"
#include "graphics/Graphics_Light.h"
#include "graphics/Graphics_Primitive.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/RenderState.h"
#include "graphics/Buffer_Vertex.h"
#include "graphics/VertexFormat.h"
#include "graphics/Shader_Main.h"
#include "graphics/Transform2D.h"
#include "graphics/Function_Graphic.h"
#include "host/Window.h"
#include "io/AsyncSaveLoad.h"
#include "io/HTTP_Request.h"
#include "io/Function_File.h"
#include "io/LoadSave.h"
#include "io/Network.h"
#include "host/OpenFile.h"
#include "io/TempDirectory.h"
#include "world/object/Function_Game.h"
#include "world/object/Function_Misc.h"
#include "world/object/GarbageCollector.h"
#include "world/object/Motion_Grid.h"
#include "world/object/Motion_Plan.h"
#include "world/object/Instance.h"
#include "world/object/InstanceChange.h"
#include "world/object/InstanceList.h"
#include "code/ObjectBase.h"
#include "world/object/Object_Lists.h"
#include "world/object/Object_Main.h"
#include "world/object/Path_Main.h"
#include "world/physics/PhysicsFixture_Class.h"
#include "world/physics/PhysicsJoint.h"
#include "platform/Extension_Main.h"
#include "platform/Function_Platform.h"
#include "code/scriptobject/JS_BuiltinObjects.h"
#include "code/scriptobject/JS_Builtins.h"
#include "platform/Steam_Main.h"
#include "world/room/Function_Camera.h"
#include "world/object/Function_ResourceObject.h"
#include "run/Function_Action.h"
#include "world/room/Function_Room.h"
#include "world/room/Room_Main.h"
#include "world/room/Room_IdCounters.h"
#include "window/Function_Interaction.h"
#include "window/Function_Window.h"
#include "window/Gamepad_Class.h"
#include "code/GlobalInit.h"
#include "window/Input.h"
#include "run/Korvane_CommandLine.h"
#include "run/Korvane_Main.h"
#include "run/LoadGame.h"
#include "run/OptionsIni.h"
#include "run/Run_Room.h"
#include "run/Run_SaveGame.h"
#include "run/Run_Score.h"
#include "run/Run_Step.h"
#include "window/GameWindow.h"
#include "sound/Audio_Main.h"
#include "sound/SoundHardware.h"
#include "sound/Sound_Main.h"
#include "sprite/Background_Main.h"
#include "sprite/Font_Main.h"
#include "sprite/Font_Draw.h"
#include "sprite/Particle_Main.h"
#include "sprite/Sprite_Main.h"

bool g_Paused = false;
ScoreBoard g_ScoreBoard;
int32_t g_FrameCounter = 0;

namespace {

constexpr int RUNNER_MAJOR = 1;
constexpr int RUNNER_MINOR = 0;
constexpr int RUNNER_RELEASE = 999;
constexpr int RUNNER_BUILD = 32908;
constexpr int SPLASH_FRAMES = 5;
constexpr int64_t SPLASH_FRAME_WAIT_US = 500000;

// The splash file's data while the splash shows, and whether a splash frame
// was drawn before in this process (every later frame waits).
char* s_splashData = nullptr;
bool s_splashDrawnBefore = false;

void FreeCaption(RefString*& slot) { slot = ReleaseRefString(slot); }

void FreeScoreBoard() {
    FreeCaption(g_ScoreBoard.captionScore);
    FreeCaption(g_ScoreBoard.captionLives);
    FreeCaption(g_ScoreBoard.captionHealth);
    g_ScoreBoard = ScoreBoard{};
}

std::string SplashPath() { return std::string(GetGameDirectory()) + "splash.png"; }

}  // namespace

void ReplaceCaption(RefString*& slot, const char* text) {
    ReleaseRefString(slot);
    slot = new RefString(text ? text : "");
}

void ResetGameGlobals() {
    g_RunState = false;
    g_Paused = false;
    g_DrawEnabled = true;
    FreeScoreBoard();
    ReplaceCaption(g_ScoreBoard.captionScore, "Score: '");
    ReplaceCaption(g_ScoreBoard.captionLives, "Lives: ");
    ReplaceCaption(g_ScoreBoard.captionHealth, "Health: ");
    g_CursorSprite = -1;
    RoomDraw_Reset();
    g_TransitionKind = 0;
    g_GameHeader.gameId = 0;
    g_FrameCounter = 0;
}

void FreeGameGlobals() {
    FreeScoreBoard();
    FreeText(g_GameFilePath);
    FreeText(g_GameDirectory);
    g_GameHeader.gameId = 0;
}

void ResetRunState() {
    ResetRunSwitches();
    g_PendingRoomRequest = ROOM_REQUEST_NONE;
    // A game change asked for and not carried out: left pending, it would
    // end the next run's first frame with a quit.
    FreeText(g_PlayerRunGame);
    FreeText(g_PlayerReturnGame);
    FreeText(g_PlayerSaveFolder);
    g_RestartRequested = false;
    g_GameChangeReturns = false;
    // A run that ended paused, or waiting for a debugger, would step nothing.
    g_Paused = false;
    DebuggerEnableWait(false);
    // The overlay panels its switches or its game turned on: left on, the
    // next run would draw them over its first frames.
    g_DebugOverlayFlags = 0;
    Room_ResetIdCounters();
    // The world: what code outside a run (a test) left in the layers.
    Layer_ResetState();
    RandomResetForRun();
    // The standard objects' prototypes are the last game's objects: an
    // object made now must not inherit from them.
    JS_ForgetBuiltinObjects();
    // Sounds a game added at run time: a run that ended before its own
    // clean-up (a test of the built-ins) must not hand them to the next.
    Sound_FreeAll();
    Host_ClearMessages();
    // A header read outside a run (a test loading an image by hand) would
    // steer the next one's input polling and options.
    GameHeader_Reset();
}

bool InitSystems() {
    GR_RegisterBuiltinImagesOnDemand(GR_BuiltinImageTable);
    Timing_Init();
    CRC32_InitTable();
    InitCommonControlsAndGdiplus();
    InitTempDirectory();
    GR_InitCirclePrecision();
    RegisterConstants();
    Window_InitViewRects();
    g_AppSurfaceSwitches.requested = g_AppSurfaceSwitches.applied = true;
    Particle_Init();
    ResetGameGlobals();
    Variable_BuiltIn_Init();
    Path_ClearGlobals();
    HighScore_Reset();
    ResetDeferredLists();
    InitCameraFunctions();
    PumpMessages();
    return true;
}

bool g_GameLoadFailed = false;

bool ReportGameLoadFailure(const char* reason) {
    g_GameLoadFailed = true;
    const char* path = g_GameFilePath ? g_GameFilePath : "";
    if (reason && reason[0])
        fprintf(stderr, "korvane: failed to load the game %s: %s\n", path, reason);
    else
        fprintf(stderr, "korvane: failed to load the game %s\n", path);
    return false;
}

namespace {

// The image is damaged: the loaders left the reason.
bool FailGameLoad() {
    g_ReleaseConsole->Output("Failed to load the game\n");
    return ReportGameLoadFailure(Chunk_LastFailure());
}

}  // namespace

bool StartGame() {
    g_DebugConsole->Output(
        "\n***************************************\n*     Zizzle Games Runner v%d.%d(%d)[r%d]    *\n"
        "***************************************\t \n",
        RUNNER_MAJOR, RUNNER_MINOR, RUNNER_RELEASE, RUNNER_BUILD);
    Thread_SetMainThreadMark(true);
    Chunk_ClearFailure();
    if (!RunnerLoadGame()) return false;
    g_DebugConsole->Output("Get Resolution\n");
    // A damaged image ends the load here: nothing of it may run.
    if (!Code_Load(g_LoadedImage.data, g_LoadedImage.size)) return FailGameLoad();
    // The header names the game, and with it the folder its files are
    // written to; until now there was none.
    LoadSave_SetSaveArea(GetSavePrePend());
    // Saves killed in earlier runs may have left their temporaries there.
    LoadSave_RemoveStaleTemporaries();
    g_DebugConsole->Output("Create Window\n");
    Sound_StartOpeningOutput();
    Gamepad_CreatePool();
    CreateMainWindow(g_GameHeader.windowWidth, g_GameHeader.windowHeight);
    Gamepad_InitBackends(!g_RunSwitches.noDirectInput);
    g_DebugConsole->Output("Init Graphics\n");
    if (!Graphics_Startup()) return ReportGameLoadFailure("the graphics device could not start");
    g_DebugConsole->Output("IO Init\n");
    IO_Init();
    g_DebugConsole->Output("Process Messages\n");
    PumpMessages();
    g_DebugConsole->Output("Splash!\n");
    ShowSplash();
    g_DebugConsole->Output("Start Frame\n");
    Start_Frame();
    g_DebugConsole->Output("Part Create Textures\n");
    Particle_CreateTextures();
    g_DebugConsole->Output("Debug Init Remote Interface\n");
    DebugInitRemoteInterface();
    g_DebugConsole->Output("VM Init\n");
    VM_Init();
    g_DebugConsole->Output("Create Score Form\n");
    g_DebugConsole->Output("Create Load Form\n");
    g_DebugConsole->Output("Create Error Form\n");
    g_DebugConsole->Output("Do The Work\n");
    return LoadAndPrepareGame();
}

bool LoadAndPrepareGame() {
    StandardRandom_Seed(STANDARD_RANDOM_SEED);
    if (!LoadGameData()) return FailGameLoad();
    g_DebugConsole->Output("PrepareGame()\n");
    if (!PrepareGame()) return ReportGameLoadFailure(PrepareGame_Failure());
    g_DebugConsole->Output("Run_Start\n");
    StartRunning();
    return true;
}

bool SplashAvailable() {
    FILE* file = OpenFileUTF8(SplashPath().c_str(), "rb");
    if (!file) return false;
    fclose(file);
    return true;
}

// The splash picture is read here; it is drawn once the device can make
// textures. Every frame after the first in the process waits, so the
// splash stays about two seconds.
void DrawSplash(int index) {
    if (index < 0) {
        FreeText(s_splashData);
        return;
    }
    if (!s_splashData) {
        FILE* file = OpenFileUTF8(SplashPath().c_str(), "rb");
        if (!file) return;
        fclose(file);
        s_splashData = DuplicateString("");
    }
    if (s_splashDrawnBefore) Timing_Sleep(SPLASH_FRAME_WAIT_US);
    s_splashDrawnBefore = true;
}

void ShowSplash() {
    if (g_RunSwitches.noSplash || !SplashAvailable()) return;
    bool interpolation = GR_GetTextureInterpolation();
    GR_SetTextureInterpolation(true);
    for (int frame = 0; frame < SPLASH_FRAMES; ++frame) {
        Start_Frame();
        DrawSplash(frame);
        End_Frame(true);
        PumpMessages();
    }
    GR_SetTextureInterpolation(interpolation);
    DrawSplash(-1);
}

void EndGame() {
    EndRoom(true);
    Room_DeleteSavedCopies();
    Game_ClearPendingLoad();
    g_pCurrentRoom = nullptr;
    if (!Extension_RunFinalFunctions()) return;
    Window_SetCursor(0);
    Audio_StopAll(true);
    GR_Text_Reset();
    RenderStateManager::Init();
    GarbageCollect();
}

void CloseDown() {
    IO_End();
    Sound_End();
    g_Profiler.Stop();
}

void FreeEverything() {
    Platform_Save();
    DebuggerShutdown();
    Network_Shutdown();
    Steam_Shutdown();
    HighScore_SaveIfChanged();
    Code_Constant_Free();
    Function_Free();
    MPGrid_Free();
    Room_Free();
    Instance_FreeAll();
    PersistentInstances_Free();
    ObjectLists_Free();
    Object_Free();
    CPhysicsFixture::FreeAll();
    CPhysicsJoint::FreeAll();
    // The world: the layer pools and state once no room or instance holds
    // them, the lists of changes waiting for instances, the motion settings.
    Layer_FreeAll();
    DeferredLists_Free();
    MotionPlan_Reset();
    Particle_FreeAll();
    Sprite_Free();
    TempDirectory_Cleanup();
    VertexFormat_FreeAll();
    DebugOverlay_PrintFPSStats();
    Background_Free();
    GR_Texture_Shutdown();
    Script_Free();
    VM_ResetExceptionState();  // the last thrown value
    Variable_Free();
    GlobalObject_Free();
    Font_Shutdown();
    GR_Text_Shutdown();
    FileState_Free();  // an INI still open is not written back
    FileFunctions_CloseAll();  // byte files are saved, text files dropped
    LoadSave_FreeAll();
    Async_FreePending();
    AsyncGroup_Reset();
    // Services: the last game's extension packages, options and overlay go with its run.
    Extension_Clear();
    OptionsIni_Free();
    DebugOverlay_Reset();
    TimeLine_Free();
    // The interpreter's state (code): the rooms' code units, after the rooms
    // and instances that point at them, and settings the game's code changed.
    Code_Free();
    Date_ResetTimezone();
    Math_ResetEpsilon();
    Runner_FreeGameData();
    Sound_FreeAll();
    // The containers and buffers after the sounds that play from buffers,
    // before the object pool their values may still hold.
    Ds_FreeAll();
    BufferManager_Clear();
    JS_ForgetBuiltinObjects();  // the standard objects went with the rest
    FreeObjectBasePool();  // after every object's release
    // The interpreter's state (code): the variable names, which the objects
    // freed above may have used to the last.
    Code_Variable_Free();
    g_Profiler.Free();
    GR_Shutdown();
    if (g_MainWindow) DestroyMainWindow();
    // Drawing, sound and window: what the game made and set, once the device
    // and the window are gone.
    GR_Surface_ResetForRun();
    GR_ResetRunSettings();
    GR_Transform2D_Reset();
    Shader_Free();
    Light_Reset();
    Audio_ResetForRun();
    Host_ClearMessages();  // messages to the window die with it
    ShutdownGdiplus();
    // The header's views into the freed image, and what it set: a game run
    // next (a game change, or another run in this process) whose header is
    // of an older form sets fewer fields and must not keep these.
    GameHeader_Reset();
}

void GameChangeRestart() {
    if (g_PlayerRunGame) {
        std::string line = "-game";
        AppendCommandLineArgument(line, g_PlayerRunGame, true);
        if (g_PlayerReturnGame) {
            line += " -exit";
            AppendCommandLineArgument(line, g_PlayerReturnGame, true);
            printf("%s\n", line.c_str());
            g_GameChangeReturns = true;
        }
        ReplaceText(g_CommandLine, line.c_str());
        g_RestartRequested = true;
        ReplaceText(g_SavePrePend, g_PlayerSaveFolder ? g_PlayerSaveFolder : "");
        FreeText(g_PlayerRunGame);
        FreeText(g_PlayerReturnGame);
        FreeText(g_PlayerSaveFolder);
    } else if (g_RunSwitches.exitGameFile) {
        Error_ClearAborting();
        std::string line = "-game";
        AppendCommandLineArgument(line, g_RunSwitches.exitGameFile, true);
        ReplaceText(g_CommandLine, line.c_str());
        g_GameChangeReturns = false;
        g_RestartRequested = true;
        FreeText(g_RunSwitches.exitGameFile);
        ReplaceText(g_SavePrePend, "");
        ReplaceText(g_GameHeader.gameName, "");
    }
}

