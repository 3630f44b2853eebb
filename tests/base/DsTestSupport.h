// Calling container built-ins by name, and small value makers, for the
// container tests.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/BuiltinTables.h"
#include "base/DS_List.h"
#include "base/DS_Map.h"
#include "base/MemoryManager.h"
#include "base/Support_Data_Structures.h"
#include "base/Support_Stream.h"
#include "code/Base_Builtins.h"
#include "code/Code_Function.h"
#include "support/BuiltinCall.h"
#include "support/ErrorTrap.h"

namespace {

constexpr const char* kNoSuchContainer = "Data structure with index does not exist.";

// Calls a container built-in by name through the registry.
inline RValue Call(const char* name, std::initializer_list<RValue> args) {
    int id = -1;
    if (!Function_Find("ds_exists", &id)) RegisterTables({DataStructuresBuiltinRows, DSListBuiltinRows, DSMapBuiltinRows, DSSecureMapBuiltinRows, DSPriorityBuiltinRows, DSGridBuiltinRows});
    return CallBuiltin(name, args);
}

inline void SetCell(RValue& array, const RValue& v, int32_t index) { *ArrayElementForWrite(array, index) = v; }

inline RValue Num(double d) { return RValue::Real(d); }
inline RValue Str(const char* s) { return RValue::String(s); }
inline int Handle(const RValue& v) { return (int)v.val; }

inline std::string Text(const RValue& v) {
    const char* t = ValueStringText(v);
    return t ? t : "<not a string>";
}

template <typename T>
void DestroyAll(DsTable<T>& table) {
    for (int32_t i = 0; i < table.count; ++i) {
        T* container = table.items[i];
        if (!container) continue;
        table.Release(i);
        delete container;
    }
}

// Starts and ends every test with no live lists or maps, the default
// precision, and script errors trapped.
class ListMapTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        DestroyAll(g_Ds.maps);
        DestroyAll(g_Ds.lists);
        g_Ds.precision = DS_DEFAULT_PRECISION;
    }
    ErrorTrap trap;
};

// A container text whose bytes a test writes by hand into a stream.
template <typename Fill>
RValue HandWrittenText(Fill fill) {
    CStream s(0);
    fill(s);
    char* text = nullptr;
    s.ToHexString(text);
    RValue v = Str(text ? text : "");
    MemFree(text);
    return v;
}

}  // namespace
