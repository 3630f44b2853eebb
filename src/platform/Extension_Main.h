// Extension packages declared by the game image: their loading, the
// definition of their functions, calls by extension id, and the
// initialisation and finalisation functions run at the game's start and end.
#pragma once
#include <cstdint>

class CExtensionPackage;
struct RValue;

// Reads the EXTN chunk payload into the package list; false, with the chunk
// failure reported, when a record lies outside the image.
bool Extension_Load(const uint8_t* payload, uint32_t length);
// Empties the package list (an image without the chunk has none); the end
// of a run drops the last game's.
void Extension_Clear();
// The package slots (a slot left out or dropped is null).
int Extension_PackageCount();
const CExtensionPackage* Extension_Package(int index);
// The extension id of the first function of that name, packages in order;
// -1 when none has one.
int Extension_FindFunction(const char* name);
// Drops the maker's own package and defines every function of the others as
// a DLL function, reachable by its extension id. Always true.
bool Extension_Prepare();
// Calls the extension function of an extension id (function id - 500000)
// with argc values; false when the id has no function (result untouched).
bool Extension_Call(int32_t index, int32_t argc, RValue* args, RValue& result);
// Runs each file's initialisation function; false when one is missing or
// its script fails (the game is then ended).
bool Extension_RunInitFunctions();
// The same for the finalisation functions at the game's end.
bool Extension_RunFinalFunctions();
