/*
 * Duplicates the host's variable text so that the caller owns it.
 */
#include "base/EnvironmentVariable.h"

#include "base/RValue.h"
#include "host/Environment.h"

char* GetEnvironmentVariableUTF8(const char* name) {
    return DuplicateString(Host_GetEnvironmentVariable(name));
}
