// The game's global initialisers (the GLOB chunk: a count and that many code
// indices) and the global object they run on.
#pragma once
#include <cstdint>

class ZZObjectBase;

extern int32_t g_GlobalInitCount;
extern int32_t* g_GlobalInitCodes;  // owned copy
// The object holding the global variables; the loader creates it.
extern ZZObjectBase* g_pGlobalObject;

// Keeps the chunk's code indices; false, with a reported error, when the
// chunk is shorter than its count says.
bool GLOB_Load(const uint8_t* payload, uint32_t length);
void GLOB_Free();
