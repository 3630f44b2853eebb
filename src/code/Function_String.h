// Conversion and string built-ins (entered by the math group's registration).
#pragma once

#include "base/RValue_Getters.h"

// The text form of a value in a new allocator block; the caller frees it.
char* ValueToNewString(const RValue& value);
// The last character of the text equal to c1 or c2 (the terminating NUL is
// compared first), null when none is. c1 and c2 are taken as signed bytes, so
// only characters below 128 can match.
const char* FindLastOfUtf8(const char* text, char c1, char c2);

BUILTIN_ROUTINE(F_Real);
BUILTIN_ROUTINE(F_String);
BUILTIN_ROUTINE(F_Int64);
BUILTIN_ROUTINE(F_Ptr);
BUILTIN_ROUTINE(F_StringFormat);
BUILTIN_ROUTINE(F_Chr);
BUILTIN_ROUTINE(F_AnsiChar);
BUILTIN_ROUTINE(F_Ord);
BUILTIN_ROUTINE(F_StringLength);
BUILTIN_ROUTINE(F_StringPos);
BUILTIN_ROUTINE(F_StringCopy);
BUILTIN_ROUTINE(F_StringCharAt);
BUILTIN_ROUTINE(F_StringOrdAt);
BUILTIN_ROUTINE(F_StringByteLength);
BUILTIN_ROUTINE(F_StringByteAt);
BUILTIN_ROUTINE(F_StringSetByteAt);
BUILTIN_ROUTINE(F_StringDelete);
BUILTIN_ROUTINE(F_StringInsert);
BUILTIN_ROUTINE(F_StringLower);
BUILTIN_ROUTINE(F_StringUpper);
BUILTIN_ROUTINE(F_StringRepeat);
BUILTIN_ROUTINE(F_StringLetters);
BUILTIN_ROUTINE(F_StringDigits);
BUILTIN_ROUTINE(F_StringLettersDigits);
BUILTIN_ROUTINE(F_StringReplace);
BUILTIN_ROUTINE(F_StringReplaceAll);
BUILTIN_ROUTINE(F_StringCount);
BUILTIN_ROUTINE(F_StringHashToNewline);
