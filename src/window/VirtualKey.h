// Virtual keys: rectangles in GUI coordinates that act as a key or a mouse
// button of device 0 while a pointer touches them.
#pragma once
#include <cstdint>
#include <vector>

class IBuffer;
class IniFile;

constexpr int32_t VIRTUAL_KEY_COUNT = 128;
constexpr uint16_t VIRTUAL_KEY_IN_USE = 1;   // hit-tested
constexpr uint16_t VIRTUAL_KEY_VISIBLE = 2;  // drawn
constexpr int32_t VIRTUAL_KEY_SAVE_VERSION = 851;

struct VirtualKey {
    uint16_t flags;
    int16_t id;  // its index in the table
    int32_t x1, y1, x2, y2;
    int32_t width, height;
    int32_t u, v;    // kept from the options file
    int32_t key;     // 1-255, 0 none
    int32_t button;  // mouse button 1-3 when key is 0
};
static_assert(sizeof(VirtualKey) == 44);

// Start-up, before the options file is read: 128 free records.
void VirtualKey_CreateTable();
void VirtualKey_FreeTable();
// Null while the table does not exist.
VirtualKey* VirtualKey_Table();
// The first free record, or null.
VirtualKey* VirtualKey_FindFree();
void VirtualKey_Delete(int32_t index);
// Every room end.
void VirtualKey_DeleteAll();
// The virtual buttons of the options file ("IO_VIRTUAL_BUTTONS").
void VirtualKey_ReadOptions(const IniFile* ini);
// Once a step inside the input update: touched records press, hold or
// release their key or button on the game side.
void VirtualKey_Update();
// The input block of a saved game.
void VirtualKey_Save(IBuffer* buffer);
// The same block read aside (false when it is of another version or cut
// short), then applied.
bool VirtualKey_ReadBlock(IBuffer* buffer, std::vector<VirtualKey>& records);
void VirtualKey_ApplyBlock(const std::vector<VirtualKey>& records);
