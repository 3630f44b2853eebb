/*
 * Turns the game-side input into fixed-size byte records and back, and owns the one file they pass
 * through. IO_OpenRecording picks the mode from the command-line globals; after that
 * IO_RecordWrite or IO_PlaybackRead moves one record per call, each doing nothing in the other's
 * mode. Both work on g_GameInput through IO_EncodeRecord and IO_DecodeRecord, which must agree on
 * every offset. The file handle and the two mode flags change together, so at most one mode is on.
 */
#include "window/Input_Record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/Console.h"
#include "host/OpenFile.h"
#include "window/Input.h"

bool g_RecordInput = false;
bool g_PlaybackInput = false;
char* g_InputRecordFile = nullptr;

namespace {

FILE* s_file = nullptr;
bool s_recording = false;
bool s_playingBack = false;

// Offsets of the fields inside one record.
constexpr size_t AT_LAST_CHAR = 0, AT_TEXT = 2, AT_LAST_KEY = 2052, AT_CURRENT_KEY = 2056, AT_KEY_HELD = 2060,
                 AT_KEY_RELEASED = 2316, AT_KEY_PRESSED = 2572, AT_LAST_BUTTON = 2828, AT_CURRENT_BUTTON = 2868,
                 AT_BUTTON_HELD = 2908, AT_BUTTON_RELEASED = 2938, AT_BUTTON_PRESSED = 2968, AT_WHEEL_UP = 2998,
                 AT_WHEEL_DOWN = 3008, AT_CURSOR = 3018, AT_MOUSE_X = 3026, AT_MOUSE_Y = 3030;
// Ties the last field to the record size: 3030 + 4 = 3034. The fields are packed, such as 2 + 1025
// * 2 = 2052 for the last key, so resizing one moves every later offset and existing recordings no
// longer fit.
static_assert(AT_MOUSE_Y + 4 == (size_t)IO_RECORD_SIZE);

using Record = uint8_t[IO_RECORD_SIZE];

void PutU16(Record& record, size_t at, uint16_t value) {
    record[at] = (uint8_t)value;
    record[at + 1] = (uint8_t)(value >> 8);
}
// Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01. Going
// byte by byte also allows offsets that are not multiples of 4, such as 3018.
void PutU32(Record& record, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) record[at + i] = (uint8_t)(value >> (8 * i));
}
uint16_t GetU16(const Record& record, size_t at) { return (uint16_t)(record[at] | (record[at + 1] << 8)); }
uint32_t GetU32(const Record& record, size_t at) {
    uint32_t value = 0;
    // The byte is widened before the shift: as a plain int, a top byte of 0x80 or more shifted by
    // 24 would not fit.
    for (int i = 0; i < 4; ++i) value |= (uint32_t)record[at + i] << (8 * i);
    return value;
}

template <size_t N>
void PutInts(Record& record, size_t at, const int32_t (&values)[N]) {
    for (size_t i = 0; i < N; ++i) PutU32(record, at + 4 * i, (uint32_t)values[i]);
}
template <size_t N>
void GetInts(const Record& record, size_t at, int32_t (&values)[N]) {
    for (size_t i = 0; i < N; ++i) values[i] = (int32_t)GetU32(record, at + 4 * i);
}

// Flags are 0 or 1 in every record a recorder writes.
bool FlagsValid(const Record& record, size_t at, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (record[at + i] > 1) return false;
    return true;
}

// Accepts a record when its flags are 0 or 1, the current key and the buttons are in range and the
// text ends inside its field. Both the check of the whole file and IO_DecodeRecord rest on it.
bool RecordValid(const Record& record) {
    // The held, released and pressed arrays lie back to back in the record, so one range covers
    // all three: 3 * 256 = 768 bytes from 2060 end at 2828.
    const size_t flagBlocks[][2] = {{AT_KEY_HELD, 3 * IO_KEY_COUNT},
                                    {AT_BUTTON_HELD, 3 * IO_DEVICE_COUNT * IO_BUTTONS_PER_DEVICE},
                                    {AT_WHEEL_UP, 2 * IO_DEVICE_COUNT}};
    for (const auto& block : flagBlocks)
        if (!FlagsValid(record, block[0], block[1])) return false;
    // Compared unsigned, so a negative number, read back as a huge one, is refused along with 256
    // and above.
    if (GetU32(record, AT_CURRENT_KEY) >= (uint32_t)IO_KEY_COUNT) return false;
    for (int32_t d = 0; d < IO_DEVICE_COUNT; ++d) {
        if (GetU32(record, AT_LAST_BUTTON + 4 * d) > (uint32_t)IO_BUTTONS_PER_DEVICE) return false;
        if (GetU32(record, AT_CURRENT_BUTTON + 4 * d) > (uint32_t)IO_BUTTONS_PER_DEVICE) return false;
    }
    for (int32_t u = 0; u < IO_TEXT_UNITS; ++u)
        if (GetU16(record, AT_TEXT + 2 * u) == 0) return true;
    return false;  // the text has no terminator
}

