#include "sound/Sound_Main.h"

#include <cstring>
#include <string>

#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "io/LoadSave.h"

namespace {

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

// A sound's name is its file name without folders and extension.
std::string NameOfFile(const char* fileName) {
    std::string name = fileName ? fileName : "";
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

}  // namespace

CSound::CSound(const char* fileName, int32_t kind, bool preload) : kind(kind), preload(preload) {
    ReplaceText(m_fileName, fileName ? fileName : "");
}

CSound::~CSound() { FreeText(m_fileName); }

bool CSound::Restore() {
    int32_t length = 0;
    uint8_t* bytes = nullptr;
    if (LoadSave_SaveFileExists(m_fileName)) bytes = LoadSave_ReadSaveFile(m_fileName, &length);
    if (!bytes) bytes = LoadSave_ReadBundleFile(m_fileName, &length);
    if (!bytes) return false;
    m_bytes.assign(bytes, bytes + (length > 0 ? length : 0));
    if (m_bytes.empty()) m_bytes.push_back(0);  // an empty file still counts as loaded
    MemFree(bytes);
    return true;
}

void CSound::Discard() {
    m_bytes.clear();
    m_bytes.shrink_to_fit();
}

int Sound_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < s_sounds.size(); ++i)
        if (s_sounds[i].sound && s_sounds[i].name && std::strcmp(s_sounds[i].name, name) == 0) return int(i);
    return -1;
}

CSound* Sound_Data(int32_t index) {
    return index >= 0 && size_t(index) < s_sounds.size() ? s_sounds[size_t(index)].sound : nullptr;
}

bool Sound_Exists(int32_t index) { return Sound_Data(index) != nullptr; }

const char* Sound_Name(int32_t index) {
    return Sound_Exists(index) && s_sounds[size_t(index)].name ? s_sounds[size_t(index)].name : "<undefined>";
}

int32_t Sound_Add(const char* fileName, int32_t kind, bool preload) {
    auto* sound = new CSound(fileName, kind, preload);
    if (!sound->Restore()) {
        delete sound;
        return -1;
    }
    SoundSlot slot;
    slot.sound = sound;
    ReplaceText(slot.name, NameOfFile(fileName).c_str());
    s_sounds.push_back(slot);
    return int32_t(s_sounds.size() - 1);
}

bool Sound_Replace(int32_t index, const char* fileName, int32_t kind, bool preload) {
    if (!Sound_Exists(index)) return false;
    auto* sound = new CSound(fileName, kind, preload);
    if (!sound->Restore()) {
        delete sound;
        return false;
    }
    delete s_sounds[size_t(index)].sound;
    s_sounds[size_t(index)].sound = sound;
    return true;
}

bool Sound_Delete(int32_t index) {
    if (!Sound_Exists(index)) return false;
    EmptySlot(s_sounds[size_t(index)]);
    return true;
}

// The sounds of the game image are not read by this layer yet, so every
// sound is ready.
bool Sound_Prepare() { return true; }

void Sound_ClearHandles() {}
void Sound_ClearMusicName() {}
void Music_Stop() {}

void Sound_Free() {
    for (SoundSlot& slot : s_sounds) EmptySlot(slot);
    s_sounds.clear();
}
