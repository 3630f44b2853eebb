/*
 * Connects a compiled game to the runtime through a link record that the game's own routine fills.
 * CompiledGame_Link must come first, since the other steps read g_LoadedImage.linkRecord and do
 * little or nothing while it is null. Variable links are then used twice:
 * CompiledGame_NameVariables names the slots after them, and CompiledGame_BindLinks writes the
 * final ids into them.
 */
#include "code/CompiledCode.h"

#include <cstring>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "code/Code_Function.h"
#include "code/Code_Variable.h"
#include "code/Variable_BuiltIn.h"
#include "code/LinkRecord.h"
#include "code/LoadedImage.h"

// A program without a game leaves the entry undefined; the weak reference
// then reads as null instead of failing the link.
extern void FillGameLinkRecord(GameLinkRecord* record) __attribute__((weak));

namespace {
TFillGameLinkRecord s_linkRoutine = nullptr;
}  // namespace

TFillGameLinkRecord CompiledGame_LinkRoutine() {
    if (s_linkRoutine) return s_linkRoutine;
    // The address is tested because a weak function that is not defined has a null address;
    // calling it unchecked would jump to null.
    return &FillGameLinkRecord ? &FillGameLinkRecord : nullptr;
}

void CompiledGame_SetLinkRoutine(TFillGameLinkRecord routine) { s_linkRoutine = routine; }

bool CompiledGame_Link() {
    // The routine is looked up before the old record is freed, so a failed link leaves an existing
    // record in place.
    TFillGameLinkRecord fill = CompiledGame_LinkRoutine();
    if (!fill) return false;
    CompiledGame_Free();
    g_LoadedImage.linkRecord = static_cast<GameLinkRecord*>(MEM_ALLOC_CLEAR(sizeof(GameLinkRecord)));
    fill(g_LoadedImage.linkRecord);
    // A negative count or a missing table becomes 0 routines, so CompiledGame_AcceptCodeIndex then
    // refuses index 0 and above.
    if (g_LoadedImage.linkRecord->codeCount < 0 || !g_LoadedImage.linkRecord->codeTable) g_LoadedImage.linkRecord->codeCount = 0;
    g_LoadedImage.codeCount = g_LoadedImage.linkRecord->codeCount;
    return true;
}

bool CompiledGame_TakeImage(uint8_t** image, size_t* size) {
    const GameLinkRecord* record = g_LoadedImage.linkRecord;
    if (!record || !record->image) return false;
    // The embedded image sits in read-only memory; loading patches it.
    const size_t length = record->imageSize;
    // An empty image still gets a one-byte block.
    uint8_t* copy = static_cast<uint8_t*>(MEM_ALLOC(length > 0 ? length : 1));
    memcpy(copy, record->image, length);
    *image = copy;
    *size = length;
    return true;
}

void CompiledGame_NameVariables() {
    const GameLinkRecord* record = g_LoadedImage.linkRecord;
    if (!record) return;
    // A count of zero or less leaves the value already in g_LoadedImage.
    if (record->globalVariableCount > 0) g_LoadedImage.globalVariableCount = record->globalVariableCount;
    if (record->instanceVariableCount > 0) g_LoadedImage.instanceVariableCount = record->instanceVariableCount;
    Code_Variable_Init(g_LoadedImage.globalVariableCount, g_LoadedImage.instanceVariableCount);
    VariableLink** links = record->variableLinks;
    if (!links) return;
    // The compiler numbers globals and instance variables in one sequence, so
    // link k names slot k in both scopes.
    for (int32_t k = 0; k < g_LoadedImage.instanceVariableCount && links[k]; ++k) {
        Code_Variable_Add(links[k]->name, VARIABLE_SCOPE_SELF, k);
    }
    for (int32_t k = 0; k < g_LoadedImage.globalVariableCount && links[k]; ++k) {
        Code_Variable_Add(links[k]->name, VARIABLE_SCOPE_GLOBAL, k);
    }
    // The array ends with a null pointer. Only links marked -1 are looked up here; other ids stay
    // until CompiledGame_BindLinks overwrites them.
    for (VariableLink** link = links; *link; ++link) {
        if ((*link)->id == -1) (*link)->id = Variable_BuiltIn_Find((*link)->name);
    }
}

void CompiledGame_BindLinks() {
    const GameLinkRecord* record = g_LoadedImage.linkRecord;
    if (!record) return;
    for (VariableLink** link = record->variableLinks; link && *link; ++link) {
        (*link)->id = Code_Variable_Find((*link)->name);
    }
    for (FunctionLink** link = record->functionLinks; link && *link; ++link) {
        int id = -1;
        // On failure the id is set to -1 again, whatever the search left in it.
        if (!Function_Find((*link)->name, &id)) id = -1;
        (*link)->id = id;
    }
}

bool CompiledGame_AcceptCodeIndex(int64_t codeIndex, const char* user) {
    const GameLinkRecord* record = g_LoadedImage.linkRecord;
    // With 10 routines, index 9 passes and index 10 is refused.
    if (!record || codeIndex < record->codeCount) return true;  // negative: no code
    g_ReleaseConsole->Output("%s names code index %lld, beyond the %d routines of the compiled game\n", user,
                             (long long)codeIndex, (int)record->codeCount);
    return false;
}

void CompiledGame_Free() {
    MemFree(g_LoadedImage.linkRecord);
    g_LoadedImage.linkRecord = nullptr;
}
