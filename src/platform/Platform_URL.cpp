/*
 * Opens web addresses, and the game's own files, through OpenURL for the url_* built-ins. A text
 * without a scheme is looked up as a saved or included file and turned into a file URI; other
 * addresses go through as written, except file URIs given by the game, which are refused.
 */
#include "platform/Platform_URL.h"

#include <strings.h>

#include <climits>
#include <cstring>
#include <string>

#include "base/Error.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "io/Launch.h"
#include "io/LoadSave.h"
#include "platform/BuiltinTables.h"

namespace {

// A name without a scheme: no ':' at all, or a drive letter's.
bool NamesAFile(const char* address) {
    const char* colon = strchr(address, ':');
    return !colon || colon == address + 1;
}

// The file URI of a saved or included file; empty when it is neither. Paths
// here are absolute, so the URI gets its empty host: file:///...
std::string FileAddress(const char* name) {
    char path[PATH_MAX];
    // A saved file wins over an included one of the same name.
    const bool found = (LoadSave_SaveFileExists(name) && LoadSave_SavePath(path, sizeof path, name)) ||
                       (LoadSave_BundleFileExists(name) && LoadSave_BundlePath(path, sizeof path, name));
    return found ? std::string("file://") + path : std::string();
}

}  // namespace

void F_UrlOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Set first, so that each error return below leaves 0 as the result.
    SetReal(result, 0);
    if (argc != 1) return ShowRuntimeError("Illegal argument count", false);
    if (args[0].Kind() != VALUE_STRING) return ShowRuntimeError("Illegal argument type", false);
    const char* address = ValueStringText(args[0]);
    if (!address) address = "";
    if (NamesAFile(address)) {
        const std::string file = FileAddress(address);
        if (file.empty())
            return ShowRuntimeError(
                "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
                "included file.",
                false);
        return SetReal(result, OpenURL(file.c_str()));
    }
    // Compared without regard to case, so "FILE:/..." is refused too.
    if (strncasecmp(address, "file:/", 6) == 0) return ShowRuntimeError("file URI protocol not support.", false);
    SetReal(result, OpenURL(address));
}

void F_UrlOpenExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // F_UrlOpen insists on exactly one argument, so the count is cut to 1; 0 stays 0 and still
    // raises its error.
    F_UrlOpen(result, self, other, argc > 0 ? 1 : 0, args);
}

void F_UrlOpenFull(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    F_UrlOpen(result, self, other, argc > 0 ? 1 : 0, args);
}

void F_UrlGetDomain(RValue& result, CInstance*, CInstance*, int, RValue*) {
    FreeRValue(result);
    ZZCreateString(result, "localhost");
}

std::span<const BuiltinRow> PlatformURLBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"Zizzle_OpenURL", F_UrlOpen, 1, 0},
        {"Zizzle_OpenURL_ext", F_UrlOpenExt, 2, 0},
        {"Zizzle_OpenURL_full", F_UrlOpenFull, 3, 0},
        {"url_open", F_UrlOpen, 1, 0},
        {"url_open_ext", F_UrlOpenExt, 2, 0},
        {"url_open_full", F_UrlOpenFull, 3, 0},
        {"url_get_domain", F_UrlGetDomain, 1, 0},
    };
    return rows;
}
