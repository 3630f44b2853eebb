#include "host/DynamicLibrary.h"

#include <dlfcn.h>

#include <cerrno>

HostLibrary* Host_LoadLibrary(const char* path, int* errorCode) {
    errno = 0;
    void* handle = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    // The loader keeps its reason as text; the number is what errno says, or
    // ENOENT when it says nothing.
    if (!handle && errorCode) *errorCode = errno ? errno : ENOENT;
    return static_cast<HostLibrary*>(handle);
}

void* Host_FindSymbol(HostLibrary* library, const char* name) {
    if (!library || !name) return nullptr;
    return dlsym(library, name);
}

void Host_FreeLibrary(HostLibrary* library) {
    if (library) dlclose(library);
}
