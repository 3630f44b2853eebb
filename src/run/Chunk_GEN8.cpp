// The header chunk ("GEN8", also "GEN7" and "GENL"): read once by the
// pre-pass for what the built-in groups and the window need, and again by
// the walk for the counters, the room order and the version-2 block.
#include <cstring>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "code/Code_Constant.h"
#include "world/room/Room_Main.h"
#include "run/Chunks.h"
#include "code/GameHeader.h"
#include "base/Timing.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "run/Korvane_CommandLine.h"
#include "run/Korvane_StartUp.h"
#include "run/LoadGame.h"
#include "code/scriptobject/JS_BuiltinObjects.h"
#include "window/GameWindow.h"

namespace {

// The version-2 block starts right after the room order: 40 bytes this code skips, a 4-byte game
// speed, then 20 bytes kept as the usage report block, so 64 bytes in all.
constexpr uint32_t kVersion2BlockReserved = 40;
constexpr uint32_t kVersion2BlockLength = kVersion2BlockReserved + 4 + 4 + 16;

// A checked window on the header payload. The readers do no bounds test of their own, so it must
// come from a successful OpenHeader, and offsets past the fixed fields need a matching version
// test.
struct HeaderView {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    int32_t version = 0;
    uint32_t roomOrderAt = 0;
    uint32_t roomCount = 0;

    uint32_t U32(uint32_t at) const { return LoadU32(data + at); }
    uint64_t U64(uint32_t at) const { return (uint64_t)U32(at) | (uint64_t)U32(at + 4) << 32; }
    // With the room order at 128 and 3 rooms this gives 128 + 4 + 12 = 144. OpenHeader has already
    // shown that the result is at most `length`.
    uint32_t RoomOrderEnd() const { return roomOrderAt + 4 + 4 * roomCount; }
};

// Checks that the fixed fields of this version and the whole room order lie
// in the payload.
bool OpenHeader(const uint8_t* payload, uint32_t length, HeaderView* view) {
    if (length < 2) return Chunk_Fail("GEN8", "the header is shorter than its version field");
    view->data = payload;
    view->length = length;
    view->version = payload[1];
    view->roomOrderAt = GameHeader_RoomOrderOffset(view->version);
    // The fields up to offset 56 are read for each version, so at least 60 bytes are required even
    // when the room order begins earlier and overlays some of them.
    uint32_t fixedEnd = view->roomOrderAt < 60 ? 60 : view->roomOrderAt;
    if (length < fixedEnd || length - view->roomOrderAt < 4)
        return Chunk_Fail("GEN8", "the header is shorter than the fields of its bytecode version");
    view->roomCount = view->U32(view->roomOrderAt);
    // The count is widened to 64 bits because a huge one times 4 would wrap in 32 bits and pass
    // the test.
    if ((uint64_t)view->roomCount * 4 > length - view->roomOrderAt - 4)
        return Chunk_Fail("GEN8", "the room order runs past the end of the header");
    return true;
}

// Replaces *out by a copy of the string referenced at `at`; no reference
// leaves it alone.
bool CopyHeaderString(const HeaderView& view, uint32_t at, char** out) {
    // The old string is freed only once a new one is known, so a failed read and an absent
    // reference both leave *out as it was.
    const char* text = nullptr;
    if (!GameImage_ReadString(view.U32(at), &text)) return false;
    if (!text) return true;
    MEM_FREE(*out);
    size_t n = strlen(text) + 1;
    *out = (char*)MEM_ALLOC(n);
    memcpy(*out, text, n);
    return true;
}

// Both passes call this, so the second reading of the header applies the windowed override again
// instead of restoring full screen. Offsets 60 to 71 hold these fields only from bytecode 8 on.
void ReadWindowAndOptions(const HeaderView& view) {
    GameHeader& header = g_GameHeader;
    if (view.version < 8) {
        header.windowWidth = 800;
        header.windowHeight = 480;
        header.optionFlags = 2;
        return;
    }
    header.windowWidth = (int32_t)view.U32(60);
    header.windowHeight = (int32_t)view.U32(64);
    header.optionFlags = view.U32(68);
    if (g_InAWindow) header.optionFlags &= ~GAME_OPTION_FULL_SCREEN;
}

}  // namespace

