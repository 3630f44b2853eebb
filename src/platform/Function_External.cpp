// external_define*, external_call* and external_free: scripts define and
// call procedures of native libraries.

#include "base/Error.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "platform/BuiltinTables.h"
#include "platform/DLL_Main.h"

namespace {

// The argument types start at this index in external_define's list, after the fixed ones.
constexpr int32_t DEFINE_FIXED_ARGUMENTS = 5;  // dll, name, calltype, restype, argnumb
constexpr int32_t CALLTYPE_CDECL = 0;

// Reads the type code as an integer. The callers treat each code other than DLL_TYPE_STRING as a
// real.
bool IsStringType(RValue* args, int index) { return ZZGetInt32(args, index) == DLL_TYPE_STRING; }

// The id of a definition, reporting a failed one.
void DefineResult(RValue& result, int32_t id) {
    // A failed definition is reported, but -1 is still returned, and F_ExternalCall answers -1 to
    // such an id without calling anything.
    if (id == -1) ShowRuntimeError("Error defining an external function.", false);
    SetReal(result, id);
}

void F_ExternalDefine(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    // argnumb is read only when argument 4 exists; otherwise -1 makes the next test fail.
    const int32_t count = argc >= DEFINE_FIXED_ARGUMENTS ? ZZGetInt32(args, 4) : -1;
    // The declared count must match the types given: with 7 arguments and argnumb 2, 7 - 5 = 2
    // passes, while argnumb 3 is refused.
    if (argc < DEFINE_FIXED_ARGUMENTS || count < 0 || argc - DEFINE_FIXED_ARGUMENTS != count) {
        ShowRuntimeError("Wrong number of arguments to external_define()", false);
        return;
    }
    // Must come before the loop, which writes count entries into an array of DLL_MAX_ARGUMENTS.
    if (count > DLL_MAX_ARGUMENTS) {
        ShowRuntimeError("DLL functions can have at most 16 arguments", false);
        return;
    }
    int32_t types[DLL_MAX_ARGUMENTS] = {};
    bool anyString = false;
    for (int32_t i = 0; i < count; ++i) {
        types[i] = IsStringType(args, DEFINE_FIXED_ARGUMENTS + i) ? DLL_TYPE_STRING : DLL_TYPE_REAL;
        // Wider than the test above: a nonzero code counts here even when the entry was stored as
        // a real.
        anyString |= ZZGetInt32(args, DEFINE_FIXED_ARGUMENTS + i) != 0;
    }
    // Up to the mixed limit, strings and numbers may be combined; above it, one nonzero type code
    // refuses the whole definition.
    if (count > DLL_MAX_MIXED_ARGUMENTS && anyString) {
        ShowRuntimeError("DLL functions with more than 4 arguments cannot have string arguments", false);
        return;
    }
    // The result type plays no part in the limit above, so a function of five numbers may still
    // return a string.
    const int32_t resultType = IsStringType(args, 3) ? DLL_TYPE_STRING : DLL_TYPE_REAL;
    DefineResult(result, DLL_Define(ZZGetString(args, 0), ZZGetString(args, 1), ZZGetInt32(args, 2), count, types,
                                    resultType));
}

// external_define0 .. external_define4: (dll, name, one type per argument,
// restype); external_define5 .. external_define8: (dll, name, restype) with
// number arguments only.
template <int32_t N>
void ExternalDefineN(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    constexpr bool typed = N <= DLL_MAX_MIXED_ARGUMENTS;
    // Library and name, then the types if there are any, then the result type: N = 2 gives 2 + 2 +
    // 1 = 5, and N = 5 gives 2 + 0 + 1 = 3, the counts in the rows below.
    constexpr int32_t expected = 2 + (typed ? N : 0) + 1;
    SetReal(result, -1);
    // Too few arguments give -1 without an error report, unlike external_define.
    if (argc < expected) return;
    // For N from 5 to 8 nothing fills this array, and it is passed on as zeros.
    int32_t types[DLL_MAX_ARGUMENTS] = {};
    if constexpr (typed) {
        for (int32_t i = 0; i < N; ++i) types[i] = IsStringType(args, 2 + i) ? DLL_TYPE_STRING : DLL_TYPE_REAL;
    }
    // The result type is the last expected argument: index 4 for N = 2, index 2 for N = 5.
    const int32_t resultType = IsStringType(args, expected - 1) ? DLL_TYPE_STRING : DLL_TYPE_REAL;
    DefineResult(result, DLL_Define(ZZGetString(args, 0), ZZGetString(args, 1), CALLTYPE_CDECL, N, types, resultType));
}

void F_ExternalCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int32_t id = argc > 0 ? ZZGetInt32(args, 0) : -1;
    if (id < 0) {
        SetReal(result, -1);
        return;
    }
    // Cannot be negative: an id of 0 or more was only read because argc is at least 1.
    const int32_t count = argc - 1;
    // More values than the block holds would run past it: refused, as a
    // count no definition has.
    if (count > DLL_ARGUMENT_SLOTS) {
        SetReal(result, 0);
        return;
    }
    RValue block[DLL_ARGUMENT_SLOTS];
    // The id in args[0] is left out, so block[0] is the procedure's first argument.
    for (int32_t i = 0; i < count; ++i) block[i] = args[1 + i];
    DLL_Call(id, count, block, result);
}

