/*
 * Keeps a table of functions found in native libraries and calls them with script values turned
 * into doubles and C strings. A definition resolves the library path, shares or loads the module,
 * looks up the symbol and returns the record's index in s_table. A call by that index converts the
 * arguments, picks a call form, and templates build a native signature from the argument types
 * stored in the record. Freeing a library leaves its records in place without a module, so the
 * other indexes keep their meaning.
 */
#include "platform/DLL_Main.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "base/Console.h"
#include "base/DsMapBuilders.h"
#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "base/RValue_Getters.h"
#include "host/DynamicLibrary.h"
#include "host/FileSystem.h"
#include "io/AsyncMap.h"
#include "io/HTTP_Request.h"
#include "io/LoadSave.h"

namespace {

constexpr size_t PATH_ROOM = 1024;
// Slots added whenever the table is full, so the capacity goes 0, 5, 10 and so on.
constexpr int32_t TABLE_GROWTH = 5;
// A real crosses as 8 bytes and a string as a 4-byte pointer in the byte size
// a decorated name carries.
constexpr int32_t REAL_ARGUMENT_BYTES = 8;
constexpr int32_t STRING_ARGUMENT_BYTES = 4;
// Matched anywhere in the defined name, so a prefix or suffix around it still counts.
constexpr char REGISTER_CALLBACKS[] = "RegisterCallbacks";
constexpr char WINDOWS_LIBRARY_ENDING[] = ".dll";
constexpr char LIBRARY_ENDING[] = ".so";
// A library path refused by the rules fails as a missing file does.
constexpr int REFUSED_PATH_ERROR = ENOENT;

// The functions the run defined, by index.
struct DllFunctionTable {
    // Each record is allocated on its own, so a record pointer outlives a move of this array.
    DLLFunctionRecord** functions = nullptr;
    // Slots below count are defined functions; the slot at count may still hold the record of a
    // failed definition.
    int32_t count = 0;
    int32_t capacity = 0;
};
DllFunctionTable s_table;

// True when the path, links followed, lies in the game's folder.
bool InsideGameFolder(const char* path) {
    const char* root = LoadSave_GetBundleDirectory();
    if (!root || !*root) return false;
    const std::string folder = Host_CanonicalPath(root);
    const std::string file = Host_CanonicalPath(path);
    // A bare prefix match is not enough: with the folder "/games/a", the file "/games/ab/x.so"
    // shares the prefix, but the next character is "b" and not "/", so it is refused. The folder
    // itself is refused too, as no longer than the prefix. The root folder already ends in its
    // slash and needs no such check.
    if (folder.empty() || file.size() <= folder.size() || file.compare(0, folder.size(), folder) != 0) return false;
    return folder == "/" || file[folder.size()] == '/';
}

// A game's libraries come from its own folder only: the name, its ".dll"
// ending read as ".so", passes the read rule, and a path the rule leaves
// outside the folder (a whitelisted file elsewhere) is refused, so the
// loader's own library search never applies.
bool ResolveLibraryPath(const char* dll, char (&buffer)[PATH_ROOM]) {
    std::string name = dll;
    // Start of the last four characters: 3 for "foo.dll". The min keeps a shorter name at 0
    // instead of wrapping below zero.
    const size_t stem = name.size() - std::min(name.size(), sizeof WINDOWS_LIBRARY_ENDING - 1);
    if (strcasecmp(name.c_str() + stem, WINDOWS_LIBRARY_ENDING) == 0)
        name.replace(stem, std::string::npos, LIBRARY_ENDING);
    return LoadSave_BundlePath(buffer, (int)PATH_ROOM, name.c_str()) && InsideGameFolder(buffer);
}

// The module of the last definition on the path; null when none is loaded.
HostLibrary* LoadedModule(const char* path) {
    // The loop must run to the end. After a library is freed and defined again, the older records
    // of the path hold null and the newest holds the live module; stopping at the first match
    // would return the null.
    HostLibrary* module = nullptr;
    for (int32_t i = 0; i < s_table.count; ++i)
        if (strcmp(s_table.functions[i]->path, path) == 0) module = s_table.functions[i]->module;
    return module;
}

// Hands out the slot at count without raising count; DLL_Define does that once the procedure is
// found. A failed definition's record therefore comes back here, and its two texts are freed
// before the record is reset.
DLLFunctionRecord* NextRecord() {
    if (s_table.count == s_table.capacity) {
        s_table.capacity = s_table.count + TABLE_GROWTH;
        s_table.functions = static_cast<DLLFunctionRecord**>(
            MemRealloc(s_table.functions, sizeof(DLLFunctionRecord*) * (size_t)s_table.capacity, __FILE__, __LINE__));
        // The grown part of the array has no defined content, and both the test below and
        // DLL_FreeTable rely on null meaning no record.
        for (int32_t i = s_table.count; i < s_table.capacity; ++i) s_table.functions[i] = nullptr;
    }
    DLLFunctionRecord*& slot = s_table.functions[s_table.count];
    if (!slot) slot = new DLLFunctionRecord{};
    FreeText(slot->path);
    FreeText(slot->name);
    *slot = DLLFunctionRecord{};
    return slot;
}

// The plain name wins; only then is the decorated one tried. For "Add" taking a real and a string
// the sum is 8 + 4, giving "_Add@12".
void* FindProcedure(DLLFunctionRecord* record, int32_t argumentCount, const int32_t* types) {
    if (void* plain = Host_FindSymbol(record->module, record->name)) return plain;
    int32_t bytes = 0;
    for (int32_t i = 0; i < argumentCount; ++i)
        bytes += types[i] == DLL_TYPE_REAL ? REAL_ARGUMENT_BYTES : STRING_ARGUMENT_BYTES;
    char decorated[PATH_ROOM];
    snprintf(decorated, sizeof decorated, "_%s@%d", record->name, bytes);
    void* found = Host_FindSymbol(record->module, decorated);
    if (found) record->decorated = 1;
    return found;
}

// The four routines a library that registers callbacks receives.
using RegisterCallbacksProc = void (*)(void*, void*, void*, void*);
void RegisterCallbacks(void* procedure) {
    reinterpret_cast<RegisterCallbacksProc>(procedure)(
        reinterpret_cast<void*>(&Async_PostDsMapEvent), reinterpret_cast<void*>(&DsMap_CreateWith),
        reinterpret_cast<void*>(&DsMap_AddRealLocked), reinterpret_cast<void*>(&DsMap_AddStringLocked));
}

// ---- Calls ----
// This platform has one calling convention, so the callee-removes and the
// caller-removes forms build the same native calls.

const DLLFunctionRecord* CallableRecord(int32_t index) {
    if (g_SkipExtensionCalls || index < 0 || index >= s_table.count) return nullptr;
    const DLLFunctionRecord* record = s_table.functions[index];
    return record->module ? record : nullptr;
}

// The types of the arguments passed become the native signature. They must be exactly double or
// const char*, since an int slipped in would travel as an integer argument.
template <typename R, typename... A>
R Invoke(void* procedure, A... arguments) {
    return reinterpret_cast<R (*)(A...)>(procedure)(arguments...);
}

// Every real/string mix of up to four arguments: the argument types pick the
// native parameter of each position in turn.
template <typename R, typename... A>
R InvokeMixed(const DLLFunctionRecord& r, const double* reals, const char* const* strings, A... sofar) {
    // Counts the arguments already fixed; each level appends one. For a real and a string the
    // calls carry (), then (double), then (double, const char*), where i reaches 2 and the
    // function is invoked.
    constexpr int32_t i = (int32_t)sizeof...(A);
    // Decided at compile time: a plain if would let the template instantiate itself with ever
    // longer lists.
    if constexpr (i == DLL_MAX_MIXED_ARGUMENTS) {
        return Invoke<R>(r.procedure, sofar...);
    } else {
        if (i == r.argumentCount) return Invoke<R>(r.procedure, sofar...);
        if (r.argumentTypes[i] == DLL_TYPE_REAL) return InvokeMixed<R>(r, reals, strings, sofar..., reals[i]);
        return InvokeMixed<R>(r, reals, strings, sofar..., strings[i]);
    }
}

template <typename R, size_t... I>
R InvokeReals(void* procedure, const double* reals, std::index_sequence<I...>) {
    return Invoke<R>(procedure, reals[I]...);
}

// Turns the run-time count into a compile-time one by trying N = 5, 6 and so on up to 16. Seven
// reals miss at 5 and 6 and are called at 7. Counts up to four go through InvokeMixed, and a count
// that matches nothing yields zero or null without a call.
template <typename R, size_t N = DLL_MAX_MIXED_ARGUMENTS + 1>
R InvokeRealsOfCount(const DLLFunctionRecord& r, const double* reals) {
    if constexpr (N > DLL_MAX_ARGUMENTS) {
        return R{};
    } else {
        if ((size_t)r.argumentCount == N) return InvokeReals<R>(r.procedure, reals, std::make_index_sequence<N>{});
        return InvokeRealsOfCount<R, N + 1>(r, reals);
    }
}

// A null from the library becomes a string value without text, which StringArgument turns back
// into null if it is passed on.
void StoreTextResult(RValue& result, const char* text) {
    FreeRValue(result);
    result.flags = 0;
    if (text) {
        ZZCreateString(result, text);
    } else {
        result.kind = VALUE_STRING;
        result.str = nullptr;
    }
}

// The return type has to be known before the call, because a double and a pointer come back in
// different ways. When there is no callable record, result keeps what the caller put there.
template <typename RealCall, typename TextCall>
void CallForm(int32_t index, RValue& result, RealCall realCall, TextCall textCall) {
    const DLLFunctionRecord* record = CallableRecord(index);
    if (!record) return;
    if (record->resultType == DLL_TYPE_STRING) {
        StoreTextResult(result, textCall(*record));
    } else {
        SetReal(result, realCall(*record));
    }
}

void CallMixed(int32_t index, const double* reals, const char* const* strings, RValue& result) {
    CallForm(
        index, result, [&](const DLLFunctionRecord& r) { return InvokeMixed<double>(r, reals, strings); },
        [&](const DLLFunctionRecord& r) { return InvokeMixed<const char*>(r, reals, strings); });
}

void CallReals(int32_t index, const double* reals, RValue& result) {
    CallForm(
        index, result, [&](const DLLFunctionRecord& r) { return InvokeRealsOfCount<double>(r, reals); },
        [&](const DLLFunctionRecord& r) { return InvokeRealsOfCount<const char*>(r, reals); });
}

// Infinite and NaN reals reach the library as 0, as do kinds that have no number.
double RealArgument(const RValue& v) {
    switch (v.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return std::isfinite(v.val) ? v.val : 0.0;
    case VALUE_STRING:
    case VALUE_OBJECT:
    case VALUE_INT32:
    case VALUE_INT64: return ZZGetReal(const_cast<RValue*>(&v), 0);
    default: return 0.0;
    }
}

// The pointer is borrowed from the argument, so it is good only while that value lives unchanged.
// A number gives null, not its text.
const char* StringArgument(const RValue& v) {
    if (v.kind == VALUE_PTR) return static_cast<const char*>(v.ptr);
    if (v.Kind() == VALUE_STRING) return v.str ? v.str->text : nullptr;
    return nullptr;
}

}  // namespace

