// Environment variables.
#pragma once

// A new UTF-8 copy (allocator; the caller frees it with MemFree) of the
// variable's value, or null when the name is null or the variable is not set.
char* GetEnvironmentVariableUTF8(const char* name);
