/*
 * Holds the table of the game's sounds and ties each one to its audio bytes and its handle.
 * Sound_Init builds the table from the sound records, Wave_Init then follows each sound's
 * audoIndex to its audio entry, and Sound_Prepare loads those marked for preload, so the three
 * must run in that order. Other sounds are loaded when GetSoundId first needs a handle. Sounds
 * added at run time read a file instead and keep its bytes. A sound's index is its slot number and
 * stays the same when others are deleted.
 */
#include "sound/Sound_Main.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/Console.h"
#include "base/ImageReader.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "code/LoadedImage.h"
#include "code/ResourceTable.h"
#include "io/LoadSave.h"
#include "sound/SoundHardware.h"

namespace {

// Nine fields of four bytes; the last one read, audoIndex, starts at byte 32.
constexpr uint32_t kSoundRecordBytes = 36;

// The slot owns both pointers but has no destructor, so copying a slot is harmless and dropping
// one frees nothing. EmptySlot has to run first.
struct SoundSlot {
    CSound* sound = nullptr;
    char* name = nullptr;
};

// Slots are never reused: deleting empties one.
std::vector<SoundSlot> s_sounds;

void EmptySlot(SoundSlot& slot) {
    delete slot.sound;
    FreeText(slot.name);
    slot = {};
}

bool StartsWith(const char* text, const char* head) {
    // A null text, such as a sound without an extension, matches nothing.
    return text && std::strncmp(text, head, std::strlen(head)) == 0;
}

// The file's bytes by the read rule: the save area first, then the game's
// files; false when neither has it.
bool ReadSoundFile(const char* file, std::vector<uint8_t>& bytes) {
    int32_t length = 0;
    uint8_t* read = nullptr;
    if (LoadSave_SaveFileExists(file)) read = LoadSave_ReadSaveFile(file, &length);
    if (!read) read = LoadSave_ReadBundleFile(file, &length);
    if (!read) return false;
    // A length below zero is taken as 0, so the range cannot run backwards. The bytes are copied
    // because the block that was read is released next.
    bytes.assign(read, read + (length > 0 ? length : 0));
    MemFree(read);
    return true;
}

// The payload's {count; offset[count]}; false (reported) when it runs past.
bool ReadOffsetList(const char* tag, const uint8_t* payload, uint32_t length, uint32_t* count,
                    const uint8_t** offsets) {
    PayloadReader reader(payload, length);
    return reader.OffsetList(count, offsets) || Chunk_Fail(tag, "the offset list runs past the chunk");
}

}  // namespace

void CSound::Clear() {
    // With kind -1 Load finds nothing to do for a cleared sound, so its handle stays at -1.
    kind = -1;
    FreeText(extension);
    FreeText(fileName);
    volume = 1.0;
    effects = 0;
    pan = 0.0;
    preload = true;
    fileData.reset();
    FreeHandle();
}

bool CSound::InitFromData(const uint8_t* record) {
    Clear();
    const char* extensionText = nullptr;
    const char* fileText = nullptr;
    // Both strings are looked up before anything is stored, so a bad offset leaves the sound
    // cleared and not half filled.
    if (!GameImage_ReadString(LoadU32(record + 8), &extensionText) ||
        !GameImage_ReadString(LoadU32(record + 12), &fileText))
        return false;
    kind = (int32_t)LoadU32(record + 4);
    ReplaceText(extension, extensionText);
    ReplaceText(fileName, fileText);
    effects = (int32_t)LoadU32(record + 16);
    float volumeValue = 0, panValue = 0;
    // The two values are stored as floats in the record, so their bytes are copied as they are and
    // not converted from an integer.
    std::memcpy(&volumeValue, record + 20, 4);
    std::memcpy(&panValue, record + 24, 4);
    volume = volumeValue;
    pan = panValue;
    preload = LoadU32(record + 28) != 0;
    audoIndex = (int32_t)LoadU32(record + 32);
    return true;
}

bool CSound::LoadFromFile(const char* file, int32_t newKind, bool newPreload) {
    Clear();
    auto bytes = std::make_unique<std::vector<uint8_t>>();
    if (!file || !ReadSoundFile(file, *bytes)) return false;
    const char* base = file;
    for (const char* at = file; *at; ++at)
        if (*at == '/' || *at == '\\') base = at + 1;
    // Searches the base name only, so a dot in a folder name is not taken for an extension:
    // "a.b/hit.wav" gives "hit.wav" and ".wav", and "a.b/hit" gives an empty extension.
    const char* dot = std::strrchr(base, '.');
    ReplaceText(extension, dot ? dot : "");
    ReplaceText(fileName, base);
    fileData = std::move(bytes);
    kind = newKind;
    preload = newPreload;
    // Comes last because Load reads the kind, the extension and the file's bytes set above.
    if (preload) Load();
    return true;
}

void CSound::Load() {
    if (kind != 0 && StartsWith(extension, ".mp3")) {
        handle = Sound_LoadFromData(nullptr, kind);  // music plays from its file by name
    } else if (kind >= 0 && kind != 3) {
        // No handle is taken when there are no bytes yet, so a later GetSoundId tries again.
        if (!fileData && !data) return;
        // Bytes from the game image win over those read from a file.
        handle = data ? Sound_LoadFromData(data, kind) : Sound_LoadFromStream(*fileData, kind);
    } else if (kind == 3) {
        handle = Sound_LoadFromData(nullptr, 3);
    }
    // Even 0 ms becomes a one-frame fade, so the volume reaches the sample at the next tick.
    if (handle >= 0) Sound_SetHandleVolume(handle, volume, 0);
}

