#include "run/LoadGame.h"

#include <cstdio>
#include <cstring>

#include <climits>
#include <string>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "base/Error.h"
#include "base/RunFlags.h"
#include "code/Code_Constant.h"
#include "code/Code_Function.h"
#include "code/Option.h"
#include "code/Script_Main.h"
#include "code/TimeLine_Main.h"
#include "code/LinkRecord.h"
#include "graphics/GR_Device.h"
#include "graphics/Graphics_Image.h"
#include "graphics/VertexBatch.h"
#include "base/Timing.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "run/Chunks.h"
#include "run/Run_Frame.h"
#include "host/Display.h"
#include "host/Environment.h"
#include "host/FileSystem.h"
#include "io/IniFile.h"
#include "io/LoadSave.h"
#include "world/object/Object_Main.h"
#include "world/object/Path_Main.h"
#include "platform/Extension_Main.h"
#include "base/MessageBox.h"
#include "world/room/Room_Main.h"
#include "code/GameHeader.h"
#include "base/ImageReader.h"
#include "window/Input.h"
#include "window/VirtualKey.h"
#include "run/Korvane_CommandLine.h"
#include "code/CompiledCode.h"
#include "host/Dialog.h"
#include "host/OpenFile.h"
#include "code/GlobalInit.h"
#include "run/Korvane_Main.h"
#include "run/Korvane_StartUp.h"
#include "run/Language.h"
#include "run/OptionsIni.h"
#include "window/GameWindow.h"
#include "sound/Audio_Load.h"
#include "sound/Audio_Main.h"
#include "sound/SoundHardware.h"
#include "sound/Sound_Main.h"
#include "sprite/Background_Main.h"
#include "sprite/Font_Main.h"
#include "sprite/Sprite_Main.h"


void LoadGame_Free() {
    MEM_FREE(g_LoadedImage.textureIds);
    g_LoadedImage.textureIds = nullptr;
    g_LoadedImage.textureCount = 0;
    g_LoadedImage.texturePageChunk = nullptr;
    g_LoadedImage.texturePageChunkLength = 0;
    g_LoadedImage.stringCount = 0;
    g_LoadedImage.stringOffsets = nullptr;
    g_LoadedImage.codeChunkStart = g_LoadedImage.codeChunkLength = 0;
    g_LoadedImage.codeChunkPresent = false;
    g_LoadedImage.codeOffsets = nullptr;
    g_LoadedImage.codeCount = 0;
    g_LoadedImage.bytecodeVersion = 0;
    g_LoadedImage.currentForms = false;
    GameHeader_Reset();
    Font_Init();
}


IniFile* g_pOptionsIni = nullptr;
char* g_OptionsIniPath = nullptr;
char* g_DebugInfoPath = nullptr;
bool g_ReadFromGameFiles = true;
uint32_t g_DebugInstanceNameCount = 0;
const uint8_t* g_pDebugInstanceNames = nullptr;

