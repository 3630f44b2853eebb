#include "graphics/VertexFormat.h"

// Formats come from the vertex_format_* built-ins, which are not entered yet:
// no id names a format.
VertexFormat* VertexFormat_Find(uint32_t) { return nullptr; }
void VertexFormat_FreeAll() {}