void CSound::Prepare() {
    if (preload) Load();
}

// The result can still be negative when there was nothing to load; the handle functions ignore
// such a number.
int32_t CSound::GetSoundId() {
    if (handle < 0) Load();
    return handle;
}

// Returns the old number only as information, since its sample has already been released.
int32_t CSound::FreeHandle() {
    const int32_t old = handle;
    Sound_ReleaseHandle(handle);
    handle = -1;
    return old;
}

namespace {

// Gives ResourceTable its access to the slots. At and NameAt do not check the index, so the caller
// must keep it within Size.
struct SoundSlots {
    static int32_t Size() { return int32_t(s_sounds.size()); }
    static CSound* At(int32_t index) { return s_sounds[size_t(index)].sound; }
    static const char* NameAt(int32_t index) { return s_sounds[size_t(index)].name; }
};
using Sounds = ResourceTable<SoundSlots>;

}  // namespace

int32_t Sound_Count() { return Sounds::Count(); }
int32_t Sound_Find(const char* name) { return Sounds::Find(name); }
CSound* Sound_Data(int32_t index) { return Sounds::Get(index); }
bool Sound_Exists(int32_t index) { return Sounds::Exists(index); }
const char* Sound_Name(int32_t index) { return Sounds::Name(index); }

bool Sound_Init(const uint8_t* payload, uint32_t length, uint8_t* image) {
    g_ReleaseConsole->Output("Sound_Init()\n");
    uint32_t count = 0;
    const uint8_t* offsets = nullptr;
    // Checked before the old table is cleared, so a bad list leaves the present sounds in place.
    if (!ReadOffsetList("SOND", payload, length, &count, &offsets)) return false;
    Sound_ClearTable();
    s_sounds.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = LoadU32(offsets + 4 * i);
        // The slot stays empty but keeps its place, so a sound's index equals its position in the
        // list.
        if (offset == 0) continue;
        const uint8_t* record = GameImage_Record(offset, kSoundRecordBytes);
        const char* name = nullptr;
        if (!record || !GameImage_ReadString(LoadU32(record), &name))
            return Chunk_Fail("SOND", "sound record %u or its name lies outside the image", i);
        auto* sound = new CSound();
        // Put into the slot before it is filled, so the table owns the sound even when
        // InitFromData fails.
        s_sounds[i].sound = sound;
        ReplaceText(s_sounds[i].name, name);
        if (!sound->InitFromData(record))
            return Chunk_Fail("SOND", "a file name of sound record %u lies outside the image", i);
    }
    return true;
}

bool Wave_Init(const uint8_t* payload, uint32_t length, uint8_t* image) {
    g_ReleaseConsole->Output("Wave_Init()\n");
    uint32_t count = 0;
    const uint8_t* offsets = nullptr;
    if (!ReadOffsetList("AUDO", payload, length, &count, &offsets)) return false;
    for (SoundSlot& slot : s_sounds) {
        CSound* sound = slot.sound;
        if (!sound) continue;
        sound->data = nullptr;
        // An index outside the list leaves the sound without image data, which is not an error.
        if (sound->audoIndex < 0 || (uint32_t)sound->audoIndex >= count) continue;
        const uint32_t offset = LoadU32(offsets + 4 * (uint32_t)sound->audoIndex);
        if (offset == 0) continue;
        // The entry {u32 length; bytes} must lie whole in the image.
        const uint8_t* head = GameImage_Record(offset, 4);
        // The sum is made in 64 bits: a length of 4294967295 gives 4294967299 and fails the test,
        // where 32 bits would wrap round to 3.
        if (!head || !GameImage_Record(offset, 4ull + LoadU32(head)))
            return Chunk_Fail("AUDO", "audio entry %d lies outside the image", sound->audoIndex);
        // Points at the entry itself and copies nothing, so the image must stay in memory as long
        // as the sound may be loaded.
        sound->data = head;
    }
    return true;
}

void Sound_ClearTable() {
    for (SoundSlot& slot : s_sounds) EmptySlot(slot);
    s_sounds.clear();
}

void Sound_FreeAll() { Sound_ClearTable(); }

bool Sound_Prepare() {
    for (SoundSlot& slot : s_sounds)
        if (slot.sound) slot.sound->Prepare();
    return true;
}

int32_t Sound_Add(const char* file, int32_t kind, bool preload) {
    auto* sound = new CSound();
    // The sound is loaded before the table grows, so a failed file takes no slot and gives -1.
    if (!sound->LoadFromFile(file, kind, preload)) {
        delete sound;
        return -1;
    }
    SoundSlot slot;
    slot.sound = sound;
    // The slot's name is the path as it was passed, while the sound's fileName holds only its last
    // part.
    ReplaceText(slot.name, file);
    s_sounds.push_back(slot);
    return int32_t(s_sounds.size() - 1);
}

bool Sound_Replace(int32_t index, const char* file, int32_t kind, bool preload) {
    if (!Sound_Exists(index)) return false;
    auto* sound = new CSound();
    // The new sound is loaded before the old one is deleted, so a failure leaves the old sound in
    // use. On success the slot keeps its old name.
    if (!sound->LoadFromFile(file, kind, preload)) {
        delete sound;
        return false;
    }
    delete s_sounds[size_t(index)].sound;
    s_sounds[size_t(index)].sound = sound;
    return true;
}

bool Sound_Delete(int32_t index) {
    if (!Sound_Exists(index)) return false;
    // The slot is emptied and not removed, so the indices of the other sounds do not shift.
    EmptySlot(s_sounds[size_t(index)]);
    return true;
}
