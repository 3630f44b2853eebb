/*
 * Collects a description of the machine and the game as JSON text and sends it in the address of
 * one HTTP GET. Platform_SendUsageReport first checks the flag in the game's header block and the
 * endpoint from options.ini, and gathers nothing unless both are there. The text is then
 * compressed, Base64-encoded and percent-encoded, and two bytes of a salted MD5 go along as a
 * check value.
 */
#include "platform/Platform_UsageReport.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/Hashes.h"
#include "base/Json.h"
#include "base/MemoryManager.h"
#include "base/Random.h"
#include "base/Text.h"
#include "code/GameHeader.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_DisplayAdapters.h"
#include "host/Compress.h"
#include "host/SystemInfo.h"
#include "host/audio/AudioDevice.h"
#include "io/HTTP_Request.h"
#include "io/IniFile.h"
#include "io/LoadSave.h"
#include "platform/Function_Platform.h"
#include "platform/Platform_OS.h"
#include "sound/Audio_Main.h"
#include "window/Gamepad_Class.h"

namespace {

// Hashed before and after the data; the service holds the same two.
const char SALT_BEFORE[] = "KORVA";
const char SALT_AFTER[] = "NEUSE";

std::string Hex(const uint8_t* bytes, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += StringPrintf("%02x", bytes[i]);
    return text;
}

std::string Md5Hex(const std::string& text) {
    MD5Context md5;
    MD5Init(&md5);
    MD5Update(&md5, text.data(), text.size());
    MD5Final(&md5);
    return Hex(md5.digest, 16);
}

// Appends one key and its value, numbers included, as text. The separator comes from the caller,
// so that the last field can pass a blank and leave no comma before the closing brace.
void Field(std::string& report, const char* key, const std::string& value, const char* separator) {
    // Machine texts (adapter names, the game's name) may hold quotes or
    // control characters: the value is escaped so the report stays JSON.
    report += StringPrintf("\"%s\" : ", key);
    JsonWriteString(value.c_str(), report, false);
    report += separator;
}

std::string MachineIdentifier() {
    char* guid = nullptr;
    GetMachineGuid(&guid);
    // The text is copied before guid is freed, so the caller owns nothing that needs MemFree.
    std::string text = guid ? guid : "NOT SUPPORTED";
    MemFree(guid);
    return text;
}

std::string OsVersion() {
    const double v = GetOSVersion();
    // A whole number is shown in hex, which keeps major and minor apart: 6.1 arrives as 6 * 65536
    // + 1 = 393217 and gives 0x00060001. The step through int64_t makes the unreadable version,
    // -1, wrap to 0xffffffff; a negative double cast straight to uint32_t would be undefined.
    if (v == std::floor(v)) return StringPrintf("0x%08x", (uint32_t)(int64_t)v);
    return StringPrintf("%f", v);
}

std::string Monitors() {
    std::string list;
    // Adapters are listed from the last to the first, after their count; each entry ends with its
    // own bracket and nothing stands between two entries.
    for (int32_t i = g_AdapterCount - 1; i >= 0; --i) {
        const AdapterRecord& a = g_Adapters[i];
        list += StringPrintf("(%d,%d,%d,%d,'%s',0x%08x,)", (int)a.desktopWidth, (int)a.desktopHeight,
                       (int)a.desktopRefreshRate, (int)a.desktopBitsPerPixel, a.description, 0u);
    }
    return StringPrintf("%d,", (int)g_AdapterCount) + list;
}

std::string Gamepads() {
    const int32_t slots = Gamepad_Count();
    uint32_t mask = 0;
    std::string list;
    for (int32_t i = 0; i < slots; ++i) {
        const Gamepad* pad = Gamepad_At(i);
        const uint32_t connected = pad && pad->connected ? 1 : 0;
        mask |= connected;
        if (connected) list += StringPrintf("(%d,%d),", pad->buttonCount, pad->axisCount);
        // The shift also runs after the last slot, so bit 0 of the result stays clear and slot i
        // of n ends up in bit n - i. With four slots, pads in the first and the last give 0x12.
        mask <<= 1;
    }
    return StringPrintf("%d,0x%08x,", (int)slots, mask) + list;
}

std::string Endpoint() {
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadBundleFile("options.ini", &length);
    if (!bytes) return {};
    std::string text((const char*)bytes, (size_t)length);
    MemFree(bytes);
    IniFile ini;
    ini.LoadFromString(text.c_str());
    const char* endpoint = ini.ReadString("Usage", "Endpoint", "");
    return endpoint && strncmp(endpoint, "https://", 8) == 0 ? endpoint : "";
}

}  // namespace

