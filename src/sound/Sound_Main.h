// The older sound layer: the sounds of games that do not use the audio engine.
// The table holds the sounds scripts add at run time with their kind, preload
// flag and file bytes; the music player is not built yet, and the entries of
// start-up and shut-down keep their place.
#pragma once
#include <cstdint>
#include <vector>

// One legacy sound: its file, how it plays (kind 0 normal, 1 background
// music, 2 3D, 3 multimedia) and, while loaded, the file's bytes.
class CSound {
public:
    CSound(const char* fileName, int32_t kind, bool preload);
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Reads the file again (the save area first, then the game's files);
    // false when it cannot be read.
    bool Restore();
    // Frees the loaded bytes; Restore loads them again.
    void Discard();
    bool IsLoaded() const { return !m_bytes.empty(); }
    const char* FileName() const { return m_fileName; }

    int32_t kind;
    bool preload;

private:
    char* m_fileName = nullptr;
    std::vector<uint8_t> m_bytes;
};

// Index of the sound of that exact name, -1 when none (the first of equals).
int Sound_Find(const char* name);
bool Sound_Exists(int32_t index);
// The sound's name, "<undefined>" for a bad or empty index.
const char* Sound_Name(int32_t index);
// The sound of an index, null when there is none.
CSound* Sound_Data(int32_t index);
// A new sound named after the file, loaded with that kind and preload flag:
// its index, or -1 when the file cannot be read.
int32_t Sound_Add(const char* fileName, int32_t kind, bool preload);
// The sound becomes one loaded from the file; false when the index is bad or
// the file cannot be read (the sound is then left as it was).
bool Sound_Replace(int32_t index, const char* fileName, int32_t kind, bool preload);
// Frees the sound and its name and empties the slot; false for a bad index.
bool Sound_Delete(int32_t index);

// Prepares the loaded sounds; false when one cannot be prepared.
bool Sound_Prepare();
// Empties the table of sound handles.
void Sound_ClearHandles();
// Forgets the name of the music last played.
void Sound_ClearMusicName();
// Stops the music.
void Music_Stop();
// Frees the sound table.
void Sound_Free();
