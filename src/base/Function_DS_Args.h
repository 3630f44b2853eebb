// What every container built-in shares: reading its arguments, checking its
// handle and shaping its result.
#pragma once
#include <cstdint>

#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "base/Support_Data_Structures.h"

namespace ds_builtin {

inline constexpr const char* kNoSuchContainer = "Data structure with index does not exist.";

// Argument reading through the typed getters; a missing argument reads as
// zero, no text or undefined, since built-ins may be called with fewer
// arguments than declared.
inline double ArgReal(int argc, RValue* args, int i) { return i < argc ? ZZGetReal(args, i) : 0.0; }
inline int32_t ArgInt32(int argc, RValue* args, int i) { return i < argc ? ZZGetInt32(args, i) : 0; }
inline bool ArgBool(int argc, RValue* args, int i) { return i < argc && ZZGetBool(args, i); }
inline const char* ArgString(int argc, RValue* args, int i) { return i < argc ? ZZGetString(args, i) : nullptr; }
inline const RValue& ArgValue(int argc, RValue* args, int i) {
    static const RValue missing;
    return i < argc ? args[i] : missing;
}

// The legacy text form: exactly three arguments, the third above 0.
inline bool LegacyFlag(int argc, RValue* args) { return argc == 3 && ArgInt32(argc, args, 2) > 0; }

inline void ReportNoSuchContainer() { ShowRuntimeError(kNoSuchContainer, false); }

// The container argument i names, or null after the report.
template <typename T>
T* ArgContainer(DsTable<T>& table, int argc, RValue* args, int i = 0) {
    T* c = i < argc ? table.Get(ArgInt32(argc, args, i)) : nullptr;
    if (!c) ReportNoSuchContainer();
    return c;
}

inline void SetReal(RValue& result, double d) {
    FreeRValue(result);
    result.flags = 0;
    result.kind = VALUE_REAL;
    result.val = d;
}

// The text a container wrote, as the string result; the text is freed.
inline void SetTextResult(RValue& result, char* text) {
    ZZCreateString(result, text ? text : "");
    MemFree(text);
}

template <typename T>
void DestroyIn(DsTable<T>& table, int32_t handle) {
    delete table.items[handle];
    table.items[handle] = nullptr;
}

}  // namespace ds_builtin
