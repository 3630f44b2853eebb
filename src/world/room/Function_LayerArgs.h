// What every layer built-in shares: the room it acts on, its argument-count
// check, the layer and element arguments, and the reports of things not
// found. Used by the layer, element, tilemap and tile built-in modules.
#pragma once
#include <cstdint>
#include <span>

#include "base/Builtin.h"
#include "world/room/Layer_Main.h"

struct RValue;

namespace layer_args {

// The room the built-ins act on: the target room when it exists, else the
// current room (null when there is none).
CRoom* Room();

// False, with "<name>() - wrong number of arguments" shown as a non-fatal
// error, when argc is not expected.
bool CountIs(int argc, int expected, const char* name);
// The same with the name in double quotes.
bool CountIsQuoted(int argc, int expected, const char* name);
// The same with a message of its own.
bool CountOr(int argc, int expected, const char* message);

// The layer an argument names: by name (ignoring case) for a string, else by id.
CLayer* LayerArg(CRoom* room, RValue* args, int index);
// The element an argument's id names in the room, when it is of that kind
// (any kind for 0); its layer in *layer when asked.
CLayerElement* ElementArg(CRoom* room, RValue* args, int index, int32_t kind, CLayer** layer = nullptr);

// Prints the text as given on the release console.
void NotFound(const char* text);

// A new element joins the layer; it is readied only on the running room.
int32_t AddNewElement(CRoom* room, CLayer* layer, CLayerElement* element);
// layer_*_destroy: the element of any kind goes; an emptied dynamic layer with it.
void DestroyElement(RValue& result, int argc, RValue* args, const char* name);

}  // namespace layer_args
