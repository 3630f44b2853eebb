/*
 * Writes the string pool and notes where each text lands, which Finish needs to resolve
 * references; strings added later would be missing from the chunk.
 */
#include "ImageWriter.h"

// {count; offset[count]} of {length; text; NUL} records, back to back.
void ImageWriter::WriteChunk_STRG() {
    BeginChunk("STRG");
    U32((uint32_t)m_strings.size());
    std::vector<uint32_t> offsetSlots;
    for (size_t i = 0; i < m_strings.size(); ++i) offsetSlots.push_back(ReserveU32());
    m_textAt.assign(m_strings.size(), 0);
    for (size_t i = 0; i < m_strings.size(); ++i) {
        PatchU32(offsetSlots[i], Position());
        U32((uint32_t)m_strings[i].size());
        // Four past the record's own offset, so references skip the length.
        m_textAt[i] = Position();
        Bytes(m_strings[i].data(), m_strings[i].size());
        U8(0);
    }
    EndChunk();
}
