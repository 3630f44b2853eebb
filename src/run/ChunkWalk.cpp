// The two passes over the game image: the pre-pass (Code_Load) reads what the
// built-in registry and the window need before the window exists, and starts
// decoding the texture pages; the walk (LoadGameChunks) hands every chunk to
// the loader of its tag.
#include <algorithm>
#include <cstdio>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "code/GameHeader.h"
#include "run/JS_Resource.h"
#include "code/Code_Variable.h"
#include "code/Option.h"
#include "code/Script_Main.h"
#include "code/TimeLine_Main.h"
#include "code/Variable_BuiltIn.h"
#include "code/LinkRecord.h"
#include "code/CompiledCode.h"
#include "world/object/Object_Main.h"
#include "world/object/Path_Main.h"
#include "graphics/Camera.h"
#include "world/room/Room_Main.h"
#include "run/Chunks.h"
#include "base/ImageReader.h"
#include "code/GlobalInit.h"
#include "run/Language.h"
#include "run/LoadGame.h"
#include "run/Korvane_CommandLine.h"
#include "window/GameWindow.h"
#include "sound/Audio_Load.h"
#include "sound/Sound_Main.h"
#include "sprite/Background_Main.h"
#include "sprite/Sprite_Main.h"
#include "sprite/Font_Main.h"
#include "graphics/Shader_Main.h"
#include "platform/Extension_Main.h"

namespace {

using ChunkLoader = bool (*)(uint8_t* payload, uint32_t length, uint8_t* image);

bool LoadScripts(uint8_t* payload, uint32_t length, uint8_t*) { return Script_Load(payload, length); }
bool LoadTimeLines(uint8_t* payload, uint32_t length, uint8_t*) { return TimeLine_Load(payload, length); }
bool LoadGlobalInits(uint8_t* payload, uint32_t length, uint8_t*) { return GLOB_Load(payload, length); }
// Options of an unknown version are left at their defaults; the walk goes on.
bool LoadOptions(uint8_t* payload, uint32_t length, uint8_t* image) {
    OPTN_Load(payload, length, image);
    return true;
}
bool LoadExtensions(uint8_t* payload, uint32_t length, uint8_t*) { return Extension_Load(payload, length); }
bool LoadSprites(uint8_t* payload, uint32_t length, uint8_t*) { return Sprite_Load(payload, length); }
bool LoadBackgrounds(uint8_t* payload, uint32_t length, uint8_t*) { return Background_Load(payload, length); }
bool LoadObjects(uint8_t* payload, uint32_t length, uint8_t*) { return Object_Load(payload, length); }
bool LoadPaths(uint8_t* payload, uint32_t length, uint8_t*) { return Path_Load(payload, length); }
bool LoadRooms(uint8_t* payload, uint32_t length, uint8_t* image) {
    if (Room_Load(payload, length, image)) return true;
    return Chunk_Fail("ROOM", "a room entry or one of its lists lies outside the image");
}

// The sound chunks go to the audio engine when the game uses it, else to
// the older sound layer (which has no audio groups).
bool LoadSounds(uint8_t* payload, uint32_t length, uint8_t* image) {
    return g_Options.newAudio ? Audio_Load(payload, length, image) : Sound_Init(payload, length, image);
}
bool LoadAudioGroups(uint8_t* payload, uint32_t length, uint8_t* image) {
    return !g_Options.newAudio || AudioGroup_Load(payload, length, image);
}
bool LoadAudioData(uint8_t* payload, uint32_t length, uint8_t* image) {
    return g_Options.newAudio ? Audio_WAVs(payload, length, image, g_LoadedImage.size, 0)
                              : Wave_Init(payload, length, image);
}

struct ChunkHandler {
    uint32_t tag;
    ChunkLoader load;  // null: passed over (or its loader is not built yet)
};

// Every tag the walk knows. Chunks whose loaders are not built yet are passed
// over; the name of each loader-to-be is beside it.
constexpr ChunkHandler kChunkHandlers[] = {
    {ChunkTag("GEN8"), GEN8_Load},
    {ChunkTag("GEN7"), GEN8_Load},
    {ChunkTag("GENL"), GEN8_Load},
    {ChunkTag("OPTN"), LoadOptions},
    {ChunkTag("LANG"), Language_Load},
    {ChunkTag("EXTN"), LoadExtensions},
    {ChunkTag("SOND"), LoadSounds},
    {ChunkTag("AGRP"), LoadAudioGroups},
    {ChunkTag("AUDO"), LoadAudioData},
    {ChunkTag("SPRT"), LoadSprites},
    {ChunkTag("BGND"), LoadBackgrounds},
    {ChunkTag("PATH"), LoadPaths},
    {ChunkTag("SCPT"), LoadScripts},
    {ChunkTag("GLOB"), LoadGlobalInits},
    {ChunkTag("SHDR"), Shader_Load},
    {ChunkTag("FONT"), Font_Load},
    {ChunkTag("TMLN"), LoadTimeLines},
    {ChunkTag("OBJT"), LoadObjects},
    {ChunkTag("ROOM"), LoadRooms},
    {ChunkTag("TPAG"), TPAG_Keep},
    {ChunkTag("CODE"), CODE_Fixup},
    {ChunkTag("VARI"), nullptr},  // read by the pre-pass
    {ChunkTag("FUNC"), FUNC_Load},
    {ChunkTag("STRG"), nullptr},  // read by the pre-pass
    {ChunkTag("TXTR"), TexturePage_Load},
    {ChunkTag("EMBI"), EMBI_Load},
    {ChunkTag("DAFL"), nullptr},
    {ChunkTag("STAT"), nullptr},
    {ChunkTag("PSPS"), nullptr},
    {ChunkTag("HELP"), nullptr},
    {ChunkTag("RASP"), nullptr},
};

const ChunkHandler* FindHandler(uint32_t tag) {
    for (const ChunkHandler& handler : kChunkHandlers) {
        if (handler.tag == tag) return &handler;
    }
    return nullptr;
}

bool IsHeaderTag(uint32_t tag) {
    return tag == ChunkTag("GEN8") || tag == ChunkTag("GEN7") || tag == ChunkTag("GENL");
}

// Records the image; false, with the reason reported, for a malformed container.
bool OpenImage(uint8_t* image, size_t size) {
    g_LoadedImage.data = image;
    g_LoadedImage.size = image ? size : 0;
    if (GameImage_ContainerValid(image, size)) return true;
    return Image_Fail("its length word does not match its size %llu", (unsigned long long)size);
}

bool ReportCutChunk(const ChunkCursor& cursor, uint8_t* image, size_t size) {
    uint64_t at = cursor.Position();
    if (size - at < 8) return Image_Fail("a chunk head at %llu is cut short", (unsigned long long)at);
    return Chunk_Fail(ChunkTagText(LoadU32(image + at)).text, "its length runs past the end of the image");
}

void ResetResourceTables() {
    g_DebugConsole->Output("initialise everything!\n");
    Script_FreeTable();
    Sprite_Init();
    // Starts FreeType too, which fonts added at run time need.
    Font_Init();
    TimeLine_Init();
    Sound_ClearTable();
    Object_Init();
    Path_Init();
    Room_Init();
    Option_Init();
    Language_Free();
    GLOB_Free();
    Extension_Clear();
    if (g_IsVersion2) {
        g_CameraManager.Clear();
        Camera_CreateDefault();
    }
    g_LoadedImage.texturePageChunk = nullptr;
    g_LoadedImage.texturePageChunkLength = 0;
}

}  // namespace

