// The byte-buffer built-ins that need no drawing: creation, typed access,
// copies, digests, text encodings and files. The surface and vertex-buffer
// rows follow them in the group (graphics/Function_BufferTransfer.h).
#pragma once
#include <span>

#include "base/Builtin.h"

class IBuffer;
// A destination that grows to take a copy (`grows`) may be written from at
// most BUFFER_GROWTH_GAP_LIMIT bytes past its end: a farther offset would
// have a script's number size the allocation. False after the built-in's
// report.
bool Buffer_DestinationOffsetOk(const IBuffer* dest, int offset, const char* builtin, bool grows);
