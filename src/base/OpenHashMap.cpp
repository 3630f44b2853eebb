/*
 * Hashes text keys by their characters, whereas Same compares only their addresses.
 */
#include "base/OpenHashMap.h"

#include "base/Hashes.h"

uint32_t OpenHashTextKey::Hash(const char* text) { return MurmurHashString(text); }
