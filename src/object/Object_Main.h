// Object definitions.
#pragma once

// The name of an object definition, "<undefined>" when there is none.
const char* Object_Name(int index);
// Frees every object definition.
void Object_Free();
