/*
 * Loads the sounds of a numbered group from its own data file and lets them go again, as a small
 * state machine kept in g_Audio.groups. Load reads the file, has Audio_WAVs point the group's
 * sounds into it and starts a thread; Tick later finds that thread ended, sets Loaded and posts
 * the event. Unload asks the voices to stop, and Tick frees the buffers and the file once none is
 * active. CollectSounds has to run before the first Load, which refuses a group without counted
 * sounds.
 */
#include "sound/Audio_Group.h"

#include <cstdio>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "host/audio/AudioDevice.h"
#include "io/AsyncMap.h"
#include "io/LoadSave.h"
#include "base/ImageReader.h"
#include "sound/Audio_Load.h"
#include "sound/Audio_Main.h"

namespace {

constexpr uint32_t kGroupFileHead = 16;  // "FORM", length, "AUDO", chunk length
constexpr int32_t kAsyncAudioGroupLoaded = 72;

const char* StateText(int32_t state) {
    static const char* const kTexts[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};
    return state >= 0 && state < 4 ? kTexts[state] : "";
}

// The record of a group other than 0, or null.
CAudioGroup* GroupRecord(int32_t group) {
    if (group <= 0 || (size_t)group >= g_Audio.groups.size()) return nullptr;
    return g_Audio.groups[group].get();
}

void SetState(CAudioGroup& group, int32_t state) {
    group.state = state;
    g_ReleaseConsole->Output("Audio group %d -> %s\n", group.index, StateText(state));
}

// Written on the loader thread and read by GetProgress, hence the lock on both sides.
void SetProgress(CAudioGroup& group, int32_t percent) {
    MutexGuard lock(group.progressLock);
    group.progress = percent;
}

// The loader thread: readies every sound of its group in table order.
uint32_t LoadGroupSounds(Thread* thread) {
    auto* group = static_cast<CAudioGroup*>(thread->Argument());
    for (auto& asset : g_Audio.assets) {
        if (!asset || asset->group != group->index) continue;
        Audio_LoadSoundData(asset.get(), group->index);
        // A sound that could not be readied counts too, so progress still reaches 100.
        ++group->soundsLoaded;
        // Rounded down: 3 of 8 sounds give 300 / 8 = 37. soundCount is not 0 here, because Load
        // refuses such a group.
        SetProgress(*group, group->soundsLoaded * 100 / group->soundCount);
    }
    return 0;
}

// The group file's AUDO chunk length, or 0 when the file is not one.
uint32_t GroupFileChunkLength(const uint8_t* file, int32_t size) {
    // The size is tested first, which keeps the reads at 8 and 12 inside the file. A file of 100
    // bytes can hold a chunk of at most 84.
    if (size < (int32_t)kGroupFileHead || LoadU32(file + 8) != ChunkTag("AUDO")) return 0;
    uint32_t length = LoadU32(file + 12);
    // The chunk must lie in the file.
    if ((uint64_t)length > (uint64_t)size - kGroupFileHead) return 0;
    return length;
}

void PostGroupLoaded(int32_t group) {
    Async_PostDsMapEvent(AsyncMap_Create({{"type", "audiogroup_load"}, {"group_id", group}}), kAsyncAudioGroupLoaded);
}

// Tick calls this only after Audio_GroupIsSilent, since OpenAL does not delete a buffer that a
// source still holds. The sound records themselves stay, ready for another Load.
void FinishUnload(CAudioGroup& group) {
    audio::AudioDevice& device = audio::Device();
    for (CAudioAsset* sound : group.sounds) {
        if (sound->alBuffer > 0 && device.IsBuffer((uint32_t)sound->alBuffer)) {
            device.DeleteBuffer((uint32_t)sound->alBuffer);
        }
        sound->alBuffer = -1;
        // The bytes they pointed at go with the file.
        sound->data = nullptr;
        sound->compressedData = nullptr;
    }
    MemFree(group.fileData);
    group.fileData = nullptr;
    // Last, because Unloaded is what lets Load take the group again.
    SetState(group, CAudioGroup::Unloaded);
}

}  // namespace

bool CAudioGroupTable::Load(int32_t index) {
    CAudioGroup* group = GroupRecord(index);
    if (!group || group->soundCount <= 0 || group->state != CAudioGroup::Unloaded) return false;
    char fileName[128];
    snprintf(fileName, sizeof fileName, "audiogroup%d.dat", index);
    int32_t size = 0;
    uint8_t* file = LoadSave_ReadBundleFile(fileName, &size);
    if (!file) {
        g_ReleaseConsole->Output("Failed to load %s\n", fileName);
        return false;
    }
    uint32_t chunkLength = GroupFileChunkLength(file, size);
    // Entry offsets count from the start of the file, not of the chunk, so the whole file goes
    // along as the base.
    if (chunkLength == 0 || !Audio_WAVs(file + kGroupFileHead, chunkLength, file, (uint32_t)size, index)) {
        g_ReleaseConsole->Output("Format error loading %s\n", fileName);
        MemFree(file);
        return false;
    }
    // From here the group owns the file. The sounds point into it rather than keep copies, so it
    // must stay until they are done.
    group->fileData = file;
    SetState(*group, CAudioGroup::Loading);
    group->soundsLoaded = 0;
    SetProgress(*group, 0);
    if (!group->loader) group->loader = std::make_unique<Thread>();
    if (!group->loader->Start(LoadGroupSounds, group)) {
        // Nothing will load: the group must not turn Loaded without its sounds.
        g_ReleaseConsole->Output("Failed to start the loader of audio group %d (error %u)\n", index,
                                 group->loader->LastError());
        group->fileData = nullptr;
        MemFree(file);
        SetState(*group, CAudioGroup::Unloaded);
        return false;
    }
    return true;
}

