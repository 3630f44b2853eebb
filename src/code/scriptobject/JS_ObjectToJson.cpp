/*
 * Turns runtime values into json-c trees. ValueToJSON picks the form by kind, and maps, lists,
 * arrays and script objects come back to it for what they hold. Two stacks stop endless recursion:
 * t_visiting for data structures and arrays, s_converting for script objects, which also have a
 * depth limit. A refused script object sets s_refused, so a caller runs JS_JsonConversionBegin
 * first and asks JS_JsonConversionRefused afterwards. A null pointer stands for JSON null
 * throughout, and a parent node takes ownership of the children added to it.
 */
#include <json-c/json.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/DS_List.h"
#include "base/DS_Map.h"
#include "base/Json.h"
#include "base/Support_Data_Structures.h"
#include "code/GameHeader.h"
#include "code/ObjectBase.h"
#include "code/scriptobject/JS_ForIn.h"
#include "code/scriptobject/JS_JSON.h"
#include "code/scriptobject/JS_Object.h"

namespace {

// The objects being converted further up, and whether one was refused.
std::vector<ZZObjectBase*> s_converting;
// Stays set until JS_JsonConversionBegin, so a refusal deep in the tree is still known once the
// outermost call has returned.
bool s_refused = false;

// The names first, by the property iterator (declared variable slots,
// elements, then named properties): a getter may change the list while it
// is walked.
std::vector<RValue> EnumerableNames(ZZObjectBase* object) {
    std::vector<RValue> names;
    JS_PropertyIterator iterator(object, RVFLAG_ENUMERABLE);
    RValue name;
    while (iterator.Next(name)) names.push_back(name);
    return names;
}

// ---- Values to JSON ----

json_object* MapToJSON(const CDS_Map* map);
json_object* ListToJSON(const CDS_List* list);
json_object* ValueArrayToJSON(const RValue& value);

// The containers being converted further up, so a container that holds
// itself converts to null where it recurs instead of recursing forever.
struct Visiting {
    uint32_t mark;
    int32_t handle;
};
thread_local std::vector<Visiting> t_visiting;

// Only a guard that pushed its entry pops it. When list 3 holds itself, the inner guard finds the
// entry already there, and its destructor must leave the outer guard's entry in place.
class VisitGuard {
public:
    VisitGuard(uint32_t mark, int32_t handle) : m_entered(true) {
        for (const Visiting& v : t_visiting)
            if (v.mark == mark && v.handle == handle) { m_entered = false; return; }
        t_visiting.push_back({mark, handle});
    }
    ~VisitGuard() { if (m_entered) t_visiting.pop_back(); }
    bool Entered() const { return m_entered; }

private:
    bool m_entered;
};

json_object* NestedToJSON(uint32_t mark, int32_t handle) {
    VisitGuard guard(mark, handle);
    if (!guard.Entered()) return nullptr;
    if (mark == KIND_NESTED_MAP) {
        const CDS_Map* map = g_Ds.maps.Get(handle);
        return map ? MapToJSON(map) : nullptr;
    }
    const CDS_List* list = g_Ds.lists.Get(handle);
    return list ? ListToJSON(list) : nullptr;
}

json_object* MapToJSON(const CDS_Map* map) {
    json_object* object = json_object_new_object();
    map->ForEach([object](DsMapElement& e) {
        char buffer[32];
        const char* name;
        // A key with no member name is left out. The stack buffer is enough because json-c copies
        // the name; two keys that give the same name keep only the later value.
        if (JsonMemberName(e.key, buffer, sizeof buffer, &name)) json_object_object_add(object, name, ValueToJSON(e.value));
    });
    return object;
}

json_object* ListToJSON(const CDS_List* list) {
    json_object* array = json_object_new_array();
    CDS_List* items = const_cast<CDS_List*>(list);
    for (int32_t i = 0; i < items->Size(); ++i) json_object_array_add(array, ValueToJSON(*items->GetValue(i)));
    return array;
}

json_object* ValueArrayToJSON(const RValue& value) {
    json_object* array = json_object_new_array();
    const RefDynamicArray* a = value.Kind() == VALUE_ARRAY ? value.arr : nullptr;
    if (!a) return array;
    VisitGuard guard(VALUE_ARRAY, (int32_t)(intptr_t)a);
    // An array met again inside itself becomes an empty array, not null: [1, itself] gives [1,
    // []].
    if (!guard.Entered()) return array;
    // Rows are joined into one flat array: rows of 2 and 3 items give 5 elements.
    for (int32_t r = 0; r < a->rowCount; ++r)
        for (int32_t c = 0; c < a->rows[r].length; ++c) json_object_array_add(array, ValueToJSON(a->rows[r].items[c]));
    return array;
}

}  // namespace

void JS_JsonConversionBegin() { s_refused = false; }
bool JS_JsonConversionRefused() { return s_refused; }

json_object* JS_ObjectToJson(const RValue& value) {
    if (!VariableListMode() || value.Kind() != VALUE_OBJECT || !value.obj) return nullptr;
    ZZObjectBase* object = value.obj;
    // Only objects still being converted count, so one object held by two members is written twice
    // and is no cycle.
    const bool cycle = std::find(s_converting.begin(), s_converting.end(), object) != s_converting.end();
    if (cycle || (int)s_converting.size() >= JS_JSON_MAX_DEPTH) {
        s_refused = true;
        return nullptr;
    }
    s_converting.push_back(object);
    json_object* json = json_object_new_object();
    for (const RValue& name : EnumerableNames(object)) {
        RValue member;
        JS_GetProperty(object, member, name.str->text);
        // An unset member is dropped, while one that is undefined is written as null.
        if (member.kind == VALUE_UNSET) continue;
        json_object_object_add(json, name.str->text, ValueToJSON(member));
        // After a refusal the remaining getters are not run; leaving by break still reaches the
        // pop below.
        if (s_refused) break;
    }
    s_converting.pop_back();
    return json;
}

json_object* ValueToJSON(const RValue& value) {
    // Nested values come back here with the lock held, so it has to be one the same thread can
    // take again.
    DsMutexLock lock;
    int32_t handle;
    // Nested maps and lists are asked for before the switch, which would otherwise convert such a
    // value by its plain kind.
    if (DsNestedHandle(value, KIND_NESTED_MAP, &handle)) return NestedToJSON(KIND_NESTED_MAP, handle);
    if (DsNestedHandle(value, KIND_NESTED_LIST, &handle)) return NestedToJSON(KIND_NESTED_LIST, handle);
    switch (value.Kind()) {
    case VALUE_INT32: return json_object_new_int(value.v32);
    // Written whole: a 64-bit integer keeps its high bits.
    case VALUE_INT64: return json_object_new_int64(value.v64);
    case VALUE_BOOL: return json_object_new_boolean(value.val != 0.0);
    case VALUE_REAL: return json_object_new_double(value.val);
    case VALUE_PTR: {
        char text[32];
        snprintf(text, sizeof text, "%p", value.ptr);
        return json_object_new_string(text);
    }
    case VALUE_STRING: return json_object_new_string(value.str && value.str->text ? value.str->text : "");
    case VALUE_ARRAY: return ValueArrayToJSON(value);
    case VALUE_OBJECT: return JS_ObjectToJson(value);
    default: return nullptr;  // undefined, objects without a JSON form and the rest: null
    }
}
