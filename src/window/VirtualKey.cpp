/*
 * Keeps a table of on-screen rectangles and turns touches inside them into key or mouse-button
 * flags of g_GameInput. VirtualKey_CreateTable has to run before options are read; each
 * VirtualKey_Update then tests the active pointers against the table and compares the result with
 * the previous update's to choose pressed, held or released. Saving and reading carry the table
 * through a buffer in one fixed field order, and a block that was read takes effect only when it
 * is applied.
 */
#include "window/VirtualKey.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/IBuffer.h"
#include "code/Code_Constant.h"
#include "io/IniFile.h"
#include "window/Window_View.h"
#include "window/Input.h"

namespace {

// The game's virtual keys and the ones touched at the last update.
struct VirtualKeyRun {
    VirtualKey* table = nullptr;
    uint32_t previousTouched = 0;
};
VirtualKeyRun s_keys;

bool IsKey(int32_t key) { return key >= 1 && key < IO_KEY_COUNT; }
bool IsButton(int32_t button) { return button >= 1 && button <= IO_BUTTONS_PER_DEVICE; }

// Ignores case in the text only, so the prefix must be in capitals. A shorter text stops the loop
// at its own terminator.
bool StartsWith(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (std::toupper((unsigned char)*text) != *prefix) return false;
    return true;
}

int32_t ConstantValue(const char* name) {
    RValue* value = Code_Constant_Find(name);
    return value ? RValueToInt32(*value) : 0;
}

int32_t KeyFromOption(const char* text) {
    if (!text || text[0] == '\0') return 0;
    // The unsigned remainder keeps the constant within 0-255, even a negative one: -1 becomes 255.
    // An unknown name yields 0, no key.
    if (StartsWith(text, "VK_")) return (int32_t)((uint32_t)ConstantValue(text) % 256u);
    // A mouse-button name must not fall through to the last line, where its M would count as key
    // 77.
    if (StartsWith(text, "MB_") || std::isspace((unsigned char)text[0])) return 0;
    return (unsigned char)text[0];
}

int32_t ButtonFromOption(const char* text) { return text && StartsWith(text, "MB_") ? ConstantValue(text) : 0; }

// Window position to GUI position through the room drawing's matrix.
void WindowToGui(int32_t x, int32_t y, int32_t& gx, int32_t& gy) {
    const float* m = g_WindowToGuiMatrix;
    gx = (int32_t)((double)m[0] * x + (double)m[4] * y + (double)m[12]);
    gy = (int32_t)((double)m[1] * x + (double)m[5] * y + (double)m[13]);
}

uint32_t TouchedMask() {
    uint32_t touched = 0;
    for (PointerEntry& pointer : g_GameInput.pointers) {
        if ((pointer.state & IO_POINTER_ACTIVE) == 0) continue;
        int32_t gx = 0, gy = 0;
        WindowToGui(pointer.x, pointer.y, gx, gy);
        for (int32_t n = 0; n < 32; ++n) {
            const VirtualKey& record = s_keys.table[n];
            // The right and bottom edges are outside: x1 = 10 with width 20 takes 10 to 29. One
            // pointer sets the bit of each overlapping key it hits.
            if ((record.flags & VIRTUAL_KEY_IN_USE) && record.x1 <= gx && gx < record.x2 && record.y1 <= gy &&
                gy < record.y2)
                touched |= 1u << n;
        }
        // Uses up the touch, so a second call finds nothing until the pointer table is filled
        // again.
        pointer.state = 0;
    }
    return touched;
}

// A press does not also hold in the same step.
void Apply(uint8_t& held, uint8_t& pressed, uint8_t& released, bool touched, bool changed) {
    // Flags are only raised here, so those already set in the same step survive. A touch seen by
    // two updates gives pressed, then held, and released at the third.
    if (touched && changed) pressed = 1;
    else if (touched) held = 1;
    else if (changed) released = 1;
}

}  // namespace

void VirtualKey_CreateTable() {
    if (!s_keys.table) s_keys.table = new VirtualKey[VIRTUAL_KEY_COUNT];
    std::memset(s_keys.table, 0, sizeof(VirtualKey) * VIRTUAL_KEY_COUNT);
    for (int32_t i = 0; i < VIRTUAL_KEY_COUNT; ++i) s_keys.table[i].id = (int16_t)i;
    // Forgets old touches; otherwise a new key could report the release of the one that had its
    // place.
    s_keys.previousTouched = 0;
}

void VirtualKey_FreeTable() {
    delete[] s_keys.table;
    s_keys = VirtualKeyRun{};
}

VirtualKey* VirtualKey_Table() { return s_keys.table; }

// Returning a record does not reserve it: until the caller sets its flags, the next call finds the
// same one.
VirtualKey* VirtualKey_FindFree() {
    if (!s_keys.table) return nullptr;
    for (int32_t i = 0; i < VIRTUAL_KEY_COUNT; ++i)
        if (s_keys.table[i].flags == 0) return &s_keys.table[i];
    return nullptr;
}

