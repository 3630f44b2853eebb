#include <json-c/json.h>

#include <algorithm>
#include <vector>

#include "base/Json.h"
#include "code/GameHeader.h"
#include "code/ObjectBase.h"
#include "code/scriptobject/JS_ForIn.h"
#include "code/scriptobject/JS_JSON.h"
#include "code/scriptobject/JS_Object.h"

namespace {

// The objects being converted further up, and whether one was refused.
std::vector<ZZObjectBase*> s_converting;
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

}  // namespace

void JS_JsonConversionBegin() { s_refused = false; }
bool JS_JsonConversionRefused() { return s_refused; }

json_object* JS_ObjectToJson(const RValue& value) {
    if (!VariableListMode() || value.Kind() != VALUE_OBJECT || !value.obj) return nullptr;
    ZZObjectBase* object = value.obj;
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
        if (member.kind == VALUE_UNSET) continue;
        json_object_object_add(json, name.str->text, ValueToJSON(member));
        if (s_refused) break;
    }
    s_converting.pop_back();
    return json;
}
