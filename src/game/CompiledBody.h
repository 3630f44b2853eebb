// What a compiled routine of the game uses: its trace record, its locals,
// variable slots, built-ins through the link tables, scripts, with-statements
// and the script's value rules. Every routine follows the same shape:
//
//   void kvl_Object_oThing_Step_0(CInstance* self, CInstance* other) {
//       StackTraceRecord trace("kvl_Object_oThing_Step_0", 0);
//       kvl::Local counter;                    // undefined; released on exit
//       trace.line = 3;                        // before each statement group
//       kvl::Slot(self, 7) += kvl::Real(1);    // instance variable slot 7
//       for (kvl::WithStatement with(self, other, 2); with.Step();) { ... }
//   }
//
// The trace record and locals are released by scope, so early returns need
// no extra code.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/Support_Data_Structures.h"
#include "code/CodeHooks.h"
#include "code/Code_Function.h"
#include "code/Function_Math.h"
#include "code/Script_Main.h"
#include "code/VM_With.h"
#include "code/LinkRecord.h"
#include "code/StackTrace.h"
#include "world/object/Instance.h"
#include "window/Function_Interaction.h"
#include "code/GlobalInit.h"
#include "code/Variable_Access.h"

namespace kvl {

// A local or a temporary: undefined at entry, released on every exit.
using Local = RValue;

inline RValue Real(double value) { return RValue::Real(value); }

// Slot k of an object: the slot array when it has one, else its slot lookup,
// which makes the slot.
inline RValue& Slot(ZZObjectBase* object, int32_t k) {
    if (object->slots && k < object->slot_count) return object->slots[k];
    return *object->GetVarSlot(k);
}
inline RValue& GlobalSlot(int32_t k) { return Slot(g_pGlobalObject, k); }

// Stores a string literal as a new counted copy, releasing the old content.
inline void SetString(RValue& target, const char* literal) { ZZCreateString(target, literal); }
inline void SetReal(RValue& target, double value) {
    FreeRValue(target);
    target = RValue::Real(value);
}

// A value's number: reals directly, other kinds converted.
inline double Number(RValue& value) { return value.kind == VALUE_REAL ? value.val : RValueToReal(value); }
inline int32_t Integer(RValue& value) { return value.kind == VALUE_REAL ? (int32_t)value.val : RValueToInt32(value); }
// A condition holds when its number is above 0.5.
inline bool Truth(RValue& value) { return Number(value) > 0.5; }

// Number comparisons within the math epsilon, read at each comparison.
inline bool Less(double a, double b) { return a - b < -g_MathEpsilon; }
inline bool Greater(double a, double b) { return a - b > g_MathEpsilon; }
inline bool Equal(double a, double b) { return std::fabs(a - b) <= g_MathEpsilon; }
// Three-way comparison of two values by kind: below 0, 0 or above 0.
inline int Compare(const RValue& a, const RValue& b) { return CompareRValues(&a, &b, g_MathEpsilon); }

// Equality with a string literal; a value of another kind reads as "".
inline bool EqualsText(const RValue& value, const char* literal) {
    const char* text = "";
    if ((value.kind & KIND_MASK) == VALUE_STRING) {
        text = ValueStringText(value);
        if (text == literal) return true;
        if (!text) text = "";
    }
    return strcmp(text, literal) == 0;
}

// The tolerant number tests of the game's conditions: equality holds only
// for numbers (real, integers, bool); the bounds read any value as a number
// (undefined as 0).
inline bool IsNumber(const RValue& value) {
    const uint32_t kind = value.kind & KIND_MASK;
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}
inline bool EqualsNumber(RValue& value, double k) { return IsNumber(value) && Equal(Number(value), k); }
inline bool AtMost(double value, double k) { return value - k <= g_MathEpsilon; }
inline bool AtLeast(double value, double k) { return value - k >= -g_MathEpsilon; }
inline bool AtMost(RValue& value, double k) { return AtMost(Number(value), k); }
inline bool AtLeast(RValue& value, double k) { return AtLeast(Number(value), k); }

// Built-in variables of self through their links; the id is read at the
// time of the call. Arrays (alarm) take an element index.
inline RValue& GetBuiltin(CInstance* self, const VariableLink& link, RValue& out,
                          int32_t index = ARRAY_INDEX_WHOLE) {
    Variable_GetValue(self, link.id, index, out);
    return out;
}
inline double BuiltinNumber(CInstance* self, const VariableLink& link, int32_t index = ARRAY_INDEX_WHOLE) {
    RValue value;
    return Number(GetBuiltin(self, link, value, index));
}
inline void SetBuiltin(CInstance* self, const VariableLink& link, RValue value, int32_t index = ARRAY_INDEX_WHOLE) {
    Variable_SetValue(self, link.id, index, value);
}
// Variables of another object: a read takes its first live instance (out is
// left as it was when there is none), a write goes to every live instance.
inline RValue& GetSlotOnTarget(int32_t target, int32_t slot, RValue& out) {
    Variable_GetSlotOnTarget(target, slot, ARRAY_INDEX_WHOLE, out);
    return out;
}
inline RValue& GetBuiltinOnTarget(int32_t target, const VariableLink& link, RValue& out) {
    Variable_GetValueOnTarget(target, link.id, ARRAY_INDEX_WHOLE, out);
    return out;
}
inline void SetBuiltinOnTarget(int32_t target, const VariableLink& link, RValue value) {
    Variable_SetValueOnTarget(target, link.id, ARRAY_INDEX_WHOLE, value);
}
// A user variable on every live instance of a target (an object or an id).
inline void SetSlotOnTarget(int32_t target, int32_t slot, const RValue& value) {
    Variable_SetSlotOnTarget(target, slot, ARRAY_INDEX_WHOLE, value);
}

// keyboard_check's direct entry: whether the key is held this step.
inline bool KeyHeld(int32_t key) { return KeyboardCheck(key); }

// A built-in through the registry, by the id the loader put in its link.
// The arguments are borrowed; result receives the answer.
inline RValue& Call(CInstance* self, CInstance* other, RValue& result, const FunctionLink& function,
                    std::initializer_list<RValue*> args) {
    Function_CallByIndex(self, other, result, (int)args.size(), function.id, const_cast<RValue**>(args.begin()));
    return result;
}

// A built-in whose answer is not used: the call-result value is released
// and made undefined again after the call.
inline void CallIgnoringResult(CInstance* self, CInstance* other, RValue& callResult, const FunctionLink& function,
                               std::initializer_list<RValue*> args) {
    Call(self, other, callResult, function, args);
    FreeAndClearRValue(callResult);
}

// A script by index; the arguments are handed to its routine unchanged.
inline RValue& CallScript(CInstance* self, CInstance* other, RValue& result, int32_t scriptIndex,
                          std::initializer_list<RValue*> args) {
    return *Script_CallByIndex(self, other, &result, (int)args.size(), scriptIndex,
                               const_cast<RValue**>(args.begin()));
}

// A with-statement as a loop: the body runs once per instance, with self the
// instance and other the outer self; leaving the loop in any way restores
// both and frees the list.
//   for (kvl::WithStatement with(self, other, target); with.Step();) { ... }
class WithStatement {
public:
    WithStatement(CInstance*& self, CInstance*& other, int32_t target) : m_self(self), m_other(other) {
        m_passes = WithIterator_Begin(&m_state, &self, &other, target);
    }
    ~WithStatement() {
        WithIterator_End(&m_state, &m_self, &m_other);
        ZZFree(m_state.list);
    }
    WithStatement(const WithStatement&) = delete;
    WithStatement& operator=(const WithStatement&) = delete;

    // True before each pass: the first when there is one, then while
    // instances are left.
    bool Step() {
        if (!m_started) {
            m_started = true;
            return m_passes > 0;
        }
        return WithIterator_Next(&m_state, &m_self);
    }
    int Passes() const { return m_passes; }

private:
    CInstance*& m_self;
    CInstance*& m_other;
    WithIterator m_state;
    int m_passes = 0;
    bool m_started = false;
};

}  // namespace kvl
