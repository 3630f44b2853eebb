// Instruction bodies that move values between the stack and variables:
// pushes, pops, dup, the discarding pop and the break instruction, and the
// with-statement's pushenv and popenv.
#include <cmath>
#include <cstring>
#include <string>
#include <new>

#include "base/Hashes.h"
#include "base/MemoryManager.h"
#include "code/VM_Debug.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/Code_Variable.h"
#include "code/VM_Internal.h"
#include "code/VM_With.h"
#include "code/Variable_Access.h"
#include "code/Variable_BuiltIn.h"
#include "code/Variable_List.h"
#include "code/ObjectBase.h"
#include "base/LayerHooks.h"
#include "code/CodeHooks.h"
#include "code/VM_Exception.h"
#include "code/GameHeader.h"
#include "code/GlobalInit.h"
#include "code/LoadedImage.h"
#include "code/scriptobject/JS_Accessor.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_Object.h"
#include "code/scriptobject/JS_ObjectObject.h"
#include "code/scriptobject/JS_Operators.h"
#include "code/scriptobject/JS_Text.h"

namespace {

// Scopes of a variable operand beyond the instance targets.
constexpr int32_t kScopeSelfOrGlobal = VARIABLE_SCOPE_BUILTIN;  // -6
constexpr int32_t kScopeLocalThenSelf = -8;
constexpr int32_t kScopeMember = VARIABLE_SCOPE_ARGUMENT;  // -9: a member of a popped object value
constexpr int32_t kScopeKeyed = -10;
constexpr int32_t kScopeChain = VARIABLE_SCOPE_CHAIN;  // -11
constexpr int32_t kScopeLocalChain = VARIABLE_SCOPE_LOCAL_OBJECT;  // -12
constexpr int32_t kScopeCaptured = -13;
constexpr int32_t kScopeNone = -14;

// Pushes the slot a read fills: zeroed and unset.
RValue* PushUnset(RValue* sp) {
    --sp;
    sp->v64 = 0;
    sp->flags = 0;
    sp->kind = VALUE_UNSET;
    return sp;
}

// A variable operand: where it lives and which element.
struct VariableOperand {
    int32_t scope;
    int32_t id;
    int32_t index;
    uint32_t reference;
};

// Decodes the reference word, popping the array index and the scope where
// the word says they are on the stack.
RValue* DecodeOperand(const VMInstruction* ins, RValue* sp, VariableOperand& op) {
    op.scope = VM_SignedImmediate(ins->word);
    op.id = -1;
    op.index = ARRAY_INDEX_WHOLE;
    op.reference = VM_HasOperand(ins->word) ? (uint32_t)ins->arg : VM_VARREF_NO_INDEX | VM_VARREF_SCOPE_IMMEDIATE;
    if (!VM_HasOperand(ins->word)) return sp;
    if (!(op.reference & VM_VARREF_NO_INDEX)) op.index = (sp++)->v32;
    if (!(op.reference & VM_VARREF_SCOPE_IMMEDIATE)) op.scope = (sp++)->v32;
    if (op.reference & VM_VARREF_INSTANCE_ID) op.scope += FIRST_INSTANCE_ID;
    op.id = (int32_t)(op.reference & VM_VARREF_ID_MASK);
    return sp;
}

const char* UnitName(const VMExec* vm) { return vm->code && vm->code->name ? vm->code->name : ""; }

// Globals and locals have their own name tables; every other scope names
// an instance variable.
const char* VariableName(const VMExec* vm, int32_t scope, int32_t id) {
    const bool own = scope == INSTANCE_TARGET_GLOBAL || scope == INSTANCE_TARGET_LOCAL;
    return Code_Variable_GetName(UnitName(vm), own ? scope : INSTANCE_TARGET_SELF, id);
}

// The object name of a scope as error reports give it.
const char* ScopeObjectName(const VMExec* vm, int32_t scope) {
    if (scope == INSTANCE_TARGET_SELF) return vm->self ? g_CodeHooks.instances.objectNameOf(vm->self) : "<unknown_object>";
    return Variable_TargetObjectName(scope);
}

// The locals object's cell of a local variable id; null when it has none.
RValue* LocalCell(ZZObjectBase* locals, int32_t id) {
    if (!locals) return nullptr;
    return locals->GetVarRef(id - VARIABLE_ID_BASE);
}

bool ReadLocal(ZZObjectBase* locals, int32_t id, int32_t index, RValue& out) {
    if (!locals) return false;
    if (locals->slot_count <= 0 && locals->variable_list) return locals->variable_list->GetById(id, index, out);
    RValue* cell = LocalCell(locals, id);
    return cell && GetArrayValue(out, *cell, index);
}

bool WriteLocal(ZZObjectBase* locals, int32_t id, int32_t index, const RValue& value) {
    if (!locals) return false;
    if (locals->slot_count <= 0 && locals->variable_list) {
        locals->variable_list->SetById(id, index, value);
        return true;
    }
    RValue* cell = LocalCell(locals, id);
    if (!cell) return false;
    AssignArrayValue(*cell, value, index);
    return true;
}

// The scope object of a captured variable: L outer-scope links up from the
// locals, then slot 0's object, then that object's slot 1 object.
ZZObjectBase* CapturedScope(ZZObjectBase* locals, int32_t levels) {
    ZZObjectBase* scope = locals;
    for (int32_t i = 0; scope && i < levels; ++i) scope = scope->next_scope;
    for (int32_t slot = 0; scope && slot < 2; ++slot) {
        RValue* cell = scope->GetVarRef(slot);
        scope = cell && cell->Kind() == VALUE_OBJECT ? cell->obj : nullptr;
    }
    return scope;
}

// The first scope of the locals chain that holds the variable.
ZZObjectBase* LocalChainHolder(ZZObjectBase* locals, int32_t id) {
    for (ZZObjectBase* scope = locals; scope; scope = scope->next_scope) {
        if (scope->slot_count <= 0 && scope->variable_list) {
            RValue probe = RValue::Unset();
            if (scope->variable_list->GetById(id, ARRAY_INDEX_WHOLE, probe)) return scope;
            continue;
        }
        const int32_t slot = id - VARIABLE_ID_BASE;
        if (slot >= 0 && slot < scope->slot_count && scope->slots && scope->slots[slot].kind != VALUE_UNSET)
            return scope;
    }
    return nullptr;
}

// ---- Members of object values (scopes -9 and -10) ----

// The object a member access names. A pointer value is none: a script can
// make a pointer of any number.
ZZObjectBase* MemberObject(const RValue& value) { return value.Kind() == VALUE_OBJECT ? value.obj : nullptr; }

// The text of a keyed access's key: strings as they are, whole numbers in
// decimal; false for any other key.
bool MemberKeyText(const RValue& key, std::string& text) {
    if (key.Kind() == VALUE_STRING) {
        text = key.str && key.str->text ? key.str->text : "";
        return true;
    }
    double number = 0;
    if (key.Kind() == VALUE_REAL) number = key.val;
    else if (key.Kind() == VALUE_INT32) number = key.v32;
    else if (key.Kind() == VALUE_INT64) number = (double)key.v64;
    else return false;
    if (number != std::floor(number) || std::fabs(number) > 9.0e15) return false;
    text = std::to_string((int64_t)number);
    return true;
}

RValue* OwnSlotCell(ZZObjectBase* object, const char* name, int32_t id);

// The member's cell on one object: its variable-list node by name, else the
// slot of the id; null when the object has neither.
RValue* OwnMemberCell(ZZObjectBase* object, const char* name, int32_t id) {
    ListIndexPropertiesFor(object, name);
    if (object->variable_list && name) {
        if (CVariableList::Node* node = object->variable_list->FindByName(name)) return &node->value;
    }
    return OwnSlotCell(object, name, id);
}

// The same for a reader: a node the object shares with others stays shared.
// hash is the name's list hash, or 0 when not known yet (then worked out
// when the list has nodes to look at).
const RValue* OwnMemberValue(ZZObjectBase* object, const char* name, uint32_t& hash, int32_t id) {
    ListIndexPropertiesFor(object, name);
    if (object->variable_list && object->variable_list->count > 0 && name) {
        if (hash == 0) hash = Crc32String(name);
        const CVariableList& list = *object->variable_list;
        if (const CVariableList::Node* node = list.FindByName(name, hash)) return &node->value;
    }
    return OwnSlotCell(object, name, id);
}

// The slot cell of the member's id (or of its name): null when it has none.
RValue* OwnSlotCell(ZZObjectBase* object, const char* name, int32_t id) {
    const int32_t slot = id >= VARIABLE_ID_BASE ? id - VARIABLE_ID_BASE
                                                : (name ? Code_Variable_FindSlot(object, name) : -1);
    if (slot < 0) return nullptr;
    if (slot < object->slot_count && object->slots) return &object->slots[slot];
    if (!object->property_map) return nullptr;
    const int32_t at = object->property_map->Find(slot);
    if (at < 0) return nullptr;
    const PropertyMap::Slot& entry = object->property_map->m_slots[at];
    return PropertyMap::InUse(entry) && entry.key == slot ? entry.value : nullptr;
}

// Reads the member along the prototype chain; an accessor pair gives what
// its getter returns. hash as OwnMemberValue takes it.
void ReadMember(ZZObjectBase* object, const char* name, uint32_t hash, int32_t id, int32_t index, RValue& out) {
    for (ZZObjectBase* o = object; o && out.kind == VALUE_UNSET; o = o->prototype) {
        const RValue* cell = OwnMemberValue(o, name, hash, id);
        if (!cell || cell->kind == VALUE_UNSET) continue;
        if (cell->Kind() == VALUE_OBJECT && cell->obj && cell->obj->object_kind == OBJECT_KIND_ACCESSOR) {
            RValue accessor = *cell;
            JS_CallGetter(object, out, accessor);
        } else if (cell->Kind() == VALUE_ARRAY) {
            // Reading an array value marks the cell as its owner: the
            // object's own cell (shared nodes never hold arrays).
            GetArrayValue(out, *OwnMemberCell(o, name, id), index);
        } else if (index == ARRAY_INDEX_WHOLE) {
            out = *cell;
        } else {
            RValue value = *cell;
            GetArrayValue(out, value, index);
        }
    }
    if (out.kind == VALUE_UNSET) {
        out.kind = VALUE_UNDEFINED;
        out.flags = 0;
    }
}

// Stores the member: through an accessor's setter, into an existing cell,
// or as a new named property of an extensible object. False when the object
// takes no new property.
bool WriteMember(ZZObjectBase* object, const char* name, int32_t id, int32_t index, const RValue& value) {
    // Members of the runtime's script objects are assigned by their [[Put]]:
    // attribute bits, setters up the chain and array elements hold.
    if (index == ARRAY_INDEX_WHOLE && name && JS_IsRuntimeObject(object)) {
        JS_Put(object, value, name, false);
        return true;
    }
    RValue* cell = OwnMemberCell(object, name, id);
    if (cell && cell->Kind() == VALUE_OBJECT && cell->obj && cell->obj->object_kind == OBJECT_KIND_ACCESSOR) {
        JS_CallSetter(object, value, *cell);
        return true;
    }
    if (!cell) {
        if (!object->IsExtensible() || !name) return false;
        cell = object->FindOrAddProperty(name);
        if (!cell) return false;
    }
    AssignArrayValue(*cell, value, index);
    return true;
}

// Member accesses in variable-list mode follow the script language, as those
// games expect: catchable errors, and primitives converted to objects.
void MemberFailure(VMExec* vm, bool referenceError, const char* message) {
    if (!VariableListMode()) return VM_Error(vm, "%s", message);
    if (referenceError) JS_ThrowReferenceError(message);
    else JS_ThrowTypeError(message);
}

// The object a member access reads: the value's own, or a primitive's
// wrapper (kept alive in `boxed` for the access).
ZZObjectBase* MemberTarget(VMExec* vm, const VariableOperand& op, const RValue& value, RValue& boxed) {
    if (ZZObjectBase* object = MemberObject(value)) return object;
    const bool missing = value.Kind() == VALUE_UNDEFINED || value.kind == VALUE_UNSET;
    if (op.scope == kScopeKeyed && missing) {
        char message[512];
        snprintf(message, sizeof message, "Variable %s.%s(%d, %d) cannot be resolved.", ScopeObjectName(vm, op.scope),
                 VariableName(vm, op.scope, op.id), op.id, op.index);
        MemberFailure(vm, value.kind == VALUE_UNSET, message);
        return nullptr;
    }
    if (VariableListMode() && !missing && F_JS_ToObject(boxed, value) == 0 && MemberObject(boxed)) return boxed.obj;
    if (!g_JSException.pending) MemberFailure(vm, false, "unable to convert to object");
    return nullptr;
}

// The member name a -10 access gives by its key: the language's String() of
// the key in script-object games (as keyed reads convert it), else the text
// of a string or a whole number. False, reported or thrown, when there is
// none.
bool KeyedMemberName(VMExec* vm, const RValue& key, std::string& name) {
    if (MemberKeyText(key, name)) return true;
    if (VariableListMode()) {
        RValue text;
        const int32_t status = F_JS_ToString(text, key);
        const bool converted = status == 0 && text.Kind() == VALUE_STRING;
        if (converted) name = text.str && text.str->text ? text.str->text : "";
        FreeRValue(text);
        if (converted) return true;
        // Any other status leaves the conversion's own exception pending.
        if (status != 1) return false;
    }
    MemberFailure(vm, false, "could not convert array-style access key to a string");
    return false;
}

// The object and the member name of a -9 or -10 access whose popped values
// start at `popped`; false, reported, when they name none.
bool ResolveMember(VMExec* vm, const VariableOperand& op, RValue* popped, ZZObjectBase*& object, std::string& name,
                   RValue& boxed) {
    object = MemberTarget(vm, op, popped[0], boxed);
    if (!object) return false;
    if (op.scope == kScopeKeyed) return KeyedMemberName(vm, popped[1], name);
    const char* own = VariableName(vm, op.scope, op.id);
    name = own ? own : "";
    return true;
}

int32_t MemberValueCount(int32_t scope) {
    if (scope == kScopeMember) return 1;
    return scope == kScopeKeyed ? 2 : 0;
}

bool ReadByScope(VMExec* vm, const VariableOperand& op, RValue& out) {
    switch (op.scope) {
        case INSTANCE_TARGET_SELF: return Variable_GetValue(vm->self, op.id, op.index, out);
        case INSTANCE_TARGET_OTHER: return Variable_GetValue(vm->other, op.id, op.index, out);
        case INSTANCE_TARGET_NOONE: g_VariableTargetNotFound = true; return false;
        case INSTANCE_TARGET_GLOBAL: return Variable_Global_GetValue(op.id, op.index, out);
        case kScopeSelfOrGlobal:
            if (Variable_Global_IsSet(op.id)) return Variable_Global_GetValue(op.id, op.index, out);
            return Variable_GetValue(vm->self, op.id, op.index, out);
        case INSTANCE_TARGET_LOCAL: return ReadLocal(VM_Locals(vm), op.id, op.index, out);
        case kScopeLocalThenSelf:
            if (ReadLocal(VM_Locals(vm), op.id, op.index, out) && out.kind != VALUE_UNSET) return true;
            return Variable_GetValue(vm->self, op.id, op.index, out);
        case kScopeChain: return Variable_ScopeChain_GetValue(op.id, op.index, out);
        case kScopeLocalChain: {
            ZZObjectBase* holder = LocalChainHolder(VM_Locals(vm), op.id);
            return holder && ReadLocal(holder, op.id, op.index, out);
        }
        case kScopeCaptured: {
            ZZObjectBase* scope = CapturedScope(VM_Locals(vm), (op.id >> 8) & 0xFF);
            RValue* cell = scope ? scope->GetVarRef(op.id & 0xFF) : nullptr;
            return cell && GetArrayValue(out, *cell, op.index);
        }
        case kScopeNone: return true;
        case kScopeMember:
        case kScopeKeyed: return false;  // read by the push itself
        default:
            g_VariableTargetNotFound = false;
            return Variable_GetValueOnTarget(op.scope, op.id, op.index, out);
    }
}

}  // namespace

