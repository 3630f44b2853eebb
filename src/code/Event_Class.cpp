#include "code/Event_Class.h"

#include "base/RValue.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/CompiledCode.h"
#include "code/EventState.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "code/VMBuffer.h"
#include "code/VM_Exec.h"

namespace {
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
    if (g_NativeMode && !CompiledGame_AcceptCodeIndex((int32_t)codeIndex, "An object event")) return false;
    if (g_NativeMode || g_LoadedImage.codeChunkPresent) {
        name = "";
        delete code;
        code = new CCode((int32_t)codeIndex, 0);
    }
    return true;
}

void CEvent::Execute(CInstance* self, CInstance* other) {
    bool relative = g_CurrentEvent.relative;
    g_CurrentEvent.relative = false;
    if (TNativeRoutine routine = CompiledRoutine()) {
        // What the code entry does for a compiled unit, without a result.
        if (g_CodeExecutionEnabled) {
            g_VMRuntimeError = false;
            routine(self, other);
        }
    } else {
        RValue scratch;
        Code_ExecuteChecked(self, other, code, &scratch);
    }
    g_CurrentEvent.relative = relative;
}

TNativeRoutine CEvent::CompiledRoutine() const {
    if (!code || code->kind < 1 || code->kind > 2 || !code->native) return nullptr;
    return code->native->routine;
}

CCode* CEvent::Bytecode() const {
    if (!code || code->kind < 1 || code->kind > 2 || code->native) return nullptr;
    return code->code && code->code->size > 0 ? code : nullptr;
}
