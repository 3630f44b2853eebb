/*
 * Answers questions about the machine the game runs on: system version, language, region, display
 * density, network, processors and graphics adapters. Most answers come from a Host_ call made at
 * the time of asking, with a fallback value where the host has none. Language goes through a
 * static table, first from locale text to identifier and then from identifier to code. The adapter
 * report is built as a ds_map from the global adapter list.
 */
#include "platform/Platform_OS.h"

#include <cstring>
#include <string>

#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/DsMapBuilders.h"
#include "graphics/GR_DisplayAdapters.h"
#include "host/Environment.h"
#include "host/SystemInfo.h"

namespace {

struct LanguageCode {
    uint32_t identifier;
    const char* code;
};

// The primary language identifiers and their codes; the first row of an
// identifier wins (46 is "dsb" before "hsb").
const LanguageCode LanguageCodeTable[] = {
    {54, "af"},   {28, "sq"},  {132, "gsw"}, {94, "am"},  {1, "ar"},    {43, "hy"},   {77, "as"},   {44, "az"},
    {109, "ba"},  {45, "eu"},  {35, "be"},   {69, "bn"},  {126, "br"},  {2, "bg"},    {146, "ku"},  {92, "chr"},
    {3, "ca"},    {4, "zh"},   {131, "co"},  {26, "hr"},  {5, "cs"},    {6, "da"},    {140, "prs"}, {101, "dv"},
    {19, "nl"},   {9, "en"},   {37, "et"},   {56, "fo"},  {100, "fil"}, {11, "fi"},   {12, "fr"},   {98, "fy"},
    {86, "gl"},   {55, "ka"},  {7, "de"},    {8, "el"},   {111, "kl"},  {71, "gu"},   {104, "ha"},  {117, "haw"},
    {13, "he"},   {57, "hi"},  {14, "hu"},   {15, "is"},  {112, "ig"},  {33, "id"},   {93, "iu"},   {60, "ga"},
    {52, "xh"},   {53, "zu"},  {16, "it"},   {17, "ja"},  {75, "kn"},   {63, "kk"},   {83, "kh"},   {134, "qut"},
    {135, "rw"},  {87, "kok"}, {18, "ko"},   {64, "ky"},  {84, "lo"},   {38, "lv"},   {39, "lt"},   {46, "dsb"},
    {110, "lb"},  {47, "mk"},  {62, "ms"},   {76, "ml"},  {58, "mt"},   {129, "mi"},  {122, "arn"}, {78, "mr"},
    {124, "moh"}, {80, "mn"},  {97, "ne"},   {20, "no"},  {130, "oc"},  {72, "or"},   {99, "ps"},   {21, "pl"},
    {22, "pt"},   {103, "ff"}, {70, "pa"},   {107, "quz"}, {24, "ro"},  {23, "rm"},   {25, "ru"},   {133, "sah"},
    {59, "smn"},  {79, "sa"},  {108, "nso"}, {50, "tn"},  {91, "si"},   {27, "sk"},   {36, "sl"},   {10, "es"},
    {65, "sw"},   {29, "sv"},  {90, "syr"},  {40, "tg"},  {95, "tzm"},  {73, "ta"},   {68, "tt"},   {74, "te"},
    {30, "th"},   {81, "bo"},  {115, "ti"},  {31, "tr"},  {66, "tk"},   {34, "uk"},   {46, "hsb"},  {32, "ur"},
    {128, "ug"},  {67, "uz"},  {3, "ca"},    {42, "vi"},  {82, "cy"},   {136, "wo"},  {120, "ii"},  {106, "yo"},
};

// The language part of a locale name: "da" of "da_DK.UTF-8".
std::string LanguageOf(const char* locale) {
    // A null locale becomes empty text, which matches no table row and so ends as "--". With no
    // separator, find_first_of gives npos and substr keeps the whole name.
    std::string name = locale ? locale : "";
    return name.substr(0, name.find_first_of("_.@"));
}

// Scans from the top, so the order of the table's rows decides between duplicates.
const char* CodeForIdentifier(uint32_t identifier) {
    for (const LanguageCode& row : LanguageCodeTable)
        if (row.identifier == identifier) return row.code;
    return "--";
}

}  // namespace