namespace {

// The expression whose value the instruction before `end` leaves, walking
// back through member reads; `start` becomes its first instruction.
std::string SpellValue(const VMExec* vm, const VMInstruction* end, const VMInstruction*& start, int depth) {
    const VMInstruction* ins = end - 1;
    start = ins;
    if (ins < vm->instructions || depth > 8) return "(intermediate value)";
    // A string pushed for a call is converted to a value first.
    if (ins->plain == VM_OP_CONV && ins > vm->instructions && ins[-1].plain == VMD_PUSH_STRING) start = --ins;
    if (ins->plain == VMD_PUSH_STRING) {
        const char* text = ins->first == VM_TYPE_STRING ? GameImage_StringAt((uint32_t)ins->constant) : nullptr;
        return std::string("\"") + (text ? text : "") + "\"";
    }
    if (ins->plain == VMD_CALL_BUILTIN && ins->arg >= 0 && ins->arg < g_Functions.count &&
        strcmp(g_Functions.entries[ins->arg].name, "@@This@@") == 0)
        return "this";
    const bool variable = ins->plain == VMD_PUSH_VARIABLE || ins->plain == VM_OP_PUSH_LOCAL ||
                          ins->plain == VM_OP_PUSH_GLOBAL || ins->plain == VM_OP_PUSH_BUILTIN;
    const uint32_t whole = VM_VARREF_NO_INDEX | VM_VARREF_SCOPE_IMMEDIATE;
    if (!variable || !VM_HasOperand(ins->word) || ((uint32_t)ins->arg & whole) != whole) return "(intermediate value)";
    const int32_t scope = VM_SignedImmediate(ins->word);
    const int32_t id = ins->arg & (int32_t)VM_VARREF_ID_MASK;
    const char* name = VariableName(vm, scope, id);
    if (!name) return "(intermediate value)";
    if (scope != kScopeMember) return name;
    const std::string object = SpellValue(vm, ins, start, depth + 1);
    return object + "." + name;
}

}  // namespace

