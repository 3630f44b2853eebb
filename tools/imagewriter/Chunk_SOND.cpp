/*
 * Lays out sound records, audio group names and the audio bytes, the last either as a chunk of an
 * image or as a separate file with its own header. The record chunks reserve a table of offset
 * slots first and patch a slot when its record is reached. The audio bytes are assembled in a
 * plain buffer by a shared helper, which fills its own table.
 */
#include <cstring>

#include "ImageWriter.h"

namespace {

// {count; offset[count]} then the entries, each offset counting from the
// start of `out` plus `base`.
void AppendAudioEntries(std::vector<uint8_t>& out, uint32_t base, const std::vector<std::vector<uint8_t>>& files) {
    auto put32 = [&out](uint32_t v) {
        uint8_t bytes[4];
        memcpy(bytes, &v, 4);
        out.insert(out.end(), bytes, bytes + 4);
    };
    put32((uint32_t)files.size());
    size_t table = out.size();
    out.resize(out.size() + 4 * files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        // The skipped slot keeps the zero that resize put there, and no length word is written.
        if (files[i].empty()) continue;
        // Taken before the length is appended, so the offset names the length word. With base 100
        // and files of 3 and 5 bytes the table ends at 12, giving offsets 112 and 119, as nothing
        // is padded.
        uint32_t at = base + (uint32_t)out.size();
        memcpy(&out[table + 4 * i], &at, 4);
        put32((uint32_t)files[i].size());
        out.insert(out.end(), files[i].begin(), files[i].end());
    }
}

}  // namespace

void WriteChunk_SOND(ImageWriter& w, const std::vector<SoundRecord>& sounds) {
    w.BeginChunk("SOND");
    w.U32((uint32_t)sounds.size());
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < sounds.size(); ++i) slots.push_back(w.ReserveU32());
    for (size_t i = 0; i < sounds.size(); ++i) {
        const SoundRecord& s = sounds[i];
        if (!s.present) continue;
        w.PatchU32(slots[i], w.Position());
        w.StringRef(s.name);
        w.U32(s.flags);
        w.StringRef(s.extension);
        w.StringRef(s.fileName);
        w.U32(s.effects);
        w.F32(s.volume);
        w.F32(s.secondValue);
        w.U32(s.group);
        w.I32(s.audioIndex);
    }
    w.EndChunk();
}

void WriteChunk_AGRP(ImageWriter& w, const std::vector<const char*>& groupNames) {
    w.BeginChunk("AGRP");
    w.U32((uint32_t)groupNames.size());
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < groupNames.size(); ++i) slots.push_back(w.ReserveU32());
    for (size_t i = 0; i < groupNames.size(); ++i) {
        w.PatchU32(slots[i], w.Position());
        w.StringRef(groupNames[i]);
    }
    w.EndChunk();
}

std::vector<uint32_t> WriteChunk_AUDO(ImageWriter& w, const std::vector<std::vector<uint8_t>>& files) {
    w.BeginChunk("AUDO");
    uint32_t payload = w.Position();
    std::vector<uint8_t> bytes;
    // The buffer starts empty, so the payload's position has to be the base for the offsets to be
    // absolute.
    AppendAudioEntries(bytes, payload, files);
    w.Bytes(bytes.data(), bytes.size());
    w.EndChunk();
    std::vector<uint32_t> offsets;
    for (size_t i = 0; i < files.size(); ++i) offsets.push_back(w.ReadU32(payload + 4 + 4 * (uint32_t)i));
    return offsets;
}

std::vector<uint8_t> WriteAudioGroupFile(const std::vector<std::vector<uint8_t>>& files) {
    std::vector<uint8_t> file(16);
    memcpy(&file[0], "FORM", 4);
    memcpy(&file[8], "AUDO", 4);
    // The 16 header bytes are already in the buffer, so base 0 gives offsets from the file's
    // start.
    AppendAudioEntries(file, 0, files);
    uint32_t formLength = (uint32_t)file.size() - 8, chunkLength = (uint32_t)file.size() - 16;
    memcpy(&file[4], &formLength, 4);
    memcpy(&file[12], &chunkLength, 4);
    return file;
}
