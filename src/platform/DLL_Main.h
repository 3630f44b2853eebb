// Functions of native libraries that a game defines and calls: the table of
// defined functions, the marshalling of script values into native arguments,
// and the callback routines handed to a library that asks for them.
#pragma once
#include <cstdint>

#include "base/RValue.h"

struct HostLibrary;

constexpr int32_t DLL_MAX_ARGUMENTS = 16;
// The most arguments a function with a string argument can have.
constexpr int32_t DLL_MAX_MIXED_ARGUMENTS = 4;
// The argument blocks hold one slot more than the most arguments.
constexpr int32_t DLL_ARGUMENT_SLOTS = 17;
constexpr int32_t DLL_TYPE_REAL = 0;
constexpr int32_t DLL_TYPE_STRING = 1;

struct DLLFunctionRecord {
    char* path;            // the library path as resolved at definition
    HostLibrary* module;   // null once the library was freed
    char* name;            // the exported name given
    void* procedure;
    int32_t decorated;     // 1: found only under "_name@bytes"
    int32_t argumentCount;
    int32_t argumentTypes[DLL_MAX_ARGUMENTS];
    int32_t resultType;    // DLL_TYPE_REAL or DLL_TYPE_STRING
};

// The new function's index, or -1 when the library, the procedure or the
// argument list does not allow it. The library is a file of the game's
// folder (a ".dll" name stands for the ".so" of the same stem); any other
// path is refused. The convention is accepted and has no
// effect: the exported name that is found decides it.
int32_t DLL_Define(const char* dll, const char* name, int32_t convention, int32_t argumentCount,
                   const int32_t* argumentTypes, int32_t resultType);
// Calls a defined function with argumentCount values; the result is the real
// 0 for an unknown index, a count other than the defined one, a freed library
// or while "-ext" is given.
void DLL_Call(int32_t index, int32_t argumentCount, const RValue* arguments, RValue& result);
// Releases the library the name resolves to (as a definition resolves it)
// and disables its functions.
void DLL_Free(const char* dll);

// The call forms (reals and strings are blocks of DLL_ARGUMENT_SLOTS).
void DLL_CallStdcallMixed(int32_t index, const double* reals, const char* const* strings, RValue& result);
void DLL_CallCdeclMixed(int32_t index, const double* reals, const char* const* strings, RValue& result);
void DLL_CallStdcallReals(int32_t index, const double* reals, RValue& result);
void DLL_CallCdeclReals(int32_t index, const double* reals, RValue& result);

// The count of defined functions.
int32_t DLL_FunctionCount();
// Empties the table at exit; the libraries stay loaded.
void DLL_FreeTable();
