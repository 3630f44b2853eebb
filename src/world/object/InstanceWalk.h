// The one instance walker the script engine uses for with-statements,
// variable targets and object lookups.
#pragma once
#include <cstdint>

struct InstanceWalker;

// The walker over the current room, the object lists and the change lists.
const InstanceWalker& Instance_Walker();

// The name of an object index; null when it names none or has no name.
const char* Object_NameOrNull(int32_t objectIndex);
