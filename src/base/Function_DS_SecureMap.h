// Secure map files and buffers: a map's JSON text, base64-encoded, behind an
// 80-character key derived from the machine's identifier, so that only the
// machine that saved it reads it back. Nothing is enciphered.
#pragma once
#include <cstddef>

constexpr size_t kMachineKeyLength = 80;

// The key of this machine: a new allocator text of 80 lower-case hex digits
// (the caller frees it).
char* BuildMachineKey();
// The key a machine with this identifier has.
char* BuildMachineKeyFor(const char* identifier);
// Whether the first 80 characters of the text are this machine's key.
bool CheckMachineKey(const char* text, size_t length);
