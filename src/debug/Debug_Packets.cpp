// Request packets of the debugger client and their replies.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "base/Console.h"
#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "base/Profiler.h"
#include "base/RunFlags.h"
#include "base/Timing.h"
#include "code/VM_Debug.h"
#include "debug/DebugLink.h"
#include "debug/Debug_Containers.h"
#include "debug/Debug_Expression.h"
#include "debug/Debug_Instance.h"
#include "debug/Debug_VMState.h"
#include "debug/Debug_Values.h"
#include "debug/Debugger.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_ReadBack.h"
#include "graphics/GR_Surface.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/VertexBatch.h"
#include "world/room/Room_Command.h"
#include "window/GameWindow.h"

namespace {

// A reader over the packet's bytes, from its start.
std::unique_ptr<IBuffer> RequestOf(const std::vector<uint8_t>& packet) {
    // The reader starts at byte 0, so both callers seek past the packet header before they read
    // any data.
    return std::unique_ptr<IBuffer>(Buffer_Standard_FromData(
        const_cast<uint8_t*>(packet.data()), (int)packet.size(), buffer_fixed, 1, false));
}

// Reads a word at a fixed offset without moving a reader. A packet too short for it gives 0: at
// offset 16 it needs at least 20 bytes. The copy through memcpy puts no alignment demand on the
// offset.
uint32_t WordAt(const std::vector<uint8_t>& packet, size_t at) {
    uint32_t word = 0;
    if (packet.size() >= at + 4) memcpy(&word, packet.data() + at, 4);
    return word;
}

// Command 11: whether the game is held, then the body for that.
void WriteState(IBuffer* request, IBuffer* reply) {
    BufferItemReader in{request};
    const int32_t flags = in.S32();
    const bool paused = DebuggerIsPaused();
    reply->WriteUInt32(paused ? 1 : 0);
    // The running and the held reply share only the first word; the debugger must read that flag
    // to know which body follows.
    if (!paused) return Debug_WriteGameState(reply, flags);
    reply->WriteUInt32(Debug_MemoryFigure(reply));
    reply->WriteInt64(0);
    Debug_WriteVMState(reply, flags);
}

// Command 1: where the game is, the frame rates, the tags and console text
// since the last update; then the flags switch profiling and the frame-rate
// wait, and the profiler's block follows.
void SendFrameUpdate(IBuffer* request, IBuffer* reply) {
    BufferItemReader in{request};
    const uint32_t sequence = in.U32();
    const int32_t flags = in.S32();
    reply->WriteUInt32(DebuggerIsPaused() ? 1 : 0);
    reply->WriteUInt32(sequence);
    reply->WriteInt32(Debug_TakeAverageFpsReal());
    // The reply's layout depends on g_IsVersion2: this word and the tags below are left out
    // without it.
    if (g_IsVersion2) reply->WriteInt32(g_FrameTiming.fps);
    reply->WriteUInt32(Debug_MemoryFigure(reply));
    reply->WriteInt64(0);
    if (g_IsVersion2) Debug_WriteTags(reply);
    Debug_WriteConsoleText(reply);
    // Both switches are set anew by each update, so the debugger has to repeat its flags every
    // time. Flags 3 turn profiling on and the frame wait off; flags 0 do the reverse. The profiler
    // is switched before its block is written.
    g_Profiler.SetEnabled((flags & 1) != 0);
    g_FrameTiming.pacing = (flags & 2) == 0;
    g_Profiler.WriteToBuffer(reply);
}

// Command 16: a 1024-byte page of each buffer named, with its settings.
void WriteBuffers(IBuffer* request, IBuffer* reply) {
    constexpr int64_t kPage = 1024;
    BufferItemReader in{request};
    const int32_t count = in.S32();
    reply->WriteUInt32((uint32_t)count);
    for (int32_t i = 0; i < count && in.ok; ++i) {
        const int32_t id = in.S32();
        const uint32_t page = in.U32();
        if (!in.ok) break;
        reply->WriteUInt32((uint32_t)id);
        IBuffer* buffer = BufferManager_Get(id);
        // The packet being read is never given out as a buffer. The single word 0xFFFFFFFF stands
        // where the size would, and none of the other settings follow.
        if (!buffer || buffer == request) {
            reply->WriteUInt32(0xFFFFFFFFu);
            continue;
        }
        const int64_t size = buffer->size;
        // Worked in 64 bits because the page number comes from the request: page 4194304 times
        // 1024 is 2^32, which would wrap to 0 in 32 bits.
        int64_t offset = (int64_t)page * kPage;
        // For 2500 bytes, page 5 starts at 5120 and is moved to 2048, leaving 452 bytes. The -1
        // matters for exact multiples: 2048 bytes give offset 1024 and a full page, not an empty
        // one at 2048. An empty buffer gives offset 0 and length 0.
        if (offset >= size) offset = ((size - 1) / kPage) * kPage;  // the last page; truncates toward 0
        const int64_t length = std::clamp<int64_t>(size - offset, 0, kPage);
        reply->WriteUInt32((uint32_t)size);
        reply->WriteUInt32((uint32_t)buffer->type);
        reply->WriteUInt32((uint32_t)buffer->alignment);
        reply->WriteUInt32((uint32_t)buffer->position);
        // The offset really used, from which the debugger can tell that its page was moved.
        reply->WriteUInt32((uint32_t)offset);
        reply->WriteUInt32((uint32_t)length);
        if (length > 0) reply->WriteRaw(buffer->data + offset, 1, (int)length);
    }
}

// Command 18: the pixels of surfaces (kind 0) and textures, read back whole.
void WriteImages(IBuffer* request, IBuffer* reply) {
    BufferItemReader in{request};
    const int32_t count = in.S32();
    reply->WriteUInt32((uint32_t)count);
    for (int32_t i = 0; i < count && in.ok; ++i) {
        const int32_t id = (int32_t)in.U32();
        const uint32_t kind = in.U32();
        if (!in.ok) break;
        int32_t surface = -1, textureId = id;
        // For kind 0 the id names a surface and the texture comes from its entry; for other kinds
        // the id is the texture itself and the surface stays -1. A surface that is not found
        // leaves the texture id at -1, which ends in the -1 answer below.
        if (kind == 0) {
            const SurfaceEntry* entry = GR_Surface_Find(id);
            surface = id;
            textureId = entry ? entry->texture : -1;
        }
        GR_DeviceTexture* texture = g_pD3DDevice && textureId >= 0 ? GR_Texture_Get(textureId) : nullptr;
        uint8_t* pixels = nullptr;
        if (texture && texture->width > 0 && texture->height > 0) {
            // Flushed before either read-back, so that drawing still waiting in a batch can be in
            // the pixels.
            GraphicsFlush();
            pixels = kind == 0 ? GR_D3D_GetSurfacePixels(texture, 0, 0, texture->width, texture->height)
                               : GR_D3D_GetTexturePixels(texture, 0, 0, texture->width, texture->height);
        }
        // No device, an unknown id, an empty size and a failed read-back all look alike: one -1
        // and nothing more. The requested id is not echoed in that case, so the debugger matches
        // answers to requests by order.
        if (!pixels) {
            reply->WriteInt32(-1);
            continue;
        }
        // Four bytes a pixel: 256 by 128 gives 131072.
        const int32_t bytes = texture->width * texture->height * 4;
        reply->WriteInt32(textureId);
        reply->WriteInt32(surface);
        reply->WriteUInt32((uint32_t)texture->width);
        reply->WriteUInt32((uint32_t)texture->height);
        reply->WriteUInt32((uint32_t)bytes);
        reply->WriteRaw(pixels, 1, bytes);
        MemFree(pixels);
    }
}

// Appends just the command's own data; DebugPacket has already written the header or the batch
// echo. A batch inside a batch, and commands that control the game, such as pause or step, have no
// case here and end in the default, which writes nothing and leaves their data unread.
void ReadCommand(uint32_t command, IBuffer* request, IBuffer* reply) {
    switch (command) {
        case DEBUG_CMD_FRAME_UPDATE: SendFrameUpdate(request, reply); break;
        case DEBUG_CMD_BUFFERS: WriteBuffers(request, reply); break;
        case DEBUG_CMD_IMAGES: WriteImages(request, reply); break;
        case DEBUG_CMD_INSTANCES: Debug_WriteInstances(request, reply); break;
        case DEBUG_CMD_OBJECTS: Debug_WriteObjects(request, reply); break;
        case DEBUG_CMD_WATCHES: Debug_WriteWatches(request, reply); break;
        case DEBUG_CMD_STATE: WriteState(request, reply); break;
        case DEBUG_CMD_ARRAYS: Debug_WriteArrays(request, reply); break;
        case DEBUG_CMD_CONTAINERS: Debug_WriteContainers(request, reply); break;
        case DEBUG_CMD_EDIT_CONTAINER: Debug_EditContainer(request, reply); break;
        // Reached only from a batch: sent alone, this command is answered by ProcessDebugPacket
        // itself.
        case DEBUG_CMD_PICKED_INSTANCE: reply->WriteInt32(DebuggerPickedInstance()); break;
        default: g_ReleaseConsole->Output("Debug_ReadCommand: unknown command %d\n", (int)command); break;
    }
}

// A request with a reply: the header, the command's data (for a batch, each
// sub-command echoed before its own), the size patched in, then sent.
void DebugPacket(DebugLink* link, uint32_t command, const std::vector<uint8_t>& packet) {
    std::unique_ptr<IBuffer> request = RequestOf(packet);
    request->Seek(0, DEBUG_PACKET_HEADER_BYTES);
    Buffer_Standard reply(1024, buffer_grow, 1);
    reply.WriteUInt32(DEBUG_PACKET_MAGIC);
    // Holds the place of the packet size, known only once the data is written.
    reply.WriteUInt32(0);
    reply.WriteUInt32(command);
    if (command == DEBUG_CMD_BATCH) {
        // This reader and those the handlers make all advance the same request, so a sub-command
        // starts where the one before stopped reading. Each reader has its own ok flag, so only a
        // failed read here ends the loop.
        BufferItemReader in{request.get()};
        const int32_t count = in.S32();
        reply.WriteUInt32((uint32_t)count);
        for (int32_t i = 0; i < count && in.ok; ++i) {
            const int32_t sub = in.S32();
            if (!in.ok) break;
            reply.WriteUInt32((uint32_t)sub);
            ReadCommand((uint32_t)sub, request.get(), &reply);
        }
    } else {
        ReadCommand(command, request.get(), &reply);
    }
    // The size counts the whole packet, header included: a single word of data gives 12 + 4 = 16.
    // It goes at offset 4, right after the magic word.
    const int32_t end = reply.position;
    reply.Seek(0, 4);
    reply.WriteUInt32((uint32_t)end);
    reply.Seek(0, end);
    link->Send(reply.data, (size_t)end);
}

}  // namespace