bool CAudioGroupTable::Unload(int32_t index) {
    CAudioGroup* group = GroupRecord(index);
    if (!group || group->state != CAudioGroup::Loaded) return false;
    SetState(*group, CAudioGroup::Unloading);
    Audio_StopGroup(index);
    return true;
}

bool CAudioGroupTable::IsLoaded(int32_t index) {
    if (index == 0) return true;
    CAudioGroup* group = GroupRecord(index);
    return group && group->state == CAudioGroup::Loaded;
}

double CAudioGroupTable::GetProgress(int32_t index) {
    if (index == 0) return 100.0;
    CAudioGroup* group = GroupRecord(index);
    if (!group) return 0.0;
    if (group->state == CAudioGroup::Loaded) return 100.0;
    if (group->state != CAudioGroup::Loading || !group->loader) return 0.0;
    MutexGuard lock(group->progressLock);
    return group->progress;
}

const char* CAudioGroupTable::GetName(int32_t index) {
    if (index < 0 || (size_t)index >= g_Audio.groups.size() || !g_Audio.groups[index]) return "<undefined>";
    return g_Audio.groups[index]->name.c_str();
}

void CAudioGroupTable::Tick() {
    for (size_t i = 1; i < g_Audio.groups.size(); ++i) {
        CAudioGroup* group = g_Audio.groups[i].get();
        if (!group) continue;
        if (group->state == CAudioGroup::Unloading && Audio_GroupIsSilent((int32_t)i)) {
            FinishUnload(*group);
        } else if (group->state == CAudioGroup::Loading && group->loader && !group->loader->IsRunning()) {
            // Set before the event is posted, so IsLoaded already answers true when a game handles
            // it.
            SetState(*group, CAudioGroup::Loaded);
            PostGroupLoaded((int32_t)i);
        }
    }
}

// Two passes: the first counts, so the second can reserve the list at its final size. soundCount
// is added to and not reset here, so one run belongs to one freshly built group table. The list is
// what FinishUnload later walks.
void CAudioGroupTable::CollectSounds() {
    auto& groups = g_Audio.groups;
    if (groups.empty()) return;
    auto groupOf = [&](const CAudioAsset& asset) -> CAudioGroup* {
        if (asset.group < 0 || (size_t)asset.group >= groups.size()) return nullptr;
        return groups[asset.group].get();
    };
    for (auto& asset : g_Audio.assets) {
        if (CAudioGroup* group = asset ? groupOf(*asset) : nullptr) ++group->soundCount;
    }
    for (auto& asset : g_Audio.assets) {
        CAudioGroup* group = asset ? groupOf(*asset) : nullptr;
        if (!group) continue;
        if (group->sounds.empty()) group->sounds.reserve(group->soundCount);
        if (group->soundsCollected < group->soundCount) {
            group->sounds.push_back(asset.get());
            ++group->soundsCollected;
        }
    }
}

void CAudioGroupTable::Clear() {
    for (auto& group : g_Audio.groups) {
        if (!group) continue;
        group->loader.reset();  // waits for a loader still at work
        // Only after the thread has ended, as it reads the sounds' bytes out of this file.
        MemFree(group->fileData);
        group->fileData = nullptr;
    }
    g_Audio.groups.clear();
}

void Audio_GroupSetGain(int32_t group, double gain, int32_t milliseconds) {
    for (size_t id = 0; id < g_Audio.assets.size(); ++id) {
        if (g_Audio.assets[id] && g_Audio.assets[id]->group == group) Audio_SoundGain((int32_t)id, gain, milliseconds);
    }
}

namespace {

// A voice in its soft-stop countdown still counts as long as it is active, which is what holds
// back FinishUnload.
bool PlaysGroup(const CSoundInstance& voice, int32_t group) {
    const CAudioAsset* sound = Audio_GetSound(voice.soundId);
    return voice.active && sound && sound->group == group;
}

}  // namespace

void Audio_StopGroup(int32_t group) {
    for (auto& voice : g_Audio.voices) {
        if (PlaysGroup(*voice, group)) Audio_StopInstance(voice.get(), false);
    }
}

bool Audio_GroupIsSilent(int32_t group) {
    for (auto& voice : g_Audio.voices) {
        if (PlaysGroup(*voice, group)) return false;
    }
    return true;
}
