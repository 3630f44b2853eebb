// The byte-buffer built-ins that need no drawing: creation, typed access,
// copies, digests, text encodings and files. The surface and vertex-buffer
// rows follow them in the group (graphics/Function_BufferTransfer.h).
#pragma once
#include <span>

#include "base/Builtin.h"

std::span<const BuiltinRow> BufferBuiltinRows();