// The whole playback file is checked before any of it is replayed: a
// damaged file must not feed the game half a run.
bool PlaybackFileValid(FILE* file, const char* name) {
    if (fseek(file, 0, SEEK_END) != 0) return false;
    const long size = ftell(file);
    rewind(file);
    // The remainder finds a file cut off inside a record: 6068 bytes are two records, 6067 are
    // refused. An empty file passes and has no step to replay.
    if (size < 0 || size % IO_RECORD_SIZE != 0) {
        g_ErrorConsole->Output("Input playback file %s is damaged: %ld bytes is not a whole number of %d-byte records\n",
                               name, size, IO_RECORD_SIZE);
        return false;
    }
    Record record;
    for (long index = 0; index < size / IO_RECORD_SIZE; ++index) {
        if (fread(record, IO_RECORD_SIZE, 1, file) != 1 || !RecordValid(record)) {
            g_ErrorConsole->Output("Input playback file %s is damaged: step %ld holds no valid input record\n", name,
                                     index);
            return false;
        }
    }
    rewind(file);
    return true;
}

}  // namespace

void IO_EncodeRecord(const GameInputState& state, uint8_t (&record)[IO_RECORD_SIZE]) {
    PutU16(record, AT_LAST_CHAR, (uint16_t)state.lastChar);
    for (int32_t u = 0; u < IO_TEXT_UNITS; ++u) PutU16(record, AT_TEXT + 2 * u, (uint16_t)state.text[u]);
    PutU32(record, AT_LAST_KEY, (uint32_t)state.lastKey);
    PutU32(record, AT_CURRENT_KEY, (uint32_t)state.currentKey);
    std::memcpy(record + AT_KEY_HELD, state.keyHeld, IO_KEY_COUNT);
    std::memcpy(record + AT_KEY_RELEASED, state.keyReleased, IO_KEY_COUNT);
    std::memcpy(record + AT_KEY_PRESSED, state.keyPressed, IO_KEY_COUNT);
    PutInts(record, AT_LAST_BUTTON, state.lastButton);
    PutInts(record, AT_CURRENT_BUTTON, state.currentButton);
    std::memcpy(record + AT_BUTTON_HELD, state.buttonHeld, sizeof state.buttonHeld);
    std::memcpy(record + AT_BUTTON_RELEASED, state.buttonReleased, sizeof state.buttonReleased);
    std::memcpy(record + AT_BUTTON_PRESSED, state.buttonPressed, sizeof state.buttonPressed);
    std::memcpy(record + AT_WHEEL_UP, state.wheelUp, IO_DEVICE_COUNT);
    std::memcpy(record + AT_WHEEL_DOWN, state.wheelDown, IO_DEVICE_COUNT);
    PutU32(record, AT_CURSOR, (uint32_t)state.cursorX);
    PutU32(record, AT_CURSOR + 4, (uint32_t)state.cursorY);
    PutU32(record, AT_MOUSE_X, (uint32_t)state.mouseX);
    PutU32(record, AT_MOUSE_Y, (uint32_t)state.mouseY);
}

