// The connection to a debugger client as the debugger sees it: whole request
// packets in, reply bytes out. The socket server is one implementation; a
// test's loopback is another.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class DebugLink {
public:
    virtual ~DebugLink() = default;
    // The next whole request packet; false when none waits.
    virtual bool Receive(std::vector<uint8_t>& packet) = 0;
    virtual void Send(const uint8_t* data, size_t size) = 0;
    // False once the client has gone.
    virtual bool Connected() const = 0;
};

// Attaches the client's link; false, attaching nothing, while another one is
// attached (one debugger at a time).
bool DebuggerAttach(DebugLink* link);
// Lets the client go: its breakpoints and steps end and a held game runs on.
void DebuggerDetach();
// True while a request from the link is being run: the link is then in use
// and is freed only once the request returns.
bool DebuggerLinkInUse();

// Request packets begin with the magic word and the header-size word.
constexpr uint32_t DEBUG_PACKET_MAGIC = 0xBE11C0DE;
constexpr uint32_t DEBUG_PACKET_HEADER_WORD = 44;
constexpr int32_t DEBUG_PACKET_HEADER_BYTES = 16;

enum DebugCommand : uint32_t {
    DEBUG_CMD_FRAME_UPDATE = 1,
    DEBUG_CMD_GAME_STRUCTURE = 2,
    DEBUG_CMD_PAUSE = 3,
    DEBUG_CMD_RESUME = 4,
    DEBUG_CMD_STEP = 6,
    DEBUG_CMD_INSTANCES = 7,
    DEBUG_CMD_OBJECTS = 8,
    DEBUG_CMD_BREAKPOINTS = 9,
    DEBUG_CMD_WATCHES = 10,
    DEBUG_CMD_STATE = 11,
    DEBUG_CMD_ARRAYS = 12,
    DEBUG_CMD_CONTAINERS = 13,
    DEBUG_CMD_RESTART = 14,
    DEBUG_CMD_PICKED_INSTANCE = 15,
    DEBUG_CMD_BUFFERS = 16,
    DEBUG_CMD_EDIT_CONTAINER = 17,
    DEBUG_CMD_IMAGES = 18,
    DEBUG_CMD_BATCH = 19,
};

// Command 2: the game's structure, in a packet with its own header, sent at once.
void Debug_SendGameStructure(DebugLink* link);

// Runs one request packet; replies go out on the link.
void ProcessDebugPacket(DebugLink* link, const std::vector<uint8_t>& packet);
// Command 9: u32 count at byte 16, then from byte 20 each {u64 instruction
// address; u32 set; in games of data format 2 u32 L and L condition bytes}.
void Debug_SetBreakpoints(const std::vector<uint8_t>& packet);
