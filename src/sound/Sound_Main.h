// The older sound layer: the sounds of games that do not use the audio
// engine. One record and one name per sound resource, read from the image's
// SOND and AUDO chunks or added from files at run time; each record is
// loaded on first use into a handle of the back end (SoundHardware.h).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

// One legacy sound. Kinds 1 and 3 are music, whose volume goes to the music
// player; any other kind is an effect. A new record starts cleared.
class CSound {
public:
    CSound() { Clear(); }
    ~CSound() { Clear(); }
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Kind -1, no names, no file bytes, volume 1, pan 0, no effects, preload
    // set and the handle given back.
    void Clear();
    // Fills the record from a 36-byte SOND record; false when a name it
    // points at lies outside the image.
    bool InitFromData(const uint8_t* record);
    // From a file found by the file layer's read rule (the save area first,
    // then the game's files): its extension, its name without folders and
    // its bytes. False when it cannot be read.
    bool LoadFromFile(const char* file, int32_t kind, bool preload);
    // Gives the record a handle (effects with data get a sample).
    void Load();
    // Loads the record when it preloads.
    void Prepare();
    // The handle, loading the record on first use.
    int32_t GetSoundId();
    // Gives the handle (and its sample) back; the next use loads again. The
    // old handle.
    int32_t FreeHandle();
    // sound_discard and sound_restore.
    void Discard() { FreeHandle(); }
    void Restore() { GetSoundId(); }

    int32_t kind;
    char* extension = nullptr;
    char* fileName = nullptr;
    std::unique_ptr<std::vector<uint8_t>> fileData;  // bytes of a file added at run time
    bool preload;
    int32_t effects;
    double volume;
    double pan;
    int32_t handle = -1;
    const uint8_t* data = nullptr;  // the AUDO entry {u32 length; bytes}
    int32_t audoIndex = -1;
};

int32_t Sound_Count();
bool Sound_Exists(int32_t index);
// The sound's name, "<undefined>" for a bad or empty index.
const char* Sound_Name(int32_t index);
// Index of the first sound of exactly that name, -1 when none.
int32_t Sound_Find(const char* name);
// The sound of an index, null when there is none.
CSound* Sound_Data(int32_t index);

// The chunk loader's readers; false (reported) for a malformed chunk.
bool Sound_Init(const uint8_t* payload, uint32_t length, uint8_t* image);
bool Wave_Init(const uint8_t* payload, uint32_t length, uint8_t* image);
// Empties the table; the chunk loader's first step.
void Sound_ClearTable();
// Frees every record at the program's end.
void Sound_FreeAll();
// Game preparation: loads the sounds that preload; true.
bool Sound_Prepare();

// A new sound named by the file argument: its index, or -1 when the file
// cannot be read (then no slot is added).
int32_t Sound_Add(const char* file, int32_t kind, bool preload);
// The sound becomes one loaded from the file; false for a bad index or a
// file that cannot be read (the sound is then left as it was).
bool Sound_Replace(int32_t index, const char* file, int32_t kind, bool preload);
// Frees the sound and its name and empties the slot; false for a bad index.
bool Sound_Delete(int32_t index);