namespace {

// The side file, held while code units point into it.
uint8_t* s_debugInfo = nullptr;
size_t s_debugInfoSize = 0;
// The image came from a file (an embedded image is not ours to free).
bool s_imageFromFile = false;
// The file was found but cannot be an image (the reason was given).
bool s_imageRefused = false;

// Without a game to return to the run ends with the error exit code, or as
// a stopped run when a stop signal came meanwhile: the signal may be what
// closed the dialog that told of the missing game.
bool NoGame() {
    if (g_GameChangeReturns) {
        RequestGameEnd();
    } else if (const int signalNumber = Host_StopSignal()) {
        g_ExitCode = 128 + signalNumber;
    } else {
        g_ExitCode = ERROR_EXIT_CODE;
    }
    return false;
}

// The game's own files are those of its folder; a changed game brings its own.
void SetProgramDirectory(const std::string& gamePath) {
    std::string folder = Host_DirectoryOf(gamePath.c_str());
    if (folder == LoadSave_GetBundleDirectory()) return;
    LoadSave_SetBundleDirectory(folder.c_str());
}

// The game file among the game's own files, else in the save area when it is
// there; a file in neither keeps its name so that the failure names it.
std::string ResolveGamePath(const char* given) {
    char resolved[PATH_MAX];
    std::string path = given;
    SetProgramDirectory(path);
    // The save area is asked only once there is one: before, every name is
    // refused as a save, and said so, for a game file that is merely missing.
    if (LoadSave_BundleFileExists(given) && LoadSave_BundlePath(resolved, sizeof resolved, given)) {
        path = resolved;
    } else if (LoadSave_GetSaveArea()[0] != '\0' && LoadSave_SaveFileExists(given) &&
               LoadSave_SavePath(resolved, sizeof resolved, given)) {
        path = resolved;
        g_ReadFromGameFiles = false;
    }
    g_DebugConsole->Output("RunnerLoadGame() - %s\n", path.c_str());
    return path;
}

// "options.ini" in the game's folder; none ("") for a path without a separator.
std::string OptionsIniPathFor(const std::string& gamePath) {
    size_t slash = gamePath.find_last_of('/');
    if (slash == std::string::npos) slash = gamePath.find_last_of('\\');
    if (slash == std::string::npos) return std::string();
    return gamePath.substr(0, slash) + "/options.ini";
}

// The side file shares the game's name up to its last '.'; none without one.
std::string DebugInfoPathFor(const std::string& gamePath) {
    size_t dot = gamePath.find_last_of('.');
    if (dot == std::string::npos) return std::string();
    return gamePath.substr(0, dot) + ".zzdebug";
}

void ReadOptionsIni(const std::string& gamePath) {
    std::string iniPath = OptionsIniPathFor(gamePath);
    VirtualKey_CreateTable();
    // Before the first game names its save area there is none to look in.
    const bool saveArea = LoadSave_GetSaveArea()[0] != '\0';
    if (!iniPath.empty() && ((saveArea && LoadSave_SaveFileExists(iniPath.c_str())) ||
                             LoadSave_BundleFileExists(iniPath.c_str()))) {
        g_DebugConsole->Output("INIFile %s Exists, loading....\n", iniPath.c_str());
        delete g_pOptionsIni;
        g_pOptionsIni = new IniFile(iniPath.c_str(), true);
        IO_ReadIniSettings(g_pOptionsIni);
        OptionsIni_Read(g_pOptionsIni);
    }
    ReplaceText(g_OptionsIniPath, iniPath.c_str());
}

void ReadDebugInfo(const std::string& gamePath) {
    std::string sidePath = DebugInfoPathFor(gamePath);
    if (!sidePath.empty() && LoadSave_BundleFileExists(sidePath.c_str())) {
        int32_t length = 0;
        uint8_t* data = LoadSave_ReadBundleFile(sidePath.c_str(), &length);
        if (data) DebugInfo_Load(data, (size_t)length);
    }
    ReplaceText(g_DebugInfoPath, sidePath.c_str());
}

// The reason a file cannot hold a game image, judged from its size and its
// container head alone (nullptr when it can).
const char* WhyNotAnImage(const uint8_t* head, size_t got, int64_t size, char* reason, size_t room) {
    if (size > INT32_MAX) {
        snprintf(reason, room, "the file holds %lld bytes, more than a game image can", (long long)size);
    } else if (got < 8 || (memcmp(head, "FORM", 4) != 0 && memcmp(head, "MROF", 4) != 0)) {
        snprintf(reason, room, "the file is not a game image (it does not start with a FORM container head)");
    } else if (LoadU32(head + 4) != (uint64_t)size - 8) {
        snprintf(reason, room, "the container's length word says %u bytes follow its head, but the file holds %lld",
                 LoadU32(head + 4), (long long)size - 8);
    } else {
        return nullptr;
    }
    return reason;
}

// Refuses a file that cannot be an image before its body is read; a file
// that cannot be read at all is left to the read that follows.
bool ImageFileCanBeAnImage(const std::string& path) {
    uint8_t head[8];
    size_t got = 0;
    int64_t size = 0;
    bool read = g_ReadFromGameFiles ? LoadSave_ReadBundleFileHead(path.c_str(), head, sizeof head, &got, &size)
                                    : LoadSave_ReadSaveFileHead(path.c_str(), head, sizeof head, &got, &size);
    char reason[200];
    if (!read || !WhyNotAnImage(head, got, size, reason, sizeof reason)) return true;
    Image_Fail("%s", reason);
    s_imageRefused = true;
    return ReportGameLoadFailure(reason);
}

bool ReadImage(const std::string& path) {
    // A compiled game carried by the program brings its image; loading
    // patches it, so it is copied out of read-only memory first.
    if (CompiledGame_TakeImage(&g_LoadedImage.data, &g_LoadedImage.size)) {
        g_DebugConsole->Output("Using the game image carried by the program (%d)\n", (int)g_LoadedImage.size);
        s_imageFromFile = true;
        return true;
    }
    if (!ImageFileCanBeAnImage(path)) return false;
    MemTagPush("WAD file");
    int32_t length = 0;
    uint8_t* image = g_ReadFromGameFiles ? LoadSave_ReadBundleFile(path.c_str(), &length)
                                         : LoadSave_ReadSaveFile(path.c_str(), &length);
    MemTagPop();
    if (!image) {
        g_ThirdConsole->Output("FAILED to load File %s\n", path.c_str());
        return false;
    }
    g_LoadedImage.data = image;
    g_LoadedImage.size = (size_t)length;
    s_imageFromFile = true;
    g_DebugConsole->Output("Loaded File %s(%d)\n", path.c_str(), (int)length);
    return true;
}

void ReportMissingGame(const std::string& path) {
    std::string why = Host_WhyNotReadableFile(path.c_str());
    if (why.empty()) why = "it could not be read";
    char message[1024];
    snprintf(message, sizeof message, "Unable to find game!!: %s (%s)", path.c_str(), why.c_str());
    fprintf(stderr, "korvane: %s\n", message);
    ShowMessageBox(message);
}

// Side-file words at an offset, when the whole run lies in the file.
bool SideFileHolds(uint64_t offset, uint64_t bytes) {
    return offset <= s_debugInfoSize && bytes <= s_debugInfoSize - offset;
}

// A DBGI or SCPT offset list: its count and first entry, or false.
bool SideFileList(uint64_t listAt, uint32_t* count, uint64_t* first) {
    if (!SideFileHolds(listAt - 4, 4)) return false;
    *count = LoadU32(s_debugInfo + listAt - 4);
    *first = listAt;
    return SideFileHolds(listAt, (uint64_t)*count * 4);
}

// The text a SCPT entry names, when it ends inside the file.
const char* SideFileText(uint32_t entryOffset) {
    if (!SideFileHolds(entryOffset, 4)) return nullptr;
    uint32_t textAt = LoadU32(s_debugInfo + entryOffset);
    if (textAt >= s_debugInfoSize) return nullptr;
    const void* end = memchr(s_debugInfo + textAt, 0, s_debugInfoSize - textAt);
    return end ? (const char*)(s_debugInfo + textAt) : nullptr;
}

// A DBGI entry: {word count; words}, when it lies inside the file.
const uint32_t* SideFileLineTable(uint32_t entryOffset) {
    if (!SideFileHolds(entryOffset, 4)) return nullptr;
    uint64_t words = LoadU32(s_debugInfo + entryOffset);
    if (!SideFileHolds(entryOffset + 4ull, words * 4) || entryOffset % 4 != 0) return nullptr;
    return reinterpret_cast<const uint32_t*>(s_debugInfo + entryOffset);
}

// Each code unit's source text and line table by code index.
void BuildDebugTables(uint64_t lineListAt, uint64_t textListAt) {
    uint32_t lineCount = 0, textCount = 0;
    uint64_t lineFirst = 0, textFirst = 0;
    if (lineListAt && !SideFileList(lineListAt, &lineCount, &lineFirst)) lineCount = 0;
    if (textListAt && !SideFileList(textListAt, &textCount, &textFirst)) textCount = 0;
    uint32_t count = lineCount > textCount ? lineCount : textCount;
    if (count == 0) return;
    auto** texts = (const char**)MEM_ALLOC_CLEAR((size_t)count * sizeof(const char*));
    auto** tables = (const uint32_t**)MEM_ALLOC_CLEAR((size_t)count * sizeof(const uint32_t*));
    for (uint32_t i = 0; i < lineCount; ++i) tables[i] = SideFileLineTable(LoadU32(s_debugInfo + lineFirst + i * 4ull));
    for (uint32_t i = 0; i < textCount; ++i) texts[i] = SideFileText(LoadU32(s_debugInfo + textFirst + i * 4ull));
    g_LoadedImage.debugSourceTexts = texts;
    g_LoadedImage.debugLineTables = tables;
    g_LoadedImage.debugInfoCount = (int32_t)count;
}

// The placed instances' names: each INST entry is the offset of a record
// whose first word is the offset of the name's text.
void BuildInstanceNames() {
    if (g_DebugInstanceNameCount == 0) return;
    auto** names = (const char**)MEM_ALLOC_CLEAR((size_t)g_DebugInstanceNameCount * sizeof(const char*));
    for (uint32_t i = 0; i < g_DebugInstanceNameCount; ++i) names[i] = SideFileText(LoadU32(g_pDebugInstanceNames + i * 4ull));
    g_LoadedImage.debugInstanceNames = names;
    g_LoadedImage.debugInstanceNameCount = (int32_t)g_DebugInstanceNameCount;
}

void FreeDebugInfo() {
    MemFree(const_cast<const char**>(g_LoadedImage.debugInstanceNames));
    g_LoadedImage.debugInstanceNames = nullptr;
    g_LoadedImage.debugInstanceNameCount = 0;
    MemFree(const_cast<const char**>(g_LoadedImage.debugSourceTexts));
    MemFree(const_cast<const uint32_t**>(g_LoadedImage.debugLineTables));
    g_LoadedImage.debugSourceTexts = nullptr;
    g_LoadedImage.debugLineTables = nullptr;
    g_LoadedImage.debugInfoCount = 0;
    g_DebugInstanceNameCount = 0;
    g_pDebugInstanceNames = nullptr;
    MemFree(s_debugInfo);
    s_debugInfo = nullptr;
    s_debugInfoSize = 0;
}

}  // namespace

