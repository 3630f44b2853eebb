#include "scriptobject/JS_Error.h"

#include "base/Error.h"

void JS_ThrowTypeError(const char* message) { ZZError("TypeError: %s", message); }

void JS_ThrowRangeError(const char* message) { ZZError("RangeError: %s", message); }

void JS_ThrowReferenceError(const char* message) { ZZError("ReferenceError: %s", message); }
