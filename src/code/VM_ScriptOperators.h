// The script-object forms of the operator instructions: both operands become
// script values and follow the script language's conversions; failures throw
// catchable ReferenceErrors and TypeErrors instead of ending the game.
#pragma once
#include <cstdint>

#include "code/VM_Exec.h"

enum class ScriptBinary { ADD, ADD_NUMERIC, SUB, MUL, DIV, MOD, AND, OR, XOR, SHL, SHR };
enum class ScriptUnary { NEGATE, TO_NUMBER, LOGICAL_NOT, BITWISE_NOT, TRUTH, CONV_NUMBER };

// Each pops its operands (right on top) and, unless it throws, leaves one
// result entry; answers the new stack pointer.
RValue* VM_ScriptBinary(RValue* sp, uint32_t word, ScriptBinary op);
RValue* VM_ScriptUnary(RValue* sp, uint32_t word, ScriptUnary op);
// set variants 7 to 15.
RValue* VM_ScriptCompare(RValue* sp, uint32_t word);
