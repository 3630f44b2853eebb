#include "host/Environment.h"

#include <cstdlib>

const char* Host_GetEnvironmentVariable(const char* name) {
    return name ? getenv(name) : nullptr;
}
