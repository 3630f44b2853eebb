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

// A missing argument reads as zero or no text, since built-ins may be called
// with fewer arguments than declared.
inline double DsArgReal(int argc, RValue* args, int i) { return i < argc ? ZZGetReal(args, i) : 0.0; }
inline int32_t DsArgInt32(int argc, RValue* args, int i) { return i < argc ? ZZGetInt32(args, i) : 0; }
inline bool DsArgBool(int argc, RValue* args, int i) { return i < argc && ZZGetBool(args, i); }
inline const char* DsArgString(int argc, RValue* args, int i) { return i < argc ? ZZGetString(args, i) : nullptr; }

// A value argument; undefined when the call gave fewer arguments.
inline const RValue& DsArgValue(int argc, RValue* args, int i) {
    static const RValue kUndefined;
    return i < argc ? args[i] : kUndefined;
}

// The legacy text form: exactly three arguments, the third above 0.
inline bool DsLegacyFlag(int argc, RValue* args) { return argc == 3 && DsArgInt32(argc, args, 2) > 0; }

inline void DsReportNoSuchContainer() { ShowRuntimeError(kDsNoSuchContainer, false); }

// The container argument i names, or null after the report.
template <typename T>
T* DsArgContainer(DsTable<T>& table, int argc, RValue* args, int i = 0) {
    T* c = i < argc ? table.Get(DsArgInt32(argc, args, i)) : nullptr;
    if (!c) DsReportNoSuchContainer();
    return c;
}

inline void DsSetReal(RValue& result, double d) {
    FreeRValue(result);
    result.flags = 0;
    result.kind = VALUE_REAL;
    result.val = d;
}

// The text a container wrote, as the string result; frees the text.
inline void DsSetTextResult(RValue& result, char* text) {
    ZZCreateString(result, text ? text : "");
    MemFree(text);
}
