// The user's default locale, for the few conversions that follow it: case
// mapping of non-ASCII characters and the locale's date and time text.
// Nothing here changes the process locale.
#pragma once
#include <cstddef>
#include <cstdint>

struct tm;

// The character's upper- or lower-case form in the user's locale when the
// locale classes it as lower or upper case; otherwise the character itself.
uint32_t Host_LocaleToUpper(uint32_t c);
uint32_t Host_LocaleToLower(uint32_t c);
// strftime in the user's locale; the bytes written (0 when they do not fit).
size_t Host_LocaleFormatTime(char* buffer, size_t size, const char* format, const tm* fields);