// Each entry is a 64-bit address and a word that is 0 to remove and anything else to set, followed
// with g_IsVersion2 by a length and that many bytes of condition. Entries are applied as they are
// read, so those ahead of a cut-off one stay in force. No reply is sent.
void Debug_SetBreakpoints(const std::vector<uint8_t>& packet) {
    std::unique_ptr<IBuffer> request = RequestOf(packet);
    request->Seek(0, DEBUG_PACKET_HEADER_BYTES);
    BufferItemReader in{request.get()};
    const int32_t count = in.S32();
    for (int32_t i = 0; i < count; ++i) {
        if (request->Read(buffer_u64, &request->scratch) < 0) break;
        // The address must be one this runtime reported: it is checked
        // against the code before anything is written there.
        auto* address = reinterpret_cast<uint32_t*>((uintptr_t)RValueToInt64(request->scratch));
        const bool set = in.U32() != 0;
        uint32_t length = 0;
        uint8_t* condition = nullptr;
        if (g_IsVersion2) {
            length = in.U32();
            // Checked before allocating: with 20 bytes left, a length of 24 ends the list with
            // nothing allocated or copied.
            if (!in.ok || length > (uint32_t)(request->size - request->position)) break;
            if (length > 0) {
                condition = static_cast<uint8_t*>(MemAlloc(length, __FILE__, __LINE__, false));
                // Read for removals too, since the next entry starts after these bytes.
                request->ReadRaw(condition, 1, (int)length);
            }
        }
        // Without g_IsVersion2 this is the first check that the set word was there at all.
        if (!in.ok) {
            MemFree(condition);
            break;
        }
        if (set) {
            // Said on the console, which the debugger reads with its next
            // frame update.
            std::string refusal;
            // The condition goes with this call and is not freed here afterwards, even when the
            // breakpoint is refused.
            if (!VMBreakpoint_Add(address, length, condition, &refusal))
                g_ReleaseConsole->Output("Breakpoint refused at 0x%llx: %s\n", (unsigned long long)(uintptr_t)address,
                                         refusal.c_str());
        } else {
            MemFree(condition);
            VMBreakpoint_Remove(address);
        }
    }
}

