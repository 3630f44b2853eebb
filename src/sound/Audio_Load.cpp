/*
 * Builds the sound and group tables from chunks of the game image and makes the sounds playable.
 * Audio_Load fills g_Audio.assets and the names, AudioGroup_Load the groups; Audio_WAVs relies on
 * both, so it has to come after them, and points the sounds at their bytes without copying.
 * Audio_LoadSoundData then turns those bytes into a device buffer or notes where the Ogg data
 * lies. Audio_PrepareSounds does that for group 0, while other groups take the same last two steps
 * from their own file, the final one on a loader thread.
 */
#include "sound/Audio_Load.h"

#include <cstdio>
#include <cstring>

#include "base/Console.h"
#include "base/RunFlags.h"
#include "host/audio/AudioDevice.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "sound/Audio_Group.h"
#include "sound/Audio_Main.h"
#include "sound/Audio_Ogg.h"
#include "sound/WaveLayout.h"

namespace {

constexpr uint32_t kSoundRecordBytes = 36;
constexpr uint32_t kGroupRecordBytes = 4;

struct SoundKind {
    uint8_t streamed, compressed, decompressOnLoad;
};

// Tells the storage form from one number: 50 is streamed and compressed, 102 compressed but not
// streamed, 103 decoded while loading.
SoundKind KindOfFlags(uint32_t flags) {
    if (flags >= 1 && flags <= 100) return {1, 1, 0};
    if (flags == 102) return {0, 1, 0};
    if (flags == 103) return {0, 0, 1};
    return {0, 0, 0};  // 0, 101 and above 103: a WAVE file
}

// A sound record into a new asset; false when a string it names lies
// outside the image.
bool ReadSoundRecord(const uint8_t* record, CAudioAsset* asset, const char** name) {
    const char* fileName = nullptr;
    if (!GameImage_ReadString(LoadU32(record + 0), name) || !GameImage_ReadString(LoadU32(record + 12), &fileName)) {
        return false;
    }
    if (fileName) asset->fileName = fileName;
    SoundKind kind = KindOfFlags(LoadU32(record + 4));
    asset->streamed = kind.streamed;
    asset->compressed = kind.compressed;
    asset->decompressOnLoad = kind.decompressOnLoad;
    // The field holds the bits of a float, so they are copied, not converted as a number.
    uint32_t volume = LoadU32(record + 20);
    memcpy(&asset->gain, &volume, 4);
    asset->pitch = 1.0f;
    asset->group = (int32_t)LoadU32(record + 28);
    asset->audioIndex = (int32_t)LoadU32(record + 32);
    asset->alBuffer = 0;
    // Negative means not measured yet; Audio_SoundLength works it out when first asked.
    asset->length = -1.0f;
    return true;
}

// The payload's {count; offset[count]}; false when it runs past the payload.
bool ReadOffsetList(const char* tag, const uint8_t* payload, uint32_t length, uint32_t* count,
                    const uint8_t** offsets) {
    PayloadReader reader(payload, length);
    return reader.OffsetList(count, offsets) || (tag && Chunk_Fail(tag, "the offset list runs past the chunk"));
}

}  // namespace

bool Audio_Load(const uint8_t* payload, uint32_t length, uint8_t* image) {
    g_DebugConsole->Output("Audio_Load()\n");
    uint32_t count = 0;
    const uint8_t* offsets = nullptr;
    if (!ReadOffsetList("SOND", payload, length, &count, &offsets)) return false;
    g_Audio.assets.clear();
    g_Audio.assets.resize(count);
    g_Audio.assetNames.assign(count, std::nullopt);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = LoadU32(offsets + 4 * i);
        // The slot stays null instead of being dropped, because a sound's id is its place in this
        // table.
        if (offset == 0) continue;
        const uint8_t* record = GameImage_Record(offset, kSoundRecordBytes);
        if (!record) return Chunk_Fail("SOND", "sound record %u lies outside the image", i);
        auto asset = std::make_unique<CAudioAsset>();
        const char* name = nullptr;
        if (!ReadSoundRecord(record, asset.get(), &name)) return Chunk_Fail("SOND", "a name of sound record %u lies outside the image", i);
        if (name) g_Audio.assetNames[i] = name;
        g_Audio.assets[i] = std::move(asset);
    }
    return true;
}

bool AudioGroup_Load(const uint8_t* payload, uint32_t length, uint8_t* image) {
    g_DebugConsole->Output("AudioGroup_Load()\n");
    uint32_t count = 0;
    const uint8_t* offsets = nullptr;
    if (!ReadOffsetList("AGRP", payload, length, &count, &offsets)) return false;
    // Ends loader threads first, as they hold pointers to the old group records.
    CAudioGroupTable::Clear();
    for (uint32_t i = 0; i < count; ++i) {
        auto group = std::make_unique<CAudioGroup>();
        group->index = (int32_t)i;
        g_Audio.groups.push_back(std::move(group));
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = GameImage_Record(LoadU32(offsets + 4 * i), kGroupRecordBytes);
        const char* name = nullptr;
        if (!record || !GameImage_ReadString(LoadU32(record), &name)) {
            return Chunk_Fail("AGRP", "group record %u or its name lies outside the image", i);
        }
        if (name) g_Audio.groups[i]->name = name;
    }
    return true;
}