bool DebugInfo_Load(uint8_t* data, size_t size) {
    FreeDebugInfo();
    s_debugInfo = data;
    s_debugInfoSize = size;
    if (size <= 8 || LoadU32(data + 4) != size - 8) return true;
    uint64_t lineListAt = 0, textListAt = 0;
    for (uint64_t at = 8; size - at >= 8;) {
        uint32_t tag = LoadU32(data + at);
        uint64_t length = LoadU32(data + at + 4);
        uint64_t payload = at + 8;
        if (length > size - payload) break;
        g_DebugConsole->Output("Process Chunk: %s   %d\n", ChunkTagText(tag).text, (int)length);
        if (length >= 4) {
            if (tag == ChunkTag("DBGI")) lineListAt = payload + 4;
            if (tag == ChunkTag("SCPT")) textListAt = payload + 4;
            if (tag == ChunkTag("INST")) {
                uint32_t count = LoadU32(data + payload);
                if (count <= (length - 4) / 4) {
                    g_DebugInstanceNameCount = count;
                    g_pDebugInstanceNames = data + payload + 4;
                }
            }
        }
        at = payload + length;
    }
    BuildDebugTables(lineListAt, textListAt);
    BuildInstanceNames();
    return true;
}

bool RunnerLoadGame() {
    g_DebugConsole->Output("RunnerLoadGame: %s\n", g_GameFilePath ? g_GameFilePath : "(null)");
    g_ReadFromGameFiles = true;
    // The link record first: a program that carries a compiled game fills it;
    // otherwise it stays empty and the game comes from its file.
    // A program without a compiled game runs the image's own bytecode.
    // A game file named on the command line runs instead of the carried game.
    const bool fileNamed = g_GameFilePath && g_GameFilePath[0] != '\0';
    if (fileNamed) CompiledGame_Free();
    const bool linked = !fileNamed && CompiledGame_Link();
    if (!linked && !g_LoadedImage.linkRecord)
        g_LoadedImage.linkRecord = (GameLinkRecord*)MEM_ALLOC_CLEAR(sizeof(GameLinkRecord));
    g_NativeMode = linked || g_LoadedImage.linkRecord->codeTable != nullptr;

    std::string path;
    if (g_LoadedImage.linkRecord->image) {
        path = GetExecutablePath();
    } else if (g_GameFilePath && g_GameFilePath[0] != '\0') {
        path = ResolveGamePath(g_GameFilePath);
    } else {
        // There is no file dialog to choose a game with.
        fprintf(stderr, "korvane: no game to run (no data.win beside the program and no -game file)\n");
        return NoGame();
    }
    ReplaceText(g_GameFilePath, path.c_str());
    SetProgramDirectory(path);

    ReadOptionsIni(path);
    ReadDebugInfo(path);
    g_DebugConsole->Output("Reading File %s\n", path.c_str());
    s_imageRefused = false;
    if (!ReadImage(path)) {
        if (!s_imageRefused) ReportMissingGame(path);
        return NoGame();
    }
    UnpackAtFilesBesideGame(path.c_str());
    if (g_LoadedImage.size >= 4 &&
        (memcmp(g_LoadedImage.data, "FORM", 4) == 0 || memcmp(g_LoadedImage.data, "MROF", 4) == 0)) {
        g_DebugConsole->Output("IFF wad found\n");
    }
    if (!g_FirstGamePath) g_FirstGamePath = DuplicateString(path.c_str());
    return true;
}

