#include "base/Builtin.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "base/RValue.h"

namespace {

// The places of the innermost padded call that stand for missing arguments.
struct MissingArguments {
    const RValue* first = nullptr;
    const RValue* end = nullptr;
};
MissingArguments s_missing;

}  // namespace

void Builtin_CallPadded(TRoutine routine, RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 0 || !args) argc = 0;
    if (argc >= BUILTIN_MOST_DECLARED_ARGUMENTS) return routine(result, self, other, argc, args);
    // Raw storage: the given arguments are borrowed bit for bit and go back
    // to the caller as the routine left them, so no reference changes here.
    alignas(RValue) unsigned char storage[sizeof(RValue) * BUILTIN_MOST_DECLARED_ARGUMENTS];
    RValue* block = reinterpret_cast<RValue*>(storage);
    if (argc > 0) memcpy(static_cast<void*>(block), args, sizeof(RValue) * (size_t)argc);
    for (int i = argc; i < BUILTIN_MOST_DECLARED_ARGUMENTS; ++i) new (&block[i]) RValue();
    const MissingArguments outer = s_missing;
    s_missing = {block + argc, block + BUILTIN_MOST_DECLARED_ARGUMENTS};
    routine(result, self, other, argc, block);
    s_missing = outer;
    if (argc > 0) memcpy(static_cast<void*>(args), block, sizeof(RValue) * (size_t)argc);
    // A routine that stored into a missing argument's place owns what it put there.
    for (int i = argc; i < BUILTIN_MOST_DECLARED_ARGUMENTS; ++i)
        if (!RValue::HoldsNothing(block[i].Kind())) FreeRValue(block[i]);
}

bool Builtin_IsMissingArgument(const RValue* value) {
    const auto at = reinterpret_cast<uintptr_t>(value);
    return at >= reinterpret_cast<uintptr_t>(s_missing.first) && at < reinterpret_cast<uintptr_t>(s_missing.end);
}