bool STRG_Keep(uint8_t* payload, uint32_t length, uint8_t* image) {
    PayloadReader reader(payload, length);
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!reader.OffsetList(&count, &list)) return Chunk_Fail("STRG", "the offset list runs past the chunk");
    g_LoadedImage.stringCount = count;
    g_LoadedImage.stringOffsets = list;
    return true;
}

bool Code_Load(uint8_t* image, size_t size) {
    if (!OpenImage(image, size)) return false;
    ChunkCursor cursor(image, size);
    ImageChunk chunk;
    while (cursor.Next(&chunk)) {
        if (chunk.length == 0) continue;
        bool ok = true;
        if (chunk.tag == ChunkTag("STRG")) {
            g_DebugConsole->Output("ID_STRG\n");
            ok = STRG_Keep(chunk.payload, chunk.length, image);
        } else if (IsHeaderTag(chunk.tag)) {
            g_DebugConsole->Output("Get Header Information\n");
            ok = GEN8_ReadInformation(chunk.payload, chunk.length, image);
        } else if (chunk.tag == ChunkTag("CODE")) {
            ok = CODE_Keep(chunk.payload, chunk.length, image);
        } else if (chunk.tag == ChunkTag("VARI")) {
            g_DebugConsole->Output("VARI_Load()\n");
            ok = VARI_Load(chunk.payload, chunk.length, image);
        } else if (chunk.tag == ChunkTag("TXTR")) {
            // The pages decode while the window and the device are made.
            TexturePage_DecodeAhead(chunk.payload, chunk.length, image);
        }
        if (!ok) return false;
    }
    return !cursor.Malformed() || ReportCutChunk(cursor, image, size);
}

bool LoadGameChunks(uint8_t* image, size_t size) {
    ResetResourceTables();
    if (!image) return false;
    if (!OpenImage(image, size)) return false;
    CompiledGame_NameVariables();
    if (!GlobalObject_Create()) return false;

    // An unknown tag fails the load after the walk; a malformed chunk stops it.
    bool result = true;
    bool malformed = false;
    ChunkCursor cursor(image, size);
    ImageChunk chunk;
    while (!malformed && cursor.Next(&chunk)) {
        ChunkTagText tag(chunk.tag);
        g_DebugConsole->Output("Process Chunk: %s   %d\n", tag.text, (int)chunk.length);
        if (chunk.length == 0) continue;
        MemTagPush(tag.text);
        const ChunkHandler* handler = FindHandler(chunk.tag);
        if (!handler) {
            g_ReleaseConsole->Output("unknown Chunk %s:%d\n", tag.text, (int)chunk.tag);
            Chunk_Fail(tag.text, "this chunk is unknown");
            result = false;
        } else if (handler->load && !handler->load(chunk.payload, chunk.length, image)) {
            // Every loader names what it refused; one that did not still
            // leaves a reason for the run's last line.
            if (Chunk_LastFailure()[0] == '\0') Chunk_Fail(tag.text, "its loader refused it");
            malformed = true;
        }
        MemTagPop();
    }
    if (cursor.Malformed()) malformed = !ReportCutChunk(cursor, image, size);
    if (!malformed && VariableListMode()) JS_InitResourceObject();
    CompiledGame_BindLinks();
    return result && !malformed;
}

bool OPTN_Load(uint8_t* payload, uint32_t length, uint8_t* image) {
    if (!Option_Load(payload, length, image)) return false;
    if (g_InAWindow) g_Options.fullScreen = false;
    Window_SetColour(g_Options.windowColour | 0xFF000000u);
    return true;
}
