// JSON text and containers: a map (with its nested lists and maps) to JSON
// text and back, over json-c. Objects become maps, arrays lists, each stored
// in its holder as a handle marked as a nested map or list.
#pragma once
#include <cstdint>
#include <string>

#include "base/RValue.h"

struct json_object;
class CDS_Map;
class CDS_List;
class CInstance;

// The JSON member name of a map key: its text, or a number truncated to an
// integer (written into buffer); false for a key with no JSON form, whose
// member is left out.
bool JsonMemberName(const RValue& key, char* buffer, size_t size, const char** name);
// A JSON scalar as a value; objects and arrays leave the value unchanged.
void JSONToValue(json_object* json, RValue& out);
// An integer json-c read, as a number: one past int64's top is kept as the
// unsigned 64-bit value json-c holds for it (its signed read clamps).
double JsonIntegerNumber(json_object* integer);

// New containers from parsed JSON; the handles of nested containers are taken
// before their holder's.
int32_t JSONObjectToNewMap(json_object* object);
void JSONObjectFillMap(json_object* object, CDS_Map* map);
// With a member name the array is that member of the given object.
int32_t JSONArrayToNewList(json_object* value, const char* member);
void JSONArrayFillList(json_object* value, const char* member, CDS_List* list);

// Moves over at most count white-space bytes by step (+1 or -1).
const char* SkipSpaces(const char* p, int step, int64_t count);

// A text as a quoted JSON string: quotes, backslashes and control characters
// escaped, and "/" as "\/" unless escapeSlash is false.
void JsonWriteString(const char* s, std::string& out, bool escapeSlash = true);

// The text json_encode writes for a json-c value: "{ \"a\": 1.000000 }".
void JsonWriteText(json_object* value, std::string& out);

// The JSON text of a live map into an owned allocator text (the old text is
// freed); nothing changes for a handle that names no map.
void DsMap_ToJsonText(int32_t handle, char** text);
// A strictly parsed JSON object text made into a new map (handle < 0; its
// handle is the result) or filling the map of the handle (result -1); -1 for
// a text that is not a JSON object.
int32_t DsMap_CreateFromJson(const char* text, int32_t handle);
// What json_decode does with a text: the handle of a new map, or -1. Most
// texts are read straight into containers (base/JsonReader); the rest, and
// the reading that decides them, go through json-c's tree.
int32_t JsonDecodeText(const char* text);
int32_t JsonDecodeTextWithJsonC(const char* text);

void F_JsonEncode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JsonDecode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
