/*
 * Keeps the object behind the global variables and the list of code indices read from the
 * global-script chunk. Creating or loading first frees what was held, so either can be repeated,
 * and a failure leaves null behind. The variable counts in g_LoadedImage must be set before
 * GlobalObject_Create, which sizes the object by the larger one.
 */
#include "code/GlobalInit.h"

#include <algorithm>
#include <cstring>

#include "base/Console.h"
#include "base/Error.h"
#include "base/MemoryManager.h"
#include "code/Code_Function.h"
#include "code/CompiledCode.h"
#include "code/ObjectBase.h"
#include "code/LoadedImage.h"

int32_t g_GlobalInitCount = 0;
int32_t* g_GlobalInitCodes = nullptr;
ZZObjectBase* g_pGlobalObject = nullptr;

bool GlobalObject_Create() {
    GlobalObject_Free();
    const int32_t slots = std::max(g_LoadedImage.globalVariableCount, g_LoadedImage.instanceVariableCount);
    // The counts come from the image: a count no game can declare would
    // make an allocation that cannot succeed.
    if (slots < 0 || slots > GLOBAL_OBJECT_MAX_SLOTS) {
        g_ReleaseConsole->Output("Failed to load the game image: %d variables are more than a game can declare\n",
                                 (int)slots);
        return false;
    }
    // Its variables live in its property map: no slot array.
    g_pGlobalObject = AllocObjectBase(slots, VALUE_UNSET, false);
    g_pGlobalObject->next_scope = nullptr;
    return true;
}

void GlobalObject_Free() {
    if (g_pGlobalObject) FreeObjectBase(g_pGlobalObject);
    g_pGlobalObject = nullptr;
}

bool GLOB_Load(const uint8_t* payload, uint32_t length) {
    GLOB_Free();
    uint32_t count = 0;
    // The count is read only once four bytes are known to exist. The sum is 64-bit: a count of
    // 0x40000000 needs 4294967300 bytes and is refused, where 32 bits would wrap to 4 and pass.
    if (length < 4 || (memcpy(&count, payload, 4), 4 + 4 * (uint64_t)count > length)) {
        ShowError("Failed to load the global scripts: the chunk is truncated", true);
        return false;
    }
    if (count == 0) return true;
    // Checking comes before the allocation, so a refused index leaves the list null and its count
    // zero.
    for (uint32_t i = 0; i < count; ++i) {
        int32_t codeIndex;
        memcpy(&codeIndex, payload + 4 + 4 * (uint64_t)i, 4);
        if (g_NativeMode && !CompiledGame_AcceptCodeIndex(codeIndex, "A global initialiser")) {
            ShowError("Failed to load the global scripts: a code index lies beyond the compiled game", true);
            return false;
        }
    }
    g_GlobalInitCodes = (int32_t*)MEM_ALLOC(sizeof(int32_t) * count);
    memcpy(g_GlobalInitCodes, payload + 4, sizeof(int32_t) * count);
    g_GlobalInitCount = (int32_t)count;
    return true;
}

void GLOB_Free() {
    MEM_FREE(g_GlobalInitCodes);
    g_GlobalInitCodes = nullptr;
    g_GlobalInitCount = 0;
}


