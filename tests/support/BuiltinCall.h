// Calls registered built-ins by name, as compiled code does.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "base/RValue.h"
#include "code/Code_Function.h"

// Enters the rows of each table the loaded game registers, table after table.
inline void RegisterTables(std::initializer_list<std::span<const BuiltinRow> (*)()> tables) {
    for (auto table : tables) RegisterBuiltins(table());
}

// The routine the first built-in of that name has now (null when none).
inline TRoutine RoutineNamed(const char* name) {
    int id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    const char* found = nullptr;
    TRoutine routine = nullptr;
    int argc = 0;
    uint8_t flag = 0;
    Function_GetByIndex(id, &found, &routine, &argc, &flag);
    return routine;
}

// Entry i of the registry as it stands.
struct RegisteredRow {
    const char* name = nullptr;
    TRoutine routine = nullptr;
    int argc = -2;
    uint8_t flag = 0;
};
inline RegisteredRow RegisteredRowAt(int index) {
    RegisteredRow row;
    Function_GetByIndex(index, &row.name, &row.routine, &row.argc, &row.flag);
    return row;
}

// Calls the first built-in of that name with the given arguments, with self
// as both self and other.
inline RValue CallBuiltin(const char* name, std::vector<RValue> values, CInstance* self = nullptr) {
    int id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result;
    Function_CallByIndex(self, self, result, (int)pointers.size(), id, pointers.data());
    return result;
}

// Each test starts with a table holding only what register() enters.
class BuiltinTable : public ::testing::Test {
protected:
    explicit BuiltinTable(void (*register_)()) : m_register(register_) {}
    void SetUp() override {
        Function_Free();
        m_register();
    }
    void TearDown() override { Function_Free(); }

    static RValue Call(const char* name, std::initializer_list<RValue> args = {}) { return CallBuiltin(name, args); }
    // Calls a built-in with number arguments.
    static RValue CallReals(const char* name, const std::vector<double>& numbers) {
        std::vector<RValue> values;
        for (double d : numbers) values.push_back(RValue::Real(d));
        return CallBuiltin(name, values);
    }
    static double Number(const char* name, std::initializer_list<RValue> args = {}) {
        RValue r = Call(name, args);
        EXPECT_EQ(r.Kind(), (uint32_t)VALUE_REAL) << name;
        return r.val;
    }
    static std::string Text(const char* name, std::initializer_list<RValue> args = {}) {
        RValue r = Call(name, args);
        EXPECT_EQ(r.Kind(), (uint32_t)VALUE_STRING) << name;
        return r.Kind() == VALUE_STRING && r.str && r.str->text ? r.str->text : "";
    }

private:
    void (*m_register)();
};

inline RValue R(double d) { return RValue::Real(d); }
inline RValue S(const char* text) { return RValue::String(text); }