DisplayModeRequest DisplayMode_FromOptionCodes(int depthCode, int resolutionCode, int frequencyCode) {
    static const int kDepths[] = {16, 32};
    static const int kWidths[] = {320, 640, 800, 1024, 1280, 1600};
    static const int kHeights[] = {240, 480, 600, 768, 1024, 1200};
    static const int kFrequencies[] = {60, 70, 85, 100, 120};
    DisplayModeRequest mode = {-1, -1, -1, -1};
    if (depthCode >= 1 && depthCode <= 2) mode.depth = kDepths[depthCode - 1];
    if (resolutionCode >= 1 && resolutionCode <= 6) {
        mode.width = kWidths[resolutionCode - 1];
        mode.height = kHeights[resolutionCode - 1];
    }
    if (frequencyCode >= 1 && frequencyCode <= 5) mode.frequency = kFrequencies[frequencyCode - 1];
    return mode;
}

namespace {

// The device learns the command line's and the options' graphics choices.
void Graphics_ApplyOptions() {
    g_DeviceOptions.softwareVertexProcessing = g_RunSwitches.softwareVertexProcessing;
    g_DeviceOptions.manualClears = g_RunSwitches.intelManualClears;
    g_DeviceOptions.oneUsePool = g_RunSwitches.intelRenderWorkaround;
    g_DeviceOptions.vanilla = g_RunSwitches.vanillaGraphics;
    g_DeviceOptions.alternateSync = g_RunSwitches.manualVSync;
    GR_SetVertexBufferMethod(g_RunSwitches.noVertexBuffers ? 2 : g_RunSwitches.singleVertexBuffer ? 0 : 1);
    GR_SetBatchOneUsePool(g_RunSwitches.intelRenderWorkaround);
}

}  // namespace