std::string URLEncode(const std::string& text) {
    std::string out;
    // The bytes are taken as unsigned because isalnum is undefined for negative values. Base64's
    // "+", "/" and "=" become %2B, %2F and %3D, which a query string would otherwise read
    // differently.
    for (unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out += (char)c;
        else
            out += StringPrintf("%%%02X", c);
    }
    return out;
}

std::string UsageReport_Text() {
    const uint8_t* block = g_GameHeader.usageReportBlock;
    std::string t = "{";
    Field(t, "mID", Md5Hex(MachineIdentifier()), ", ");
    Field(t, "mUS", Hex(g_GameHeader.identifier, 16), ", ");
    // The first four bytes of the block are the flag that Platform_SendUsageReport tests, so the
    // 16 bytes wanted here start at 4. Without a block, 32 zeros keep the field at the same width.
    Field(t, "mKV", block ? Hex(block + 4, 16) : std::string(32, '0'), ", ");
    Field(t, "gN", g_GameHeader.gameName ? g_GameHeader.gameName : "", ", ");
    Field(t, "gV", StringPrintf("%d.%d.%d.%d", (int)g_GameHeader.majorVersion, (int)g_GameHeader.minorVersion,
                          (int)g_GameHeader.release, (int)g_GameHeader.build), ", ");
    Field(t, "osT", StringPrintf("%d", (int)GetOSType()), ", ");
    Field(t, "osV", OsVersion(), ", ");
    Field(t, "osL", GetOSLanguage(), ", ");
    char* region = GetOSRegion();
    Field(t, "osR", region ? region : "", ", ");
    MemFree(region);
    Field(t, "cpu", Host_ProcessorBrand(), ",");
    uint32_t cores = 0, logical = 0;
    GetProcessorCounts(&cores, &logical);
    Field(t, "cpuN", StringPrintf("%d,%d", (int)cores, (int)logical), ",");
    // "64" names a 32-bit process under a 64-bit system, as the field always has.
    Field(t, "w64", Host_Is32BitProcessOn64BitSystem() ? "64" : "32", ",");
    uint64_t available = 0;
    int load = 0;
    Host_MemoryStatus(&available, &load);
    Field(t, "phyM", StringPrintf("0x%016llx", (unsigned long long)available), ",");
    Field(t, "ldM", StringPrintf("%d", load), ",");
    Field(t, "mon", Monitors(), ",");
    Field(t, "win", StringPrintf("%d,%d", g_DeviceState.clientWidth, g_DeviceState.clientHeight), ", ");
    Field(t, "dpi", StringPrintf("%.2f,%.2f", GetDisplayDPIX(), GetDisplayDPIY()), ", ");
    Field(t, "micN", StringPrintf("%d", (int)audio::Capture().Names().size()), ", ");
    const char* output = Audio_GetOutputDeviceName();
    Field(t, "aud", output ? output : "", ", ");
    Field(t, "gpad", Gamepads(), " ");
    return t + "}";
}

std::string UsageReport_Address(const std::string& endpoint, const std::string& text, int draw) {
    const std::vector<uint8_t> packed = Host_ZlibCompress(text.data(), text.size(), 9);
    std::string base64(Base64EncodedSize(packed.size()), '\0');
    Base64Encode(packed.data(), packed.size(), base64.data());
    // Cut at the terminating zero, so that spare bytes of the buffer enter neither the hash nor
    // the address.
    base64.resize(strlen(base64.c_str()));
    MD5Context md5;
    MD5Init(&md5);
    // The hash covers the Base64 text before percent-encoding. The length 5 leaves out the salt's
    // terminating zero.
    MD5Update(&md5, SALT_BEFORE, 5);
    MD5Update(&md5, base64.data(), base64.size());
    MD5Update(&md5, SALT_AFTER, 5);
    MD5Final(&md5);
    // Two neighbouring digest bytes are sent as four hex digits. The largest draw, 11, takes bytes
    // 11 and 12, well inside the 16 of the digest.
    return endpoint + "/pingback?data=" + URLEncode(base64) + "&validate=" + Hex(md5.digest + draw, 2);
}

// Keeps no record of having run, so sending just once is up to the caller.
void Platform_SendUsageReport() {
    const uint8_t* block = g_GameHeader.usageReportBlock;
    uint32_t flag = 0;
    // Copied rather than read through a cast, since a byte pointer need not be aligned for a
    // uint32_t. A missing block leaves the flag 0.
    if (block) memcpy(&flag, block, sizeof flag);
    if (!flag) return;
    const std::string endpoint = Endpoint();
    if (endpoint.empty()) return;
    const int draw = (int)RandomInt(12);
    HttpGet(UsageReport_Address(endpoint, UsageReport_Text(), draw).c_str(), 0, nullptr, nullptr, nullptr);
}