std::string VM_CalleeText(const VMExec* vm, const VMInstruction* call) {
    const VMInstruction* start = call;
    return SpellValue(vm, call, start, 0);
}

RValue* DoPushString(VMExec* vm, RValue* sp, const VMInstruction* ins) {
    const char* text = nullptr;
    const uint32_t index = (uint32_t)ins->constant;
    if (ins->first == VM_TYPE_STRING) {
        text = GameImage_StringAt(index);
    } else if (ins->first == VM_TYPE_DEBUG_STRING && index < (uint32_t)g_VMPackageStrings.count) {
        text = g_VMPackageStrings.texts[index];
    }
    --sp;
    sp->flags = 0;
    sp->kind = VALUE_STRING;
    sp->str = text ? new RefString(text) : nullptr;
    return sp;
}

namespace {

// A text's "length" member: its count of UTF-16 units, the value the String
// object boxing it holds as its own "length". Read without making that
// object, as a comparator reading two texts' lengths does on every call.
bool ReadTextLength(const VMExec* vm, const VariableOperand& op, const RValue& value, RValue& out) {
    if (op.scope != kScopeMember || value.Kind() != VALUE_STRING || !VariableListMode()) return false;
    const char* name = VariableName(vm, op.scope, op.id);
    if (!name || strcmp(name, "length") != 0) return false;
    out = RValue::Real((double)C_UTF16String::UnitCount(value.str && value.str->text ? value.str->text : ""));
    return true;
}

}  // namespace