bool Graphics_Startup() {
    Graphics_ApplyOptions();
    if (g_Options.setDisplayMode) {
        DisplayModeRequest mode =
            DisplayMode_FromOptionCodes(g_Options.colourDepthCode, g_Options.resolutionCode, g_Options.refreshRateCode);
        SetDisplayMode(mode.width, mode.height, mode.frequency, mode.depth);
    }
    g_DebugConsole->Output("GR_D3D_Init()\n");
    if (!GR_D3D_Init(g_MainWindow, g_GameHeader.windowWidth, g_GameHeader.windowHeight, g_GameHeader.optionFlags)) {
        return false;
    }
    g_DebugConsole->Output("Background_InitTextures()\n");
    Background_InitTextures();
    g_DebugConsole->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    g_DebugConsole->Output("Font_InitTextures()\n");
    Font_InitTextures();
    GR_LendBuiltinFontToDialogs();
    return true;
}

bool LoadGameData() {
    g_DebugConsole->Output("LoadGameData()\n");
    return LoadGameChunks(g_LoadedImage.data, g_LoadedImage.size);
}

namespace {

// Both sound layers share the output that Sound_StartHardware opens.
bool StartSoundsAndPrepare() {
    Sound_StartHardware();
    if (!Sound_Prepare()) return false;
    Audio_PrepareSounds();
    return true;
}

struct PreparationStep {
    const char* logLine;
    bool (*prepare)();
    const char* failure;
};

// Room failures used to show the objects' text; they name the rooms.
const PreparationStep kPreparationSteps[] = {
    {"Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages."},
    {"Code_Constant_Prepare() \n", Code_Constant_Prepare, "Failed to define the constants."},
    {"Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts."},
    {"TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."},
    {"Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects."},
    {"Room_Prepare() \n", Room_Prepare, "Failed to compile the creation code of the rooms."},
    {"Sound_Prepare() \n", StartSoundsAndPrepare, "Failed to prepare the sounds."},
};

const char* s_prepareFailure = "";

}  // namespace