// Sets what later chunks depend on: currentForms selects the record layouts of the code, function
// and variable chunks, and g_IsVersion2 the size of a texture entry. It must therefore run before
// any of them is read.
bool GEN8_ReadInformation(uint8_t* payload, uint32_t length, uint8_t* image) {
    HeaderView view{};
    if (!OpenHeader(payload, length, &view)) return false;
    GameHeader& header = g_GameHeader;
    header.payload = payload;
    g_LoadedImage.bytecodeVersion = view.version;
    header.noDebug = payload[0] != 0;
    if (!CopyHeaderString(view, 8, &header.configName)) return Chunk_Fail("GEN8", "bad configuration name");
    // Before bytecode 8 the room order overlays the fields from offset 36 on,
    // so a project name that is no string there is none.
    if (!CopyHeaderString(view, 40, &header.gameName) && view.version >= 8)
        return Chunk_Fail("GEN8", "bad project name");
    header.gameId = (int32_t)view.U32(20);
    ReadWindowAndOptions(view);
    // The flag is only raised here; a header without the option does not clear it.
    if ((header.optionFlags & GAME_OPTION_NO_EXTERNAL_CALLS) != 0 || g_GameChangeReturns)
        g_ExternalCallsDisabled = true;
    if (view.version >= 10 && view.U32(100) != 0) {
        // Unlike the two names above, this keeps the pointer that GameImage_ReadString hands out
        // and makes no copy of its own.
        if (!GameImage_ReadString(view.U32(100), &header.displayName)) return Chunk_Fail("GEN8", "bad display name");
    }
    Window_SetGameCaption(header.displayName);
    if (view.version >= 11) header.targetMask = view.U64(104);
    // Headers before bytecode 12 have no usage mask, so every bit is set and no feature counts as
    // unused.
    header.usageFlags = view.version >= 12 ? view.U64(112) : ~0ull;
    if (view.version >= 13) header.steamAppId = view.U32(120);
    if (view.version >= 14) header.debuggerPort = view.U32(124);
    g_LoadedImage.currentForms = view.version >= BYTECODE_CURRENT_FORMS;
    g_LoadedImage.formatMarker = 800;
    header.majorVersion = view.U32(44);
    g_IsVersion2 = header.majorVersion >= 2;
    // The start-up registered the constants before the header was read; a
    // version-2 game also has the version-2 names from its first pass on.
    if (g_IsVersion2) RegisterVersion2Constants();
    g_DebugConsole->Output("InitKVLFunctions\n");
    InitKVLFunctions();
    return true;
}

// Repeats the version and window fields and adds what the pre-pass left out. It does not touch the
// names, caption or usage flags, which stay as GEN8_ReadInformation set them.
bool GEN8_Load(uint8_t* payload, uint32_t length, uint8_t* image) {
    HeaderView view{};
    if (!OpenHeader(payload, length, &view)) return false;
    GameHeader& header = g_GameHeader;
    header.payload = payload;
    g_LoadedImage.bytecodeVersion = view.version;
    g_LoadedImage.currentForms = view.version >= BYTECODE_CURRENT_FORMS;
    header.gameId = (int32_t)view.U32(20);
    memcpy(header.guid, payload + 24, sizeof header.guid);
    SetLastInstanceID(view.U32(12));
    SetLastTileID(view.U32(16));
    header.majorVersion = view.U32(44);
    header.minorVersion = view.U32(48);
    header.release = view.U32(52);
    header.build = view.U32(56);
    g_IsVersion2 = header.majorVersion >= 2;
    ReadWindowAndOptions(view);
    if (view.version >= 8) {
        memcpy(header.identifier, payload + 76, sizeof header.identifier);
        header.timeStamp = view.U64(92);
    }

    // The array of an earlier load is released first, and the pointer is cleared so that a header
    // with no rooms leaves null with a count of 0.
    MEM_FREE(header.roomOrder);
    header.roomOrder = nullptr;
    header.roomOrderCount = (int32_t)view.roomCount;
    if (view.roomCount > 0) {
        header.roomOrder = (int32_t*)MEM_ALLOC(sizeof(int32_t) * view.roomCount);
        memcpy(header.roomOrder, payload + view.roomOrderAt + 4, sizeof(int32_t) * view.roomCount);
    }

    // Points into the payload, so it is valid only while the image is; null means that the header
    // carries no such block.
    header.usageReportBlock = nullptr;
    if (g_IsVersion2 && view.version >= 14) {
        uint32_t blockAt = view.RoomOrderEnd();
        // The subtraction cannot wrap, because the room order was checked to end inside the
        // payload.
        if (length - blockAt < kVersion2BlockLength)
            return Chunk_Fail("GEN8", "the version-2 block runs past the end of the header");
        memcpy(&header.gameSpeed, payload + blockAt + kVersion2BlockReserved, 4);
        g_FrameTiming.gameSpeed.SetFPS(header.gameSpeed);
        header.usageReportBlock = payload + blockAt + kVersion2BlockReserved + 4;
    }
    if (VariableListMode()) JS_InitBuiltinObjects();
    return true;
}
