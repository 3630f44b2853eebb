// The game's global initialisers (the GLOB chunk: a count and that many code
// indices) and the global object they run on.
#pragma once
#include <cstdint>

class ZZObjectBase;

extern int32_t g_GlobalInitCount;
extern int32_t* g_GlobalInitCodes;  // owned copy
// The object holding the global variables and heading the global scope
// chain; the loader creates it.
extern ZZObjectBase* g_pGlobalObject;

// Makes the global object afresh with a slot for every global and instance
// variable (the two share one numbering); the previous one is freed. False,
// with the reason reported, for a count beyond the limit.
constexpr int32_t GLOBAL_OBJECT_MAX_SLOTS = 1 << 24;
bool GlobalObject_Create();
// Shut-down: releases the global object (its block waits in the object pool).
void GlobalObject_Free();

// Keeps the chunk's code indices; false, with a reported error, when the
// chunk is shorter than its count says.
bool GLOB_Load(const uint8_t* payload, uint32_t length);
void GLOB_Free();