// Entry point for one received packet. Requests for data go through DebugPacket, which builds and
// sends the reply; the remaining commands act on the game at once, and of those only the game
// structure and the picked instance send something back.
void ProcessDebugPacket(DebugLink* link, const std::vector<uint8_t>& packet) {
    // A packet that fails these tests is dropped without a reply or a console line, unlike an
    // unknown command, which is reported.
    if (packet.size() < (size_t)DEBUG_PACKET_HEADER_BYTES || WordAt(packet, 0) != DEBUG_PACKET_MAGIC ||
        WordAt(packet, 4) != DEBUG_PACKET_HEADER_WORD)
        return;
    const uint32_t command = WordAt(packet, 12);
    switch (command) {
        case DEBUG_CMD_FRAME_UPDATE:
        case DEBUG_CMD_BUFFERS:
        case DEBUG_CMD_IMAGES:
        case DEBUG_CMD_INSTANCES:
        case DEBUG_CMD_OBJECTS:
        case DEBUG_CMD_WATCHES:
        case DEBUG_CMD_STATE:
        case DEBUG_CMD_ARRAYS:
        case DEBUG_CMD_CONTAINERS:
        case DEBUG_CMD_EDIT_CONTAINER:
        case DEBUG_CMD_BATCH: DebugPacket(link, command, packet); break;
        case DEBUG_CMD_PAUSE:
        case DEBUG_CMD_RESUME:
            g_Profiler.SetPaused(command == DEBUG_CMD_PAUSE);
            VM_DebuggerResetStepStart();
            DebuggerSetPaused(command == DEBUG_CMD_PAUSE);
            // Only resuming raises the game window; a pause leaves the window order alone.
            if (command == DEBUG_CMD_RESUME) Window_BringToFront();
            break;
        case DEBUG_CMD_STEP:
            // The step is set up before the hold is released, or the game could run on without it.
            // The mode is the word at offset 16, and a packet without one passes 0.
            VM_DebuggerStep((int32_t)WordAt(packet, 16));
            DebuggerSetPaused(false);
            break;
        case DEBUG_CMD_BREAKPOINTS: Debug_SetBreakpoints(packet); break;
        case DEBUG_CMD_GAME_STRUCTURE: Debug_SendGameStructure(link); break;
        case DEBUG_CMD_RESTART:
            DebuggerAddTag(DEBUGGER_TAG_GAME, "Game restarted");
            Command_RestartGame();
            break;
        case DEBUG_CMD_PICKED_INSTANCE: {
            // Built by hand at its fixed size: magic, size 16, command and the instance, the same
            // four words DebugPacket would send.
            uint8_t reply[16];
            const uint32_t words[] = {DEBUG_PACKET_MAGIC, 16, DEBUG_CMD_PICKED_INSTANCE,
                                      (uint32_t)DebuggerPickedInstance()};
            memcpy(reply, words, sizeof reply);
            link->Send(reply, sizeof reply);
            break;
        }
        default:
            g_ThirdConsole->Output("ProcessDebugPacket called with unknown command %d\n", (int)command);
            break;
    }
}
