// The runtime's answers about the machine: operating system, language and
// region, display density, network, processors and the machine identifier.
// Every query degrades to a fixed answer instead of failing.
#pragma once
#include <cstdint>

// 0: the runtime reports itself as os_windows, the platform its games target.
double GetOSType();
// The kernel's major * 65536 + minor; -1 when it cannot be read.
double GetOSVersion();
// The language code of the user's locale as the language table knows it;
// "--" when the table does not.
const char* GetOSLanguage();
// The region of the user's locale ("DK"), a new text (MemFree); "" when none.
char* GetOSRegion();
// 96 when the display cannot be asked.
float GetDisplayDPIX();
float GetDisplayDPIY();
bool IsNetworkConnected();
// A new text (MemFree): the machine identifier, "NOT SUPPORTED" without one.
void GetMachineGuid(char** out);
// A new ds_map of the video adapters' names and identifiers (empty until
// the graphics device reports its adapters); its handle.
int32_t GetOSInfoMap();
void GetProcessorCounts(uint32_t* cores, uint32_t* logical);

// The language code for a locale name ("hsb_DE.UTF-8" gives "dsb"); "--"
// for a language the table does not hold.
const char* LanguageCodeForLocale(const char* locale);

