// The String object: the constructor with fromCharCode, String objects that
// read their characters by index, and String.prototype's methods, which
// count positions in UTF-16 units (split and replace in bytes).
#pragma once

#include "base/Builtin.h"

class ZZObjectBase;

// Makes String.prototype, its methods and the constructor.
void JS_InitStringObject();
// Lists a String object's index placeholders where they would have stood
// had they been made with it, and clears its flag that they are unlisted.
void JS_String_ListIndices(ZZObjectBase* object);

// The hook of String objects: an index name reads its one-unit string.
void JS_String_GetOwnProperty(ZZObjectBase* object, RValue& result, const char* name);

void JS_String_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_FromCharCode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_CharAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_CharCodeAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Concat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_IndexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_LastIndexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_LocaleCompare(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Replace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Slice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Split(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Substring(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_ToLowerCase(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_ToUpperCase(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Trim(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