// external_call0 .. external_call8: the id and N arguments; fewer given
// arguments are passed as fewer, which no N-argument definition accepts.
template <int32_t N>
void ExternalCallN(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Surplus arguments are cut and missing ones are not filled in: external_call3 with an id and
    // one value passes 1, with an id and five values it passes 3.
    const int32_t given = argc > 0 ? argc - 1 : 0;
    // Without arguments the call still goes through, with id -1, count 0 and no argument pointer.
    DLL_Call(argc > 0 ? ZZGetInt32(args, 0) : -1, given < N ? given : N, argc > 0 ? args + 1 : nullptr, result);
}

void F_ExternalFree(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (const char* dll = ArgString(argc, args, 0)) DLL_Free(dll);
}

}  // namespace

// The two rows with -1 take a varying number of arguments, and their handlers work it out from
// argc. Each row carries BuiltinWhen::ExternalCalls.
std::span<const BuiltinRow> ExternalBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"external_define", F_ExternalDefine, -1, 1, BuiltinWhen::ExternalCalls},
        {"external_call", F_ExternalCall, -1, 1, BuiltinWhen::ExternalCalls},
        {"external_free", F_ExternalFree, 1, 1, BuiltinWhen::ExternalCalls},
        {"external_define0", ExternalDefineN<0>, 3, 1, BuiltinWhen::ExternalCalls},
        {"external_call0", ExternalCallN<0>, 1, 1, BuiltinWhen::ExternalCalls},
        {"external_define1", ExternalDefineN<1>, 4, 1, BuiltinWhen::ExternalCalls},
        {"external_call1", ExternalCallN<1>, 2, 1, BuiltinWhen::ExternalCalls},
        {"external_define2", ExternalDefineN<2>, 5, 1, BuiltinWhen::ExternalCalls},
        {"external_call2", ExternalCallN<2>, 3, 1, BuiltinWhen::ExternalCalls},
        {"external_define3", ExternalDefineN<3>, 6, 1, BuiltinWhen::ExternalCalls},
        {"external_call3", ExternalCallN<3>, 4, 1, BuiltinWhen::ExternalCalls},
        {"external_define4", ExternalDefineN<4>, 7, 1, BuiltinWhen::ExternalCalls},
        {"external_call4", ExternalCallN<4>, 5, 1, BuiltinWhen::ExternalCalls},
        {"external_define5", ExternalDefineN<5>, 3, 1, BuiltinWhen::ExternalCalls},
        {"external_call5", ExternalCallN<5>, 6, 1, BuiltinWhen::ExternalCalls},
        {"external_define6", ExternalDefineN<6>, 3, 1, BuiltinWhen::ExternalCalls},
        {"external_call6", ExternalCallN<6>, 7, 1, BuiltinWhen::ExternalCalls},
        {"external_define7", ExternalDefineN<7>, 3, 1, BuiltinWhen::ExternalCalls},
        {"external_call7", ExternalCallN<7>, 8, 1, BuiltinWhen::ExternalCalls},
        {"external_define8", ExternalDefineN<8>, 3, 1, BuiltinWhen::ExternalCalls},
        {"external_call8", ExternalCallN<8>, 9, 1, BuiltinWhen::ExternalCalls},
    };
    return rows;
}
