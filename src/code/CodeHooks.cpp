/*
 * Fills the hook table with defaults that find nothing and do nothing, so the engine can call any
 * hook without a null check.
 */
#include "code/CodeHooks.h"

namespace {

CInstance* NoInstance(int32_t, bool) { return nullptr; }
int32_t VisitNone(int32_t, uint32_t, bool (*)(CInstance*, void*), void*) { return 0; }
const char* UndefinedObjectOf(CInstance*) { return "<undefined>"; }
int32_t NoObjectIndex(CInstance*) { return -1; }
int NotFound(const char*) { return -1; }
void Nothing() {}
bool NotConnected() { return false; }
// A condition counts as met by default.
bool Holds(const uint8_t*, uint32_t) { return true; }
bool NotTaken(const char*, const char*) { return false; }
bool NoExtension(int32_t, int32_t, RValue*, RValue&) { return false; }

}  // namespace

// Filled by position, so the entries must follow the field order of CodeHooks.
CodeHooks g_CodeHooks = {
    {NoInstance, VisitNone, UndefinedObjectOf, NoObjectIndex},
    NotFound, NotFound, Nothing, Nothing, Nothing, NotTaken, NotConnected, Nothing, Nothing, Holds,
    NoExtension,
};
