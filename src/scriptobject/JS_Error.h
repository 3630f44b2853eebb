// Errors that native code of the script object runtime raises for scripts.
#pragma once

// Until scripts can catch what is thrown, each of these reports the error,
// named by its kind ("TypeError: ..."), as a runtime error.
void JS_ThrowTypeError(const char* message);
void JS_ThrowRangeError(const char* message);
void JS_ThrowReferenceError(const char* message);
