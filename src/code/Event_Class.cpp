/*
 * Loads an event's handler by following its record to the first action and that action's code
 * index.
 */
#include "code/Event_Class.h"

#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/CompiledCode.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"

namespace {
// Eight 4-byte words come before the code index.
constexpr uint32_t kActionCodeIndexOffset = 32;
}  // namespace

CEvent::~CEvent() { delete code; }

bool CEvent::Load(uint32_t recordOffset) {
    if (recordOffset == 0) return true;
    uint32_t actionCount = 0, actionOffset = 0, codeIndex = 0;
    if (!GameImage_ReadU32(recordOffset, &actionCount)) return false;
    if (actionCount == 0) return true;
    if (!GameImage_ReadU32(recordOffset + 4, &actionOffset)) return false;
    if (!GameImage_ReadU32(actionOffset + kActionCodeIndexOffset, &codeIndex)) return false;
    // Checked before the old code is deleted, so a refused index leaves the event unchanged.
    if (g_NativeMode && !CompiledGame_AcceptCodeIndex((int32_t)codeIndex, "An object event")) return false;
    if (g_NativeMode || g_LoadedImage.codeChunkPresent) {
        name = "";
        delete code;
        code = new CCode((int32_t)codeIndex, 0);
    }
    return true;
}
