// What the interpreter's script-object forms need of the script-object
// runtime above it: the language's conversions, comparisons, member reads
// and deletes, and its exceptions. The application fills the table at start-up
// (InstallLayerHooks); while it is empty the script-object forms report a
// runtime error instead of guessing.
#pragma once
#include <cstdint>

struct RValue;
class ZZObjectBase;

struct ScriptObjectOps {
    // Conversions answer 0 done, 1 failed (the caller throws its own
    // TypeError), anything else an exception already pending.
    int32_t (*toPrimitive)(RValue& result, const RValue& value, int32_t hint);
    int32_t (*toString)(RValue& result, const RValue& value);
    int32_t (*toNumber)(RValue& result, const RValue& value);
    int32_t (*toInt32)(RValue& result, const RValue& value);
    int32_t (*toUint32)(RValue& result, const RValue& value);
    int32_t (*toObject)(RValue& result, const RValue& value);
    bool (*toBoolean)(const RValue& value);
    bool (*strictEquals)(const RValue& x, const RValue& y);
    int32_t (*looseEquals)(RValue& result, const RValue& x, const RValue& y);
    int32_t (*lessThan)(RValue& result, const RValue& x, const RValue& y, bool leftFirst);
    // Whether the object has (or inherits) the property.
    bool (*hasProperty)(ZZObjectBase* object, const char* name);
    // A keyed read of an object the runtime made: an Array's element by the
    // key, any other object's property by the key's text (accessors run).
    // False when the object is not one of the runtime's.
    bool (*getKeyed)(ZZObjectBase* object, const RValue& key, RValue& result);
    // The object's [[Delete]] of the name; false when the object is not one
    // of the runtime's. answer receives the bool it gives.
    bool (*deleteMember)(ZZObjectBase* object, const char* name, bool& answer);
    // The Arguments object of a call of the function value.
    void (*createArguments)(RValue& result, ZZObjectBase* callee, int32_t argc, const RValue* args);
    void (*throwReferenceError)(const char* message);
    void (*throwTypeError)(const char* message);
    // Lists the index properties of an object flagged
    // OBJECT_FLAG_UNLISTED_INDICES and clears the flag (a String object
    // answers its indices from its text until its list is walked).
    void (*listIndexProperties)(ZZObjectBase* object);
};
extern ScriptObjectOps g_ScriptObjectOps;

// The hint values of toPrimitive.
constexpr int32_t SCRIPT_HINT_NONE = -1;
