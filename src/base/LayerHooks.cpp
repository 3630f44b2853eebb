/*
 * Fills g_BaseHooks with defaults, so the base layer can call a hook without a null test before
 * others are installed.
 */
#include "base/LayerHooks.h"

#include <cstdio>


namespace {

const char* NoFunction() { return nullptr; }
void MarkNothing(const RValue&, uint8_t*, int32_t) {}
const char* NoObjectName(int32_t) { return nullptr; }
void Nothing() {}
void DropText(const char*) {}
bool NotShown(const char*) { return false; }
void PlainHeadline(char* out, size_t size, const char* message, bool fatal) {
    snprintf(out, size, "%sERROR:\n\n\n%s", fatal ? "FATAL " : "", message);
}
void NoCallChain(tagIConsole&) {}
bool NoSaveArea(const char*, const void*, int) { return false; }
// The length is zeroed along with the null result, so a caller never reads an unset length.
uint8_t* NoSaveFile(const char*, int32_t* length) {
    *length = 0;
    return nullptr;
}
bool NameAsGiven(char* out, int size, const char* fileName) {
    snprintf(out, (size_t)size, "%s", fileName);
    return true;
}
void NoProfilerReport(const CProfiler&) {}
void NoDebugger(bool) {}
void DropTag(DebuggerTagKind, const char*, ...) {}
bool NoRoom(int32_t*) { return false; }

}  // namespace

// Entries are matched by position to the members of BaseHooks; four hooks share the type of
// Nothing, so swapping entries among them would still compile.
BaseHooks g_BaseHooks = {
    NoFunction, MarkNothing, NoObjectName, Nothing, DropText, NotShown, NoDebugger, DropTag,
    PlainHeadline, NoCallChain, Nothing, Nothing, Nothing, NoSaveArea, NoSaveFile, NameAsGiven, NoProfilerReport,
    NoRoom,
};