int32_t DLL_Define(const char* dll, const char* name, int32_t, int32_t argumentCount, const int32_t* argumentTypes,
                   int32_t resultType) {
    // With external calls off nothing is loaded either: loading a library
    // runs its own start-up code.
    if (!dll || !name || argumentCount < 0 || g_SkipExtensionCalls) return -1;
    // Must come before any read of argumentTypes: the record holds sixteen types, and so does the
    // array the extension loader passes.
    if (argumentCount > DLL_MAX_ARGUMENTS) {
        g_ReleaseConsole->Output("ERROR :: DLL_Define :: function %s has too many parameters (limit 16) - has %d\n",
                                 name, argumentCount);
        return -1;
    }
    // Above four arguments only the all-real call form exists, so one string among them rules the
    // function out.
    if (argumentCount > DLL_MAX_MIXED_ARGUMENTS) {
        for (int32_t i = 0; i < argumentCount; ++i) {
            if (argumentTypes[i] != DLL_TYPE_REAL) {
                g_ReleaseConsole->Output(
                    "ERROR :: DLL_Define :: function %s has more than 4 parameters and they are not all numbers\n",
                    name);
                return -1;
            }
        }
    }
    char path[PATH_ROOM] = {};
    const bool allowed = ResolveLibraryPath(dll, path);
    HostLibrary* module = allowed ? LoadedModule(path) : nullptr;
    if (!module) {
        int errorCode = REFUSED_PATH_ERROR;
        if (allowed) module = Host_LoadLibrary(path, &errorCode);
        if (!module) {
            g_ThirdConsole->Output("LoadLibraryA failed with error code %d\n", errorCode);
            return -1;
        }
    }
    DLLFunctionRecord* record = NextRecord();
    record->module = module;
    // The record owns copies of both texts; NextRecord or DLL_FreeTable releases them.
    record->path = DuplicateString(path);
    record->name = DuplicateString(name);
    record->procedure = FindProcedure(record, argumentCount, argumentTypes);
    // Not found: the slot is reused by the next definition; the library stays.
    if (!record->procedure) return -1;
    // From here on the definition counts and its index stays taken.
    const int32_t index = s_table.count++;
    record->argumentCount = argumentCount;
    for (int32_t i = 0; i < argumentCount; ++i) record->argumentTypes[i] = argumentTypes[i];
    record->resultType = resultType == DLL_TYPE_STRING ? DLL_TYPE_STRING : DLL_TYPE_REAL;
    // Runs library code at once, so the record is completed first.
    if (strstr(name, REGISTER_CALLBACKS)) RegisterCallbacks(record->procedure);
    return index;
}