double GetOSType() { return 0.0; }

double GetOSVersion() {
    int major = 0, minor = 0;
    if (!Host_KernelVersion(&major, &minor)) return -1.0;
    // Major goes above the low 16 bits: version 6.8 gives 6 * 65536 + 8 = 393224. The -1 for
    // failure cannot collide with a real version.
    return (double)major * 65536.0 + (double)minor;
}

// Goes through the identifier instead of returning the matched row's code, so codes sharing an
// identifier give one answer: "hsb_DE" matches 46 and returns "dsb". The match is case-sensitive.
// The result points to static text and must not be freed.
const char* LanguageCodeForLocale(const char* locale) {
    std::string language = LanguageOf(locale);
    for (const LanguageCode& row : LanguageCodeTable)
        if (language == row.code) return CodeForIdentifier(row.identifier);
    return "--";
}

const char* GetOSLanguage() { return LanguageCodeForLocale(Host_LocaleName().c_str()); }

char* GetOSRegion() {
    std::string locale = Host_LocaleName();
    size_t underscore = locale.find('_');
    std::string region = underscore == std::string::npos ? std::string()
                                                         : locale.substr(underscore + 1, locale.find_first_of(".@", underscore) - underscore - 1);
    // For "da_DK.UTF-8" the underscore is at 2 and the dot at 5, so 5 - 2 - 1 = 2 characters,
    // "DK", are kept. Without a suffix the length is huge and substr clamps it to the end. The
    // text is duplicated because region dies on return.
    return DuplicateString(region.c_str());
}

float GetDisplayDPIX() {
    float x = 0, y = 0;
    // Each axis falls back to 96 on its own, when the query fails or its value is not positive.
    return Host_DisplayDPI(&x, &y) && x > 0 ? x : 96.0f;
}

float GetDisplayDPIY() {
    float x = 0, y = 0;
    return Host_DisplayDPI(&x, &y) && y > 0 ? y : 96.0f;
}

bool IsNetworkConnected() { return Host_NetworkConnected(); }

void GetProcessorCounts(uint32_t* cores, uint32_t* logical) {
    unsigned c = 0, l = 0;
    Host_ProcessorCounts(&c, &l);
    *cores = c;
    *logical = l;
}

void GetMachineGuid(char** out) {
    // A null identifier and an empty one are treated alike.
    const char* identifier = GetMachineIdentifier();
    *out = DuplicateString(identifier && *identifier ? identifier : "NOT SUPPORTED");
}

namespace {

std::string AdapterKey(int n, const char* field) { return "video_adapter_" + std::to_string(n) + "_" + field; }

std::string NarrowName(const char16_t* wide) {
    std::string name;
    // Works per UTF-16 unit, so a character stored as a surrogate pair becomes two question marks.
    // The 511 limit ends the loop even when no terminator is found.
    for (size_t i = 0; i < 511 && wide[i]; ++i) name += wide[i] < 0x80 ? (char)wide[i] : '?';
    return name;
}

}  // namespace

// The host reports no driver version or device identifier for an adapter:
// those keys read 0 and the empty identifier, so scripts still find them.
int32_t GetOSInfoMap() {
    // Must come before the loop, which reads the global adapter count and records.
    EnumerateAdapters();
    const int32_t map = DsMap_Create();
    for (int n = 0; n < g_AdapterCount; ++n) {
        const AdapterRecord& adapter = g_Adapters[n];
        DsMap_AddString(map, AdapterKey(n, "name").c_str(), adapter.description);
        DsMap_AddString(map, AdapterKey(n, "device_name").c_str(), NarrowName(adapter.deviceName).c_str());
        DsMap_AddReal(map, AdapterKey(n, "driver_version_high").c_str(), 0);
        DsMap_AddReal(map, AdapterKey(n, "driver_version_low").c_str(), 0);
        DsMap_AddString(map, AdapterKey(n, "device_identifier").c_str(), "{00000000-0000-0000-0000-000000000000}");
    }
    // The map is not destroyed here, so its id passes to the caller. With no adapters it has no
    // entries.
    return map;
}
