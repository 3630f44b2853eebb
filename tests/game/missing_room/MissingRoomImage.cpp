/*
 * Writes a game image in memory chunk by chunk: a header, one object with three events, one room
 * that places it, then three empty chunks. The events carry MissingRoomCode values, which the
 * fixture's code table turns into routines.
 */
#include "MissingRoomImage.h"

#include "imagewriter/ImageWriter.h"

std::vector<uint8_t> BuildMissingRoomImage() {
    constexpr uint32_t OTHER = 7, ROOM_END = 5, GAME_END = 3;
    ImageWriter w;
    HeaderRecord header;
    header.fileName = "missing_room";
    header.projectName = "MissingRoom";
    header.majorVersion = 2;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    ObjectRecord goer;
    goer.name = "oGoer";
    goer.events = {
        {0, 0, MISSING_ROOM_CODE_CREATE},
        {OTHER, ROOM_END, MISSING_ROOM_CODE_ROOM_END},
        {OTHER, GAME_END, MISSING_ROOM_CODE_GAME_END},
    };
    WriteChunk_OBJT(w, {goer}, 17);
    RoomRecord only;
    only.name = "rmOnly";
    only.speed = 60;
    // Places object 0 at 32,32 with id 100001.
    only.instances = {{32, 32, 0, 100001}};
    WriteChunk_ROOM(w, {only});
    // Compiled code carries no bytecode, variables or function names.
    for (const char* tag : {"CODE", "VARI", "FUNC"}) {
        w.BeginChunk(tag);
        w.EndChunk();
    }
    return w.Finish();
}