void VirtualKey_Delete(int32_t index) {
    if (s_keys.table && index >= 0 && index < VIRTUAL_KEY_COUNT) s_keys.table[index].flags = 0;
}

void VirtualKey_DeleteAll() {
    for (int32_t i = 0; i < VIRTUAL_KEY_COUNT; ++i) VirtualKey_Delete(i);
}

void VirtualKey_ReadOptions(const IniFile* ini) {
    if (!ini) return;
    const int count = ini->ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
    for (int i = 0; i < count; ++i) {
        VirtualKey* record = VirtualKey_FindFree();
        if (!record) return;
        char section[32];
        snprintf(section, sizeof section, "IO_BUTTON_%d", i);
        record->x1 = ini->ReadInt(section, "X", 0);
        record->y1 = ini->ReadInt(section, "Y", 0);
        record->width = ini->ReadInt(section, "W", 0);
        record->height = ini->ReadInt(section, "H", 0);
        record->u = ini->ReadInt(section, "U", 0);
        record->v = ini->ReadInt(section, "V", 0);
        record->x2 = record->x1 + record->width;
        record->y2 = record->y1 + record->height;
        record->key = KeyFromOption(ini->ReadString(section, "KEY", ""));
        record->button = ButtonFromOption(ini->ReadString(section, "BUTTON", ""));
        record->flags = VIRTUAL_KEY_IN_USE;
    }
}

void VirtualKey_Update() {
    if (!s_keys.table) return;
    const uint32_t touched = TouchedMask();
    // A bit is set where this update differs from the last: previous 0101 and touched 0110 give
    // 0011, so record 0 is released, record 1 pressed and record 2 held.
    const uint32_t changed = s_keys.previousTouched ^ touched;
    GameInputState& game = g_GameInput;
    for (int32_t n = 0; n < 32; ++n) {
        const VirtualKey& record = s_keys.table[n];
        if ((record.flags & VIRTUAL_KEY_IN_USE) == 0) continue;
        const bool isTouched = (touched >> n) & 1u, isChanged = (changed >> n) & 1u;
        if (IsKey(record.key)) {
            const int32_t k = record.key;
            Apply(game.keyHeld[k], game.keyPressed[k], game.keyReleased[k], isTouched, isChanged);
        } else if (IsButton(record.button)) {
            // Device 0 has the first three entries, so buttons 1-3 map to 0-2. A record with a
            // valid key never gets here.
            const int32_t b = record.button - 1;
            Apply(game.buttonHeld[b], game.buttonPressed[b], game.buttonReleased[b], isTouched, isChanged);
        }
    }
    s_keys.previousTouched = touched;
}

void VirtualKey_Save(IBuffer* buffer) {
    auto put = [buffer](int type, double number) {
        RValue value = RValue::Real(number);
        buffer->Write(type, &value);
    };
    put(buffer_s32, VIRTUAL_KEY_SAVE_VERSION);
    put(buffer_s32, VIRTUAL_KEY_COUNT);
    for (int32_t i = 0; i < VIRTUAL_KEY_COUNT; ++i) {
        // Without a table, empty records with their ids are written, so the block holds the same
        // number of items either way.
        const VirtualKey record = s_keys.table ? s_keys.table[i] : VirtualKey{0, (int16_t)i, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        put(buffer_s16, (int16_t)record.flags);
        put(buffer_s16, record.id);
        for (int32_t field : {record.x1, record.y1, record.x2, record.y2, record.width, record.height, record.u,
                              record.v, record.key, record.button})
            put(buffer_s32, field);
    }
}

// Fills only the caller's vector. On false the records may be half read and must be dropped. The
// reads have to follow the order of VirtualKey_Save.
bool VirtualKey_ReadBlock(IBuffer* buffer, std::vector<VirtualKey>& records) {
    BufferItemReader in{buffer};
    if (in.S32() != VIRTUAL_KEY_SAVE_VERSION) return false;
    const int32_t count = in.S32();
    // Writers always write the whole table; a block claiming more records
    // than a table holds cannot be read in place.
    if (!in.ok || count < 0 || count > VIRTUAL_KEY_COUNT) return false;
    records.assign((size_t)count, VirtualKey{});
    for (VirtualKey& record : records) {
        record.flags = (uint16_t)(int16_t)in.Number(buffer_s16);
        record.id = (int16_t)in.Number(buffer_s16);
        for (int32_t* field : {&record.x1, &record.y1, &record.x2, &record.y2, &record.width, &record.height,
                               &record.u, &record.v, &record.key, &record.button})
            *field = in.S32();
    }
    return in.ok;
}

// Records past the end of a shorter block keep their present contents.
void VirtualKey_ApplyBlock(const std::vector<VirtualKey>& records) {
    if (!s_keys.table) VirtualKey_CreateTable();
    for (size_t i = 0; i < records.size() && i < (size_t)VIRTUAL_KEY_COUNT; ++i) s_keys.table[i] = records[i];
}