const char* PrepareGame_Failure() { return s_prepareFailure; }

bool PrepareGame() {
    s_prepareFailure = "";
    for (const PreparationStep& step : kPreparationSteps) {
        g_DebugConsole->Output("%s", step.logLine);
        if (!step.prepare()) {
            s_prepareFailure = step.failure;
            ShowMessageBox(step.failure);
            return false;
        }
    }
    g_DebugConsole->Output("InitGraphics() \n");
    g_DebugConsole->Output("Finished PrepareGame() \n");
    return true;
}

namespace {

// What the chunk walk kept of the image points into it and goes with it: a
// later load (a restart, or code prepared without a game) must not read it.
void ForgetImageViews() {
    g_LoadedImage.codeChunkPresent = false;
    g_LoadedImage.codeOffsets = nullptr;
    g_LoadedImage.codeCount = 0;
    g_LoadedImage.codeChunkStart = 0;
    g_LoadedImage.codeChunkLength = 0;
    g_LoadedImage.stringCount = 0;
    g_LoadedImage.stringOffsets = nullptr;
    g_LoadedImage.texturePageChunk = nullptr;
    g_LoadedImage.texturePageChunkLength = 0;
}

}  // namespace

void Runner_FreeGameData() {
    Path_Free();
    TimeLine_Free();
    Language_Free();
    // Pages still decoding read the image.
    TexturePage_DropDecodedAhead();
    // An image read from the file is ours; an embedded one is the program's.
    if (s_imageFromFile) MemFree(g_LoadedImage.data);
    s_imageFromFile = false;
    g_LoadedImage.data = nullptr;
    g_LoadedImage.size = 0;
    ForgetImageViews();
    GlobalObject_Free();
    // The initialisers name code of this game: a later game or script table
    // loaded in the same process must not run them.
    GLOB_Free();
    CompiledGame_Free();
    FreeDebugInfo();
    delete g_pOptionsIni;
    g_pOptionsIni = nullptr;
}