bool Audio_WAVs(const uint8_t* payload, uint32_t length, const uint8_t* base, uint64_t baseSize, int32_t group) {
    g_DebugConsole->Output("Audio_WAVs()\n");
    // The image's chunk reports its damage; a group file's caller does.
    const char* tag = group == 0 ? "AUDO" : nullptr;
    uint32_t count = 0;
    const uint8_t* offsets = nullptr;
    if (!ReadOffsetList(tag, payload, length, &count, &offsets)) return false;
    // Every entry {u32 length; bytes} must lie whole in the bytes present.
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t offset = LoadU32(offsets + 4 * i);
        if (offset == 0) continue;
        // The offset is 64 bits wide, so offset + 4 cannot wrap. With 100 bytes and offset 60 the
        // length may be at most 36; the first test also keeps the subtraction from going below
        // zero.
        if (offset + 4 > baseSize || LoadU32(base + offset) > baseSize - offset - 4) {
            return tag && Chunk_Fail(tag, "audio entry %u lies outside the data", i);
        }
    }
    // Every sound's entry is checked before any sound points into the data,
    // so a refused group file leaves no sound pointing at freed bytes.
    auto takesData = [group](const CAudioAsset& asset) { return asset.group == group && asset.audioIndex != -1; };
    for (auto& asset : g_Audio.assets) {
        if (!asset) continue;
        // Without a group table every sound belongs to group 0; this has to happen before
        // takesData looks at the group.
        if (g_Audio.groups.empty()) asset->group = 0;
        if (takesData(*asset) && (asset->audioIndex < 0 || (uint32_t)asset->audioIndex >= count)) {
            return tag && Chunk_Fail(tag, "a sound names audio entry %d of %u", asset->audioIndex, count);
        }
    }
    for (auto& asset : g_Audio.assets) {
        if (!asset || !takesData(*asset)) continue;
        uint32_t offset = LoadU32(offsets + 4 * asset->audioIndex);
        // Points at the entry's length word, not at its first byte of sound. A null here makes
        // Audio_LoadSoundData pass over the sound.
        asset->data = offset ? base + offset : nullptr;
    }
    return true;
}

void Audio_PrepareSounds() {
    if (!Audio_IsEnabled()) return;
    // Comes before any group can be loaded: CAudioGroupTable::Load needs the counts made here.
    CAudioGroupTable::CollectSounds();
    for (auto& asset : g_Audio.assets) {
        if (asset) Audio_LoadSoundData(asset.get(), 0);
    }
}

void Audio_LoadSoundData(CAudioAsset* asset, int32_t group) {
    if (g_SoundOff || !asset->data) return;
    if (g_Audio.groups.empty()) {
        asset->group = 0;
    } else if (asset->group != group) {
        // Audio_PrepareSounds asks for group 0, so sounds of other groups leave here until their
        // own file is loaded.
        return;
    }
    const uint8_t* bytes = asset->data + 4;
    uint32_t length = LoadU32(asset->data);
    if (asset->streamed) asset->resolvedPath.clear();
    if (asset->decompressOnLoad) {
        asset->compressedData = bytes;
        asset->compressedLength = length;
        // DecompressOgg gets only the asset, so the two fields above are filled first.
        asset->alBuffer = (int32_t)DecompressOgg(asset);
    } else if (asset->compressed) {
        // Nothing is copied: the pointer leads into the image or the group file, which has to
        // outlive the voices.
        asset->compressedData = bytes;
        asset->compressedLength = length;
    } else {
        // A refused WAVE leaves alBuffer as it was, 0 from its record or -1 after an unload, and
        // the other sounds still load.
        if (const char* problem = WaveProblem(bytes, length)) {
            g_ReleaseConsole->Output("Sound %s is not loaded: %s\n",
                                     asset->fileName.empty() ? "(unnamed)" : asset->fileName.c_str(), problem);
            return;
        }
        audio::AudioDevice& device = audio::Device();
        uint32_t buffer = device.CreateBufferFromWave(bytes, (int32_t)length);
        // Both libraries' errors are read (and so cleared) before deciding.
        bool readerFailed = device.GetLoaderError() != nullptr;
        bool outputFailed = device.GetError() != audio::kNoError;
        if (!readerFailed && !outputFailed && buffer != 0) asset->alBuffer = (int32_t)buffer;
    }
}
