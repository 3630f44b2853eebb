// What every container built-in does with its arguments and result: typed
// argument reads that tolerate a short argument list, the handle check with
// its report, and the number and text results.
#pragma once
#include <cstdint>

#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "base/Support_Data_Structures.h"

inline constexpr const char* kDsNoSuchContainer = "Data structure with index does not exist.";

// A missing argument reads as false (ArgInt32 and its siblings are in
// RValue_Getters.h).
inline bool DsArgBool(int argc, RValue* args, int i) { return i < argc && ZZGetBool(args, i); }

// A value argument; undefined when the call gave fewer arguments.
inline const RValue& DsArgValue(int argc, RValue* args, int i) {
    static const RValue kUndefined;
    return i < argc ? args[i] : kUndefined;
}

// The legacy text form: exactly three arguments, the third above 0.
inline bool DsLegacyFlag(int argc, RValue* args) { return argc == 3 && ArgInt32(argc, args, 2) > 0; }

inline void DsReportNoSuchContainer() { ShowRuntimeError(kDsNoSuchContainer, false); }

// The container argument i names, or null after the report.
template <typename T>
T* DsArgContainer(DsTable<T>& table, int argc, RValue* args, int i = 0) {
    T* c = i < argc ? table.Get(ArgInt32(argc, args, i)) : nullptr;
    if (!c) DsReportNoSuchContainer();
    return c;
}

// The text a container wrote, as the string result; frees the text.
inline void DsSetTextResult(RValue& result, char* text) {
    ZZCreateString(result, text ? text : "");
    MemFree(text);
}
