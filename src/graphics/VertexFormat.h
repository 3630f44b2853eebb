// Script vertex formats: the layouts scripts describe with vertex_format_*,
// addressed by ids with bit 24 set (no flexible vertex format code has it).
#pragma once
#include <cstdint>

namespace gpu {
class VertexDeclaration;
}

constexpr uint32_t VERTEX_FORMAT_ID_BIT = 0x1000000u;

struct VertexFormat {
    uint32_t id;
    uint32_t stride;                       // bytes of one vertex
    gpu::VertexDeclaration* declaration;   // null when the device refused it
};

inline bool IsVertexFormatId(uint32_t format) { return (format & VERTEX_FORMAT_ID_BIT) != 0; }
// The format of an id; null when none has it.
VertexFormat* VertexFormat_Find(uint32_t id);
// Deletes every vertex format.
void VertexFormat_FreeAll();