RValue* DoPushVariable(VMExec* vm, RValue* sp, const VMInstruction* ins) {
    VariableOperand op;
    sp = DecodeOperand(ins, sp, op);
    if (const int32_t popped = MemberValueCount(op.scope)) {
        // The result takes the deepest popped slot once the values are read.
        ZZObjectBase* object = nullptr;
        std::string name;
        RValue out = RValue::Unset();
        RValue boxed;
        bool resolved = false, handled = false;
        if (ReadTextLength(vm, op, sp[0], out)) {
            resolved = handled = true;
        } else if (op.scope == kScopeMember && (object = MemberObject(sp[0]))) {
            // An object's member by the id's name, read where it stands
            // (the name hashed once, in the name table).
            uint32_t hash = 0;
            const char* own = Code_Variable_InstanceName(op.id, hash);
            if (!own) own = VariableName(vm, op.scope, op.id);
            ReadMember(object, own ? own : "", hash, op.id, op.index, out);
            resolved = handled = true;
        } else if (op.scope == kScopeKeyed && op.index == ARRAY_INDEX_WHOLE) {
            // Arrays read their elements, other script objects their
            // properties by the key's text (getters and string indices too).
            object = MemberTarget(vm, op, sp[0], boxed);
            handled = !object || JS_GetKeyed(object, sp[1], out);
            resolved = object && !g_JSException.pending;
        }
        if (!handled) {
            resolved = ResolveMember(vm, op, sp, object, name, boxed);
            if (resolved) ReadMember(object, name.c_str(), 0, op.scope == kScopeKeyed ? -1 : op.id, op.index, out);
        }
        VM_ReleaseRange(sp, sp + popped);
        sp += popped;
        sp = PushUnset(sp);
        if (resolved) {
            VM_CopySlot(sp, &out);
            out.kind = VALUE_UNDEFINED;
        }
        return sp;
    }
    sp = PushUnset(sp);
    RValue& out = *sp;
    g_VariableTargetNotFound = false;
    ArrayIndexError.set = false;
    const bool ok = ReadByScope(vm, op, out);
    if (ok && out.kind != VALUE_UNSET) return sp;
    const char* name = VariableName(vm, op.scope, op.id);
    if (out.kind == VALUE_UNSET && !VariableListMode()) {
        VM_Error(vm, "Variable %s.%s(%d, %d) not set before reading it.", ScopeObjectName(vm, op.scope), name, op.id,
                 op.index);
    }
    if (!ok && op.scope != kScopeNone) {
        if (ArrayIndexError.set) {
            VM_Error(vm, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                     ArrayIndexError.row, ArrayIndexError.column, ArrayIndexError.rowCount,
                     ArrayIndexError.rowLength, op.scope, name, op.id, op.index);
        } else if (g_VariableTargetNotFound) {
            const char* objectName = g_BaseHooks.objectName(op.scope);
            VM_Error(vm, "Unable to find any instance for object index '%d' name '%s'", op.scope,
                     objectName ? objectName : "<undefined>");
        } else {
            const int32_t shown = op.scope == INSTANCE_TARGET_SELF && vm->self
                                      ? g_CodeHooks.instances.objectIndexOf(vm->self)
                                      : op.scope;
            VM_Error(vm, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", shown, name, op.id, op.index);
        }
    }
    return sp;
}

RValue* DoPushLocal(VMExec* vm, RValue* sp, const VMInstruction* ins) {
    const int32_t id = ins->arg & (int32_t)VM_VARREF_ID_MASK;
    sp = PushUnset(sp);
    ReadLocal(VM_Locals(vm), id, ARRAY_INDEX_WHOLE, *sp);
    if (sp->kind == VALUE_UNSET) {
        VM_Error(vm, "local variable %s(%d, %d) not set before reading it.",
                 VariableName(vm, INSTANCE_TARGET_LOCAL, id), id, (int32_t)0x80000000);
    }
    return sp;
}

RValue* DoPushGlobal(VMExec* vm, RValue* sp, const VMInstruction* ins) {
    const int32_t id = ins->arg & (int32_t)VM_VARREF_ID_MASK;
    sp = PushUnset(sp);
    Variable_Global_GetValue(id, ARRAY_INDEX_WHOLE, *sp);
    if (sp->kind == VALUE_UNSET) {
        VM_Error(vm, "global variable name '%s' index (%d) not set before reading it.",
                 VariableName(vm, INSTANCE_TARGET_GLOBAL, id), id);
    }
    return sp;
}

RValue* DoPushBuiltin(VMExec* vm, RValue* sp, const VMInstruction* ins) {
    const int32_t index = ins->arg & (int32_t)VM_VARREF_ID_MASK;
    --sp;
    sp->v64 = 0;
    sp->flags = 0;
    sp->kind = VALUE_REAL;
    if (index >= g_BuiltinVariableCount) {
        VM_Error(vm, "DoPushBuiltin :: variable index is out of range %d max is %d", index, g_BuiltinVariableCount);
        return sp;
    }
    // Read with no self: a row of the instance group that reads its
    // instance leaves the 0.
    const BuiltinVariableEntry& entry = g_BuiltinVariables[index];
    if (entry.getter && (index >= g_BuiltinInstanceVariableCount || entry.anySelf))
        entry.getter(nullptr, ARRAY_INDEX_WHOLE, *sp);
    return sp;
}

namespace {

// The value a pop stores, made from the entry by its type; false for a type
// that holds no value to store.
bool EntryValue(const RValue& entry, uint32_t type, uint32_t firstType, RValue& value) {
    value.flags = 0;
    switch (type) {
        case VM_TYPE_DOUBLE: value.kind = VALUE_REAL; value.val = entry.val; return true;
        case VM_TYPE_INT32: value.kind = VALUE_REAL; value.val = entry.v32; return true;
        case VM_TYPE_BOOL: value.kind = VALUE_BOOL; value.val = entry.v32 ? 1.0 : 0.0; return true;
        case VM_TYPE_INT64:
            if (firstType == VM_TYPE_VARIABLE) {
                value.kind = VALUE_INT64;
                value.v64 = entry.v64;
            } else {
                value.kind = VALUE_REAL;
                value.val = (double)entry.v64;
            }
            return true;
        case VM_TYPE_STRING:
        case VM_TYPE_VARIABLE:
            VM_CopySlot(&value, &entry);
            return true;
        default: return false;
    }
}

// Exchanges the top entry (of the second type's size) with the one k entries
// deeper and moves the stack by d entries.
RValue* MoveEntry(VMExec* vm, RValue* sp, const VMInstruction* ins) {
    const int32_t size = VM_StackEntrySize(ins->second);
    const int32_t k = 4 * (int8_t)(ins->word & 0xFF);
    const int32_t d = 4 * (int8_t)((ins->word >> 8) & 0xFF);
    if (size <= 0 || k <= 0 || k % size || d % size) return sp;
    RValue* other = sp + k / size;
    if (other >= vm->floor) return sp;
    RValue saved;
    memcpy((void*)&saved, (const void*)sp, sizeof(RValue));
    memmove((void*)sp, (const void*)(sp + 1), sizeof(RValue) * (size_t)(k / size));
    memcpy((void*)other, (const void*)&saved, sizeof(RValue));
    saved.kind = VALUE_UNDEFINED;
    RValue* moved = sp + d / size;
    return moved >= vm->stackBase && moved <= vm->floor ? moved : sp;
}

bool WriteByScope(VMExec* vm, const VariableOperand& op, RValue& value) {
    switch (op.scope) {
        case INSTANCE_TARGET_SELF: return Variable_SetValue(vm->self, op.id, op.index, value);
        case INSTANCE_TARGET_OTHER: return Variable_SetValue(vm->other, op.id, op.index, value);
        case INSTANCE_TARGET_GLOBAL: Variable_Global_SetValue(op.id, op.index, value); return true;
        case kScopeSelfOrGlobal:
        case kScopeLocalThenSelf:
            if (Variable_Global_IsSet(op.id)) {
                Variable_Global_SetValue(op.id, op.index, value);
                return true;
            }
            return Variable_SetValue(vm->self, op.id, op.index, value);
        case INSTANCE_TARGET_LOCAL: WriteLocal(VM_Locals(vm), op.id, op.index, value); return true;
        case kScopeChain: Variable_ScopeChain_SetValue(op.id, op.index, value); return true;
        case kScopeLocalChain: {
            ZZObjectBase* holder = LocalChainHolder(VM_Locals(vm), op.id);
            return holder && WriteLocal(holder, op.id, op.index, value);
        }
        case kScopeCaptured: {
            const int32_t levels = (op.id >> 8) & 0xFF;
            ZZObjectBase* scope = CapturedScope(VM_Locals(vm), levels);
            RValue* cell = scope ? scope->GetVarRef(op.id & 0xFF) : nullptr;
            if (!cell) {
                VM_Error(vm, "Unable to find any instance for argument scope '%d / %d'", op.id & 0xFF, levels);
                return true;
            }
            AssignArrayValue(*cell, value, op.index);
            return true;
        }
        default: return Variable_SetValueOnTarget(op.scope, op.id, op.index, value);
    }
}

bool IsInvalidWriteScope(int32_t scope) {
    if (scope >= 0) return false;
    switch (scope) {
        case INSTANCE_TARGET_SELF:
        case INSTANCE_TARGET_OTHER:
        case INSTANCE_TARGET_GLOBAL:
        case kScopeSelfOrGlobal:
        case INSTANCE_TARGET_LOCAL:
        case kScopeLocalThenSelf:
        case kScopeChain:
        case kScopeLocalChain:
        case kScopeCaptured: return false;
        default: return true;
    }
}

}  // namespace

namespace {

// pop into a member of an object value: the object (and for -10 the key)
// lie above the value to store.
RValue* PopToMember(VMExec* vm, RValue* sp, const VMInstruction* ins, const VariableOperand& op) {
    const int32_t popped = MemberValueCount(op.scope);
    RValue* members = sp;
    sp += popped;
    const uint32_t type = ins->second;
    if (type == VM_TYPE_DELETE) {
        if (members[0].kind == VALUE_UNSET) {
            VM_Error(vm, "Cannot find variable to delete");
        } else {
            ZZObjectBase* object = nullptr;
            std::string name;
            RValue boxed;
            bool answer = false;
            // Script objects delete through their [[Delete]]: elements,
            // slot-stored properties and fixed ones as the language says.
            if (ResolveMember(vm, op, members, object, name, boxed) &&
                !JS_DeleteMember(object, name.c_str(), answer) &&
                object->variable_list) {
                if (CVariableList::Node* node = object->variable_list->FindByName(name.c_str()))
                    object->variable_list->Remove(node);
            }
        }
        VM_ReleaseRange(members, sp);
        return sp;
    }
    RValue value;
    const bool hasValue = EntryValue(*sp, type, ins->first, value);
    if (!hasValue && type != VM_TYPE_UNSET) {
        VM_Error(vm, "Pop :: Execution Engine");
        VM_ReleaseRange(members, sp);
        return sp;
    }
    RValue* entry = hasValue ? sp++ : nullptr;
    if (!hasValue) value = RValue::Unset();
    if (entry && type != VM_TYPE_VARIABLE && (op.reference & VM_VARREF_CLEAR_CONFIGURABLE))
        value.flags &= ~RVFLAG_CONFIGURABLE;
    ZZObjectBase* object = nullptr;
    std::string name;
    RValue boxed;
    if (ResolveMember(vm, op, members, object, name, boxed) &&
        !WriteMember(object, name.c_str(), op.scope == kScopeKeyed ? -1 : op.id, op.index, value)) {
        VM_Error(vm, "Pop :: Execution Error - Variable set failed %s - read only variable?", name.c_str());
    }
    VM_ReleaseRange(members, members + popped);
    if (entry) {
        VM_CopySlot(entry, &value);
        VM_ReleaseRange(entry, entry + 1);
    }
    value.kind = VALUE_UNDEFINED;
    return sp;
}

}  // namespace

RValue* DoPop(VMExec* vm, RValue* sp, const VMInstruction* ins) {
    if (ins->first == VM_TYPE_EXTRA) return MoveEntry(vm, sp, ins);
    if (ins->first != VM_TYPE_INT32 && ins->first != VM_TYPE_VARIABLE) {
        VM_Error(vm, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    VariableOperand op;
    sp = DecodeOperand(ins, sp, op);
    if (MemberValueCount(op.scope)) return PopToMember(vm, sp, ins, op);
    const uint32_t type = ins->second;
    if (type == VM_TYPE_DELETE) {
        // Deleting names no stored value; only the script-object scopes give it meaning.
        return sp;
    }
    RValue value;
    const bool hasValue = EntryValue(*sp, type, ins->first, value);
    if (!hasValue && type != VM_TYPE_UNSET) {
        VM_Error(vm, "Pop :: Execution Engine");
        return sp;
    }
    RValue* entry = hasValue ? sp++ : nullptr;
    if (!hasValue) value = RValue::Unset();
    if (entry && type != VM_TYPE_VARIABLE && (op.reference & VM_VARREF_CLEAR_CONFIGURABLE))
        value.flags &= ~RVFLAG_CONFIGURABLE;
    if (!IsInvalidWriteScope(op.scope) && !(op.scope == kScopeMember || op.scope == kScopeKeyed)) {
        ArrayIndexError.set = false;
        const bool ok = WriteByScope(vm, op, value);
        if (!ok) {
            const char* name = VariableName(vm, op.scope, op.id);
            if (ArrayIndexError.set) {
                VM_Error(vm, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                         ArrayIndexError.row, ArrayIndexError.column, ArrayIndexError.rowCount,
                         ArrayIndexError.rowLength, op.scope, name, op.id, op.index);
            } else {
                VM_Error(vm, "Pop :: Execution Error - Variable set failed %s - read only variable?", name);
            }
        }
    } else if (op.scope != kScopeMember && op.scope != kScopeKeyed) {
        VM_Error(vm, "Pop :: Execution Error - Variable references invalid object (%d).%s", op.scope,
                 VariableName(vm, op.scope, op.id));
    }
    // The store made its own copy: drop the entry's reference.
    if (entry) {
        VM_CopySlot(entry, &value);
        VM_ReleaseRange(entry, entry + 1);
    }
    value.kind = VALUE_UNDEFINED;
    return sp;
}

RValue* DoPopToLocal(VMExec* vm, RValue* sp, const VMInstruction* ins) {
    const uint32_t reference = (uint32_t)ins->arg;
    int32_t index = ARRAY_INDEX_WHOLE;
    if (!(reference & VM_VARREF_NO_INDEX)) index = (sp++)->v32;
    if (!(reference & VM_VARREF_SCOPE_IMMEDIATE)) ++sp;
    WriteLocal(VM_Locals(vm), (int32_t)(reference & VM_VARREF_ID_MASK), index, *sp);
    VM_ReleaseRange(sp, sp + 1);
    return sp + 1;
}

RValue* DoDup(VMExec* vm, RValue* sp, const VMInstruction* ins) {
    const uint32_t word = ins->word;
    const int32_t available = (int32_t)(vm->floor - sp);
    // Bits 8-14 mark the exchange form; bit 15 belongs to the copy form.
    if ((word >> 8) & 0x7F) {
        if (ins->first == VM_TYPE_VARIABLE) {
            const int32_t a = (word >> 4) & 0xF;
            const int32_t b = word & 0xF;
            if (a + b > available) {
                VM_Error(vm, "DoDup :: Execution Error - fewer entries on the stack than the exchange names");
                return sp;
            }
            // Rotate: the top a entries go below the next b.
            RValue saved[15];
            memcpy((void*)saved, (const void*)sp, sizeof(RValue) * (size_t)a);
            memmove((void*)sp, (const void*)(sp + a), sizeof(RValue) * (size_t)b);
            memcpy((void*)(sp + b), (const void*)saved, sizeof(RValue) * (size_t)a);
            for (int32_t i = 0; i < a; ++i) saved[i].kind = VALUE_UNDEFINED;
        } else if (ins->first <= VM_TYPE_STRING) {
            VM_Error(vm, "Argument type %d currently unhandled by DoDup swap mode", (int)ins->first);
        }
        return sp;
    }
    const uint32_t immediate = VM_Immediate(word);
    const bool single = immediate & 0x8000;
    const int32_t depth = single ? (int32_t)(immediate & 0x7FFF) : 0;
    const int32_t count = single ? 1 : (int32_t)immediate + 1;
    if ((single ? depth + 1 : count) > available) {
        VM_Error(vm, "DoDup :: Execution Error - fewer entries on the stack than the copy names");
        return sp;
    }
    sp = VM_Reserve(sp, vm, count);
    const RValue* from = single ? sp + depth : sp;
    RValue* to = sp - count;
    for (int32_t i = 0; i < count; ++i) new (&to[i]) RValue(from[i]);
    return to;
}

RValue* DoPopNull(VMExec* vm, RValue* sp, uint32_t word) {
    const uint32_t type = VM_FirstType(word);
    if (type > VM_TYPE_STRING) return sp;
    VM_ReleaseRange(sp, sp + 1);
    return sp + 1;
}

RValue* DoBreak(VMExec* vm, RValue* sp, const VMInstruction* ins) {
    switch (VM_Immediate(ins->word)) {
        case 0xFFFF:
            if (sp->v32 < 0) {
                VM_Error(vm, "Array index must be positive");
            } else if (sp->v32 >= ARRAY_ROW_STRIDE) {
                VM_Error(vm, "Array index must be < %d", ARRAY_ROW_STRIDE);
            }
            break;
        default:
            // Breakpoint traps (immediate 0) are the debugger's; without
            // one connected they do nothing, like every other immediate.
            break;
    }
    return sp;
}

// ---- With-statements ----

struct VMWithRecord {
    WithIterator state;
    uint64_t serial;
};

namespace {

constexpr int32_t kWithSlots = 4;

// The slots of a with-statement carry its serial; the state itself stays in
// the run, out of reach of code that copies or stores stack entries.
void MarkWithSlots(RValue* slots, uint64_t serial) {
    for (int32_t i = 0; i < kWithSlots; ++i) {
        slots[i].v64 = serial;
        slots[i].flags = 0;
        slots[i].kind = VALUE_ITERATOR;
    }
}

// The innermost open with-statement when the slots at sp are its own.
VMWithRecord* WithAt(VMExec* vm, const RValue* sp) {
    if (vm->withCount == 0 || sp + kWithSlots > vm->floor) return nullptr;
    VMWithRecord* with = &vm->withs[vm->withCount - 1];
    for (int32_t i = 0; i < kWithSlots; ++i)
        if (sp[i].kind != VALUE_ITERATOR || (uint64_t)sp[i].v64 != with->serial) return nullptr;
    return with;
}

VMWithRecord* OpenWith(VMExec* vm) {
    if (vm->withCount == vm->withCapacity) {
        vm->withCapacity = vm->withCapacity ? vm->withCapacity * 2 : 8;
        vm->withs = (VMWithRecord*)MemRealloc(vm->withs, sizeof(VMWithRecord) * (size_t)vm->withCapacity, "VM_Exec",
                                              __LINE__);
    }
    VMWithRecord* with = &vm->withs[vm->withCount++];
    with->serial = ++vm->withSerial;
    return with;
}

}  // namespace

void VM_DropWiths(VMExec* vm, int32_t keep) {
    // Leaving the statements other than by their popenv (an exception, the
    // end of a call or run) restores self and other as their popenv would:
    // the outermost one's saved pair is the one left standing.
    while (vm->withCount > keep) {
        VMWithRecord& with = vm->withs[--vm->withCount];
        WithIterator_End(&with.state, &vm->self, &vm->other);
    }
    if (vm->withCount == 0 && vm->withs) {
        MemFree(vm->withs);
        vm->withs = nullptr;
        vm->withCapacity = 0;
    }
}

RValue* DoPushEnv(VMExec* vm, RValue* sp, const VMInstruction* ins) {
    int32_t target;
    if (ins->word & (1u << 23)) {
        // A with-statement on an object value: script objects are not
        // instances, so the body cannot run on one.
        VM_ReleaseRange(sp, sp + 1);
        ++sp;
        VM_Error(vm, "FOo");
        target = INSTANCE_TARGET_NOONE;
    } else {
        target = (sp++)->v32;
    }
    if (target == INSTANCE_TARGET_GLOBAL) VM_Error(vm, "Cannot use global in with statement");
    if (target == INSTANCE_TARGET_LOCAL) VM_Error(vm, "Cannot use local in with statement");
    sp = VM_Reserve(sp, vm, kWithSlots);
    sp -= kWithSlots;
    VMWithRecord* with = OpenWith(vm);
    WithIterator& state = with->state;
    const int count = WithIterator_Begin(&state, &vm->self, &vm->other, target);
    // Two instances are visited in their own order, first then second;
    // longer lists run from the last to the first.
    if (count == 2 && state.list) {
        CInstance* second = vm->self;
        vm->self = state.list[1];
        state.list[1] = second;
    }
    MarkWithSlots(sp, with->serial);
    // Nothing to visit: straight to the popenv, which ends the statement.
    if (count <= 0) vm->ip = vm->instructions + ins->arg;
    return sp;
}

RValue* DoPopEnv(VMExec* vm, RValue* sp, const VMInstruction* ins) {
    VMWithRecord* with = WithAt(vm, sp);
    if (!with) {
        VM_Error(vm, "popenv :: Execution Error - no with-statement to end");
        vm->stopped = true;
        return sp;
    }
    const bool leaving = ((ins->word >> 16) & 0xFF) == 0xF0;
    if (!leaving && WithIterator_Next(&with->state, &vm->self)) {
        vm->ip = vm->instructions + ins->arg;
        return sp;
    }
    WithIterator_End(&with->state, &vm->self, &vm->other);
    --vm->withCount;
    VM_ReleaseRange(sp, sp + kWithSlots);
    return sp + kWithSlots;
}
