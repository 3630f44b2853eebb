/*
 * Writes the header chunk, whose fields grow with the bytecode version. Fields are appended in
 * order, the content is padded with zeros until the room list fits, and the list is then patched
 * in at an offset that depends on the version.
 */
#include <cstring>

#include "ImageWriter.h"

namespace {

// Offsets count from the chunk's content and must match the fields written below: version 11 adds
// the 8-byte target mask, which moves 104 to 112.
uint32_t RoomOrderOffset(int version) {
    if (version < 8) return 36;
    if (version < 10) return 100;
    if (version == 10) return 104;
    if (version == 11) return 112;
    if (version == 12) return 120;
    if (version == 13) return 124;
    return 128;
}

}  // namespace

void WriteChunk_GEN8(ImageWriter& w, const HeaderRecord& h, const char* tag) {
    w.BeginChunk(tag);
    const uint32_t base = w.Position();
    w.U8(h.noDebug);
    w.U8(h.bytecodeVersion);
    w.U16(0);
    w.StringRef(h.fileName);
    w.StringRef(h.configName);
    w.U32(h.lastInstanceId);
    w.U32(h.lastTileId);
    w.U32(h.gameId);
    w.Bytes(h.guid, 16);
    // Before bytecode 8 a room order overlays the project name.
    if (h.bytecodeVersion < 8 && !h.roomOrder.empty()) {
        // This is offset 40, where the first room number lands when the count sits at 36.
        w.U32(0);
    } else {
        w.StringRef(h.projectName);
    }
    w.U32(h.majorVersion);
    w.U32(h.minorVersion);
    w.U32(h.release);
    w.U32(h.build);
    const int v = h.bytecodeVersion;
    const uint32_t roomAt = RoomOrderOffset(v);
    if (v >= 8) {
        w.U32(h.windowWidth);
        w.U32(h.windowHeight);
        w.U32(h.optionFlags);
        w.U32(0);
        w.Bytes(h.identifier, 16);
        w.U32((uint32_t)h.timeStamp);
        w.U32((uint32_t)(h.timeStamp >> 32));
        if (v >= 10) w.StringRef(h.displayName);
        if (v >= 11) {
            w.U32((uint32_t)h.targetMask);
            w.U32((uint32_t)(h.targetMask >> 32));
        }
        if (v >= 12) {
            w.U32((uint32_t)h.usageFlags);
            w.U32((uint32_t)(h.usageFlags >> 32));
        }
        if (v >= 13) w.U32(h.steamAppId);
        if (v >= 14) w.U32(h.debuggerPort);
    }
    // Before bytecode 8 the room order overlays the fields from offset 36.
    while (w.Position() < base + roomAt + 4 + 4 * h.roomOrder.size()) w.U8(0);
    // Patching needs bytes that exist: version 14 with 3 rooms requires at least 128 + 4 + 12 =
    // 144 of them.
    w.PatchU32(base + roomAt, (uint32_t)h.roomOrder.size());
    for (size_t i = 0; i < h.roomOrder.size(); ++i) w.PatchU32(base + roomAt + 4 + 4 * (uint32_t)i, h.roomOrder[i]);
    // This tail follows the room list, so its position moves with the number of rooms.
    if (h.majorVersion >= 2 && v >= 14) {
        for (int i = 0; i < 40; ++i) w.U8(0);
        w.F32(h.gameSpeed);
        w.U32(h.usageReportFlag);
        for (int i = 0; i < 16; ++i) w.U8(0);
    }
    w.EndChunk();
}
