/*
 * Converts case and formats times with the C library's _l calls, which take the locale as an
 * argument; UserLocale makes that one object on first use and keeps it.
 */
#include "host/Locale.h"

#include <clocale>
#include <ctime>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace {

// Made once from the environment (LANG, LC_ALL, ...); the "C" locale when
// the environment names one that is not installed.
locale_t UserLocale() {
    static const locale_t user = [] {
        locale_t made = newlocale(LC_ALL_MASK, "", (locale_t)0);
        return made ? made : newlocale(LC_ALL_MASK, "C", (locale_t)0);
    }();
    return user;
}

}  // namespace

uint32_t Host_LocaleToUpper(uint32_t c) {
    const locale_t user = UserLocale();
    // Digits, capitals and the like come back unchanged, and so does every character when no
    // locale could be made.
    if (!user || !iswlower_l((wint_t)c, user)) return c;
    return (uint32_t)towupper_l((wint_t)c, user);
}

uint32_t Host_LocaleToLower(uint32_t c) {
    const locale_t user = UserLocale();
    if (!user || !iswupper_l((wint_t)c, user)) return c;
    return (uint32_t)towlower_l((wint_t)c, user);
}

size_t Host_LocaleFormatTime(char* buffer, size_t size, const char* format, const tm* fields) {
    const locale_t user = UserLocale();
    // Must come before the write below, which needs room for one byte.
    if (size == 0) return 0;
    buffer[0] = 0;
    return user ? strftime_l(buffer, size, format, fields, user) : strftime(buffer, size, format, fields);
}