void DLL_Call(int32_t index, int32_t argumentCount, const RValue* arguments, RValue& result) {
    SetReal(result, 0);
    if (index < 0 || index >= s_table.count) return;
    const DLLFunctionRecord* record = s_table.functions[index];
    if (argumentCount != record->argumentCount || !record->module) return;
    double reals[DLL_ARGUMENT_SLOTS] = {};
    const char* strings[DLL_ARGUMENT_SLOTS] = {};
    // Every argument is converted both ways, and the declared type later picks one. A number given
    // for a string parameter thus arrives as null.
    for (int32_t i = 0; i < argumentCount; ++i) {
        reals[i] = RealArgument(arguments[i]);
        strings[i] = StringArgument(arguments[i]);
    }
    const bool reals_only = argumentCount > DLL_MAX_MIXED_ARGUMENTS;
    if (record->decorated) {
        reals_only ? DLL_CallStdcallReals(index, reals, result) : DLL_CallStdcallMixed(index, reals, strings, result);
    } else {
        reals_only ? DLL_CallCdeclReals(index, reals, result) : DLL_CallCdeclMixed(index, reals, strings, result);
    }
}

void DLL_CallStdcallMixed(int32_t index, const double* reals, const char* const* strings, RValue& result) {
    CallMixed(index, reals, strings, result);
}
void DLL_CallCdeclMixed(int32_t index, const double* reals, const char* const* strings, RValue& result) {
    CallMixed(index, reals, strings, result);
}
void DLL_CallStdcallReals(int32_t index, const double* reals, RValue& result) { CallReals(index, reals, result); }
void DLL_CallCdeclReals(int32_t index, const double* reals, RValue& result) { CallReals(index, reals, result); }

void DLL_Free(const char* dll) {
    if (!dll) return;
    // The name given to the definition finds the library it resolved to.
    char resolved[PATH_ROOM] = {};
    const char* path = ResolveLibraryPath(dll, resolved) ? resolved : dll;
    bool released = false;
    for (int32_t i = 0; i < s_table.count; ++i) {
        DLLFunctionRecord* record = s_table.functions[i];
        if (!record->module || strcmp(record->path, path) != 0) continue;
        // Records of one path share one module, loaded once, so it is released once while each of
        // them is cleared.
        if (!released) Host_FreeLibrary(record->module);
        released = true;
        record->module = nullptr;
    }
}

int32_t DLL_FunctionCount() { return s_table.count; }

void DLL_FreeTable() {
    // Runs to capacity, not count, to reach a record left by a failed definition.
    for (int32_t i = 0; i < s_table.capacity; ++i) {
        if (DLLFunctionRecord* record = s_table.functions[i]) {
            FreeText(record->path);
            FreeText(record->name);
            delete record;
        }
    }
    MemFree(s_table.functions);
    s_table = DllFunctionTable{};
}
