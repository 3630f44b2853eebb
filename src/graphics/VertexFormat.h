// Script vertex formats: the layouts scripts describe with vertex_format_*,
// addressed by ids with bit 24 set (no flexible vertex format code has it).
// Ids are never reused, so a vertex buffer holding the id of a deleted
// format finds nothing rather than another format.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "base/Builtin.h"

namespace gpu {
class VertexDeclaration;
}

constexpr uint32_t VERTEX_FORMAT_ID_BIT = 0x1000000u;
constexpr int VERTEX_FORMAT_MAX_ELEMENTS = 32;

// Element types: the script's numbers.
enum VertexElementType : uint32_t {
    VERTEX_TYPE_FLOAT1 = 1,
    VERTEX_TYPE_FLOAT2 = 2,
    VERTEX_TYPE_FLOAT3 = 3,
    VERTEX_TYPE_FLOAT4 = 4,
    VERTEX_TYPE_COLOUR = 5,  // one 0xAARRGGBB word
    VERTEX_TYPE_UBYTE4 = 6,
};

// Element usages 1..14: the script's numbers.
enum VertexElementUsage : uint32_t {
    VERTEX_USAGE_POSITION = 1,
    VERTEX_USAGE_COLOUR = 2,
    VERTEX_USAGE_NORMAL = 3,
    VERTEX_USAGE_TEXCOORD = 4,
    VERTEX_USAGE_SAMPLE = 14,
};

struct VertexElement {
    uint32_t offset;  // bytes from the vertex's start; elements follow without gaps
    uint32_t type;
    uint32_t usage;
    uint32_t bit;     // 1 << the element's position in the format
};

struct VertexFormat {
    uint32_t id;
    uint32_t stride;                       // bytes of one vertex
    gpu::VertexDeclaration* declaration;   // null when the device refused it
    std::vector<VertexElement> elements;
    uint32_t elementMask;                  // every element's bit
    uint32_t usageSet;                     // 1 << usage for every usage present
};

inline bool IsVertexFormatId(uint32_t format) { return (format & VERTEX_FORMAT_ID_BIT) != 0; }
// Bytes of an element type; 0 for a number that is no type.
uint32_t VertexElementTypeBytes(uint32_t type);
// The format of an id; null when none has it. Asked for every element a
// script writes, so the last answer is kept.
VertexFormat* VertexFormat_Find(uint32_t id);
// Deletes every vertex format and starts the ids afresh (the run's end).
void VertexFormat_FreeAll();
