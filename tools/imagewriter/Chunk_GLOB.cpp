/*
 * Writes a count and then the code indices in the caller's order.
 */
#include "ImageWriter.h"

void WriteChunk_GLOB(ImageWriter& w, const std::vector<uint32_t>& codeIndices) {
    w.BeginChunk("GLOB");
    w.U32((uint32_t)codeIndices.size());
    for (uint32_t index : codeIndices) w.U32(index);
    w.EndChunk();
}
