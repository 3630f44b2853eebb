#include "platform/Extension_Main.h"

#include <vector>

#include "platform/DLL_Main.h"

namespace {

constexpr int32_t CALL_KIND_DLL = 0;
constexpr int32_t CALL_KIND_NONE = -1;

// Per extension id: the DLL function's index and the call kind. Built by
// Extension_Prepare from the game's packages; no package is read yet, so the
// tables hold the one empty entry of a game without packages.
std::vector<int32_t> s_dllIndex{-1};
std::vector<int32_t> s_callKind{CALL_KIND_NONE};

}  // namespace

int Extension_FindFunction(const char*) { return -1; }
bool Extension_RunInitFunctions() { return true; }
bool Extension_RunFinalFunctions() { return true; }

bool Extension_Prepare() {
    s_dllIndex.assign(1, -1);
    s_callKind.assign(1, CALL_KIND_NONE);
    return true;
}

bool Extension_Call(int32_t index, int32_t argc, RValue* args, RValue& result) {
    if (index < 0 || (size_t)index >= s_callKind.size() || s_callKind[(size_t)index] != CALL_KIND_DLL) return false;
    DLL_Call(s_dllIndex[(size_t)index], argc, args, result);
    return true;
}