// The pointer table and the pointer positions of devices 1-9 are not part of a record; they keep
// the values the state already had.
bool IO_DecodeRecord(const uint8_t (&record)[IO_RECORD_SIZE], GameInputState& state) {
    if (!RecordValid(record)) return false;
    state.lastChar = GetU16(record, AT_LAST_CHAR);
    for (int32_t u = 0; u < IO_TEXT_UNITS; ++u) state.text[u] = (char16_t)GetU16(record, AT_TEXT + 2 * u);
    state.lastKey = (int32_t)GetU32(record, AT_LAST_KEY);
    state.currentKey = (int32_t)GetU32(record, AT_CURRENT_KEY);
    std::memcpy(state.keyHeld, record + AT_KEY_HELD, IO_KEY_COUNT);
    std::memcpy(state.keyReleased, record + AT_KEY_RELEASED, IO_KEY_COUNT);
    std::memcpy(state.keyPressed, record + AT_KEY_PRESSED, IO_KEY_COUNT);
    GetInts(record, AT_LAST_BUTTON, state.lastButton);
    GetInts(record, AT_CURRENT_BUTTON, state.currentButton);
    std::memcpy(state.buttonHeld, record + AT_BUTTON_HELD, sizeof state.buttonHeld);
    std::memcpy(state.buttonReleased, record + AT_BUTTON_RELEASED, sizeof state.buttonReleased);
    std::memcpy(state.buttonPressed, record + AT_BUTTON_PRESSED, sizeof state.buttonPressed);
    std::memcpy(state.wheelUp, record + AT_WHEEL_UP, IO_DEVICE_COUNT);
    std::memcpy(state.wheelDown, record + AT_WHEEL_DOWN, IO_DEVICE_COUNT);
    state.cursorX = (int32_t)GetU32(record, AT_CURSOR);
    state.cursorY = (int32_t)GetU32(record, AT_CURSOR + 4);
    state.mouseX = (int32_t)GetU32(record, AT_MOUSE_X);
    state.mouseY = (int32_t)GetU32(record, AT_MOUSE_Y);
    // The room mouse position follows the recorded pointer, so a replayed
    // run sees the same mouse_x and mouse_y as the recorded one.
    state.pointerX[0] = state.mouseX;
    state.pointerY[0] = state.mouseY;
    return true;
}

bool IO_PlayingBack() { return s_playingBack; }
bool IO_Recording() { return s_recording; }

void IO_CloseRecording() {
    if (s_file) fclose(s_file);
    s_file = nullptr;
    s_recording = s_playingBack = false;
}

void IO_OpenRecording() {
    // Drops an earlier file first, so every early return below leaves both modes off.
    IO_CloseRecording();
    const char* name = g_InputRecordFile;
    if ((!g_RecordInput && !g_PlaybackInput) || !name || name[0] == '\0') return;
    const bool playback = g_PlaybackInput;
    // Recording empties an existing file of that name; playback needs the file to exist and opens
    // it for reading only.
    FILE* file = OpenFileUTF8(name, playback ? "rb" : "w+b");
    if (!file) {
        g_ErrorConsole->Output("korvane: cannot open the %s file %s (%s)\n", playback ? "playback" : "input record",
                               name, strerror(errno));
        return;
    }
    if (playback && !PlaybackFileValid(file, name)) {
        fclose(file);
        return;
    }
    setvbuf(file, nullptr, _IONBF, 0);
    // Set only after the open and the check of the whole file have succeeded, so the read and
    // write functions never see a refused file.
    s_file = file;
    s_playingBack = playback;
    s_recording = !playback;
}

void IO_RecordWrite() {
    if (!s_file || !s_recording) return;
    Record record;
    IO_EncodeRecord(g_GameInput, record);
    if (fwrite(record, IO_RECORD_SIZE, 1, s_file) == 1 && fflush(s_file) == 0) return;
    // A full disk: told once, and the recording ends there (a record cut
    // short would put every later one out of step).
    g_ErrorConsole->Output("korvane: cannot write the input record file %s (%s): the recording ends here\n",
                           g_InputRecordFile ? g_InputRecordFile : "", strerror(errno));
    // Closing clears s_recording, so later calls return at the top and the message is not
    // repeated. It follows the message because closing the file could change errno.
    IO_CloseRecording();
}

void IO_PlaybackRead() {
    if (!s_file || !s_playingBack) return;
    Record record;
    // At the end of the file s_playingBack stays set, so IO_PlayingBack keeps answering true until
    // IO_CloseRecording.
    if (fread(record, IO_RECORD_SIZE, 1, s_file) != 1) return;
    IO_DecodeRecord(record, g_GameInput);
}
