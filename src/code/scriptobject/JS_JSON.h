// The JSON object (JSON.parse over json-c's tokener, JSON.stringify through
// the runtime's JSON encoder) and the JSON form of values and script objects.
#pragma once

#include "base/Builtin.h"

struct json_object;
class ZZObjectBase;

// Builds the JSON object and defines it as "JSON" on the global object.
void JS_InitJSONObject(ZZObjectBase* global);

void JS_JSON_Parse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_JSON_Stringify(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// A json-c value as a script value: null (or none) undefined, booleans the
// numbers 1 and 0, integers their whole value, arrays new Array objects and
// objects new ordinary objects.
void JS_JsonToValue(json_object* json, RValue& result);

// A json-c value for a value (the caller releases it with json_object_put),
// or null for JSON null: nested maps and lists, arrays and script objects
// convert whole. Holds "DsMutex" while it reads containers.
json_object* ValueToJSON(const RValue& value);

// The JSON object of a script object's enumerable own named properties
// (getters run), in the property walk order; null outside variable-list
// mode. An object met again inside itself, or nesting deeper than
// JS_JSON_MAX_DEPTH, is refused: see JS_JsonConversionRefused.
json_object* JS_ObjectToJson(const RValue& value);
constexpr int JS_JSON_MAX_DEPTH = 1000;
// True once a conversion since the last JS_JsonConversionBegin was refused.
void JS_JsonConversionBegin();
bool JS_JsonConversionRefused();
