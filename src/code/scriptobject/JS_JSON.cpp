#include "code/scriptobject/JS_JSON.h"

#include <json-c/json.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/Json.h"
#include "code/ObjectBase.h"
#include "code/scriptobject/JS_Array.h"
#include "code/scriptobject/JS_ArrayObject.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_JsonReader.h"
#include "code/scriptobject/JS_StandardObject.h"

namespace {

void JsonToValue(json_object* json, RValue& result, JS_NameTable& names);

void JsonArrayToArray(json_object* json, RValue& result, JS_NameTable& names) {
    const size_t n = json_object_array_length(json);
    // A real Array (its prototype, constructor and define hook), so the
    // parsed value has join, map and the rest.
    ZZObjectBase* store = JS_ElementStore(JS_CreateArray(result, (uint32_t)n));
    for (size_t i = 0; store && i < n && i < (size_t)store->slot_count; ++i) {
        RValue element;
        JsonToValue(json_object_array_get_idx(json, i), element, names);
        store->slots[i] = element;
        store->slots[i].flags = JS_ATTR_HIDDEN;
    }
}

void JsonObjectToObject(json_object* json, RValue& result, JS_NameTable& names) {
    ZZObjectBase* object = JS_NewStandardObject(JS_CLASS_OBJECT);
    FreeRValue(result);
    result = RValue::Object(object);
    json_object_object_foreach(json, key, member) {
        RValue value;
        JsonToValue(member, value, names);
        const JS_NameTable::Name& name = names.Of(key);
        JS_StoreProperty(object, name.text, name.hash, value, JS_ATTR_ASSIGNED);
    }
}

void JsonToValue(json_object* json, RValue& result, JS_NameTable& names) {
    switch (json_object_get_type(json)) {
    case json_type_boolean: return JS_SetNumber(result, json_object_get_boolean(json) ? 1.0 : 0.0);
    case json_type_double: return JS_SetNumber(result, json_object_get_double(json));
    // Read whole: a large integer keeps its value instead of a 32-bit clamp.
    case json_type_int: return JS_SetNumber(result, JsonIntegerNumber(json));
    case json_type_string: return JS_SetString(result, json_object_get_string(json));
    case json_type_array: return JsonArrayToArray(json, result, names);
    case json_type_object: return JsonObjectToObject(json, result, names);
    default: FreeAndClearRValue(result);
    }
}

// The text of a value as the script language converts it; false (with the
// TypeError raised, or an exception pending) when it has none.
bool ArgumentText(RValue& text, int argc, RValue* args) {
    const RValue argument = argc >= 1 ? args[0] : RValue();
    const int32_t status = F_JS_ToString(text, argument);
    if (status == JS_STATUS_FAILED || (status == JS_STATUS_DONE && text.Kind() != VALUE_STRING))
        JS_ThrowTypeError("Could not convert JSON.parse argument to string before parsing");
    return status == JS_STATUS_DONE && text.Kind() == VALUE_STRING;
}

}  // namespace

void JS_JsonToValue(json_object* json, RValue& result) {
    JS_NameTable names;
    JsonToValue(json, result, names);
}

void JS_JSON_Parse(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue text;
    if (!ArgumentText(text, argc, args)) return;
    const char* chars = text.str && text.str->text ? text.str->text : "";
    const size_t length = strlen(chars);
    // Plain JSON is read straight into script values; json-c reads the rest
    // and gives the errors.
    if (JS_ReadJsonText(chars, length, result)) return;
    json_tokener* tokener = json_tokener_new();
    // The terminating NUL is handed over too: only it tells json-c that a
    // number or word at the very end of the text is complete.
    json_object* parsed = json_tokener_parse_ex(tokener, chars, (int)(length + 1));
    const bool failed = json_tokener_get_error(tokener) != json_tokener_success;
    const size_t end = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    if (end < length) {
        json_object_put(parsed);
        char message[128];
        snprintf(message, sizeof message, "JSON.parse - unexpected non-whitespace character at pos %d of input", (int)end);
        return JS_ThrowSyntaxError(message);
    }
    if (failed) return JS_ThrowSyntaxError("JSON.parse - error parsing input data");
    JS_JsonToValue(parsed, result);
    json_object_put(parsed);
}

void JS_JSON_Stringify(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    JS_JsonConversionBegin();
    json_object* json = ValueToJSON(argc >= 1 ? args[0] : RValue());
    if (JS_JsonConversionRefused()) {
        json_object_put(json);
        return JS_ThrowTypeError("JSON.stringify - the value contains itself or nests too deeply");
    }
    // The runtime's JSON text, as json_encode writes it ("%f" numbers).
    std::string text;
    JsonWriteText(json, text);
    json_object_put(json);
    JS_SetString(result, text.c_str());
}

void JS_InitJSONObject(ZZObjectBase* global) {
    ZZObjectBase* json = JS_NewStandardObject(JS_CLASS_OBJECT);
    JS_DefineMethod(json, "parse", JS_JSON_Parse, 0, JS_ATTR_HIDDEN);
    JS_DefineMethod(json, "stringify", JS_JSON_Stringify, 0, JS_ATTR_HIDDEN);
    global->AddPropertyObject("JSON", json, 0);
}
