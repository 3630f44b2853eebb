// Native shared libraries that a game brings along: loading, symbol lookup
// and release, over the system's dynamic loader.
#pragma once

struct HostLibrary;

// Loads the library at path (a name without a slash goes through the
// system's library search); null when it cannot be loaded, with the system's
// error number in *errorCode.
HostLibrary* Host_LoadLibrary(const char* path, int* errorCode);
// The address of an exported symbol; null when the library has none.
void* Host_FindSymbol(HostLibrary* library, const char* name);
// Releases one load of the library.
void Host_FreeLibrary(HostLibrary* library);
