/*
 * Builds the image in one growing byte buffer. Values that depend on bytes not yet written are
 * reserved as zero words and patched later: a chunk's length when it ends, string references and
 * the container's length in Finish. A string reference therefore reads as 0 until Finish has
 * written the pool.
 */
#include "ImageWriter.h"

#include <cstring>

// The container's tag and the length of what follows, set by Finish.
ImageWriter::ImageWriter() : m_bytes{'F', 'O', 'R', 'M', 0, 0, 0, 0} {}

void ImageWriter::BeginChunk(const char* tag) {
    Bytes(tag, 4);
    m_chunkLengthAt = ReserveU32();
    m_inChunk = true;
}

void ImageWriter::EndChunk() {
    // A call with no open chunk does nothing, so Finish can call this whether or not the last
    // chunk was ended.
    if (!m_inChunk) return;
    uint32_t payload = m_chunkLengthAt + 4;
    PatchU32(m_chunkLengthAt, Position() - payload);
    std::string tag((const char*)&m_bytes[m_chunkLengthAt - 4], 4);
    // emplace keeps an existing key, so a repeated tag does not replace the first chunk's entry.
    m_chunks.emplace(tag, std::make_pair(payload, Position() - payload));
    m_inChunk = false;
}

void ImageWriter::U8(uint8_t v) { m_bytes.push_back(v); }

void ImageWriter::U16(uint16_t v) {
    U8((uint8_t)v);
    U8((uint8_t)(v >> 8));
}

void ImageWriter::U32(uint32_t v) {
    // Low byte first whatever the host's byte order; PatchU32 and ReadU32 use the same order.
    for (int shift = 0; shift < 32; shift += 8) U8((uint8_t)(v >> shift));
}

void ImageWriter::F32(float v) {
    uint32_t bits;
    memcpy(&bits, &v, sizeof bits);
    U32(bits);
}

void ImageWriter::Bytes(const void* data, size_t length) {
    const uint8_t* p = (const uint8_t*)data;
    m_bytes.insert(m_bytes.end(), p, p + length);
}

uint32_t ImageWriter::ReserveU32() {
    uint32_t at = Position();
    U32(0);
    return at;
}

void ImageWriter::PatchU32(uint32_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) m_bytes[at + i] = (uint8_t)(value >> (8 * i));
}

uint32_t ImageWriter::ReadU32(uint32_t at) const {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= (uint32_t)m_bytes[at + i] << (8 * i);
    return v;
}

uint32_t ImageWriter::StringIndex(const char* text) {
    auto found = m_stringIndex.find(text);
    if (found != m_stringIndex.end()) return found->second;
    // The pool's size before the append is the new entry's index; equal texts share one entry.
    const uint32_t index = (uint32_t)m_strings.size();
    m_strings.emplace_back(text);
    m_stringIndex.emplace(text, index);
    return index;
}

void ImageWriter::StringRef(const char* text) {
    if (!text) {
        U32(0);
        return;
    }
    const uint32_t index = StringIndex(text);
    m_stringRefs.emplace_back(ReserveU32(), index);
}

std::vector<uint8_t> ImageWriter::Finish() {
    EndChunk();
    WriteChunk_STRG();
    // The STRG writer fills m_textAt, so this has to follow it.
    for (auto [where, index] : m_stringRefs) PatchU32(where, m_textAt[index]);
    PatchU32(4, Position() - 8);
    return std::move(m_bytes);
}

bool ImageWriter::ChunkPayload(const char* tag, uint32_t* offset, uint32_t* length) const {
    auto found = m_chunks.find(std::string(tag, 4));
    if (found == m_chunks.end()) return false;
    *offset = found->second.first;
    *length = found->second.second;
    return true;
}

// With the list at 100, the count is there, the slot at 104 holds 108, and the code index lands at
// 108 + 8 * 4 = 140.
uint32_t WriteEventActions(ImageWriter& w, uint32_t codeIndex) {
    uint32_t list = w.Position();
    w.U32(1);
    uint32_t actionSlot = w.ReserveU32();
    w.PatchU32(actionSlot, w.Position());
    constexpr int kCodeIndexWord = 8;
    for (int word = 0; word < kCodeIndexWord; ++word) w.U32(0);
    w.U32(codeIndex);
    return list;
}
