// The instance record the remote debugger reads: every built-in variable of
// one instance in a fixed order of 79 four-byte fields, then the instance's
// own variables.
#pragma once
#include <cstdint>

class CInstance;
class IBuffer;

constexpr int32_t DEBUG_INSTANCE_FIELDS = 79;
constexpr int32_t DEBUG_INSTANCE_FIXED_BYTES = DEBUG_INSTANCE_FIELDS * 4;

// Appends the record of a live instance. A stale bounding box is computed
// first (the only change this makes).
void Debug_WriteInstance(IBuffer* reply, CInstance* instance);

// Command data of an instance request: u32 n, then n instance ids; each
// answered with u32 id, u32 found and, when found, the record.
void Debug_WriteInstances(IBuffer* request, IBuffer* reply);
