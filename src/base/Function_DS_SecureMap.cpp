// ds_map_secure_save, ds_map_secure_load and their buffer forms.
#include "base/Function_DS_SecureMap.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/BuiltinTables.h"
#include "base/Function_DS_Args.h"
#include "base/Function_DS_Routines.h"
#include "base/Hashes.h"
#include "base/IBuffer.h"
#include "base/Json.h"
#include "base/LayerHooks.h"
#include "host/Environment.h"

namespace {

// The two digests' texts: the identifier with a 3-digit number spliced in at
// a position its own bytes choose, and the same text read backwards.
std::string SplicedIdentifier(const std::string& id) {
    // The sum wraps at 32 bits, and its remainder picks the splice position. For "AB" it is 65 *
    // 31 + 66 = 2081, so the position is 2081 % 2 = 1, the byte there is 0x42, the position is
    // odd, 0x42 ^ 0x5C = 30, and the result is "A030B". An empty identifier gives "163".
    uint32_t sum = 0;
    for (unsigned char c : id) sum = sum * 31 + c;
    const size_t position = id.empty() ? 0 : sum % id.size();
    const unsigned char picked = id.empty() ? 0 : (unsigned char)id[position];
    const unsigned mixed = picked ^ (position & 1 ? 0x5Cu : 0xA3u);
    // A byte XORed with either constant stays within 0 to 255, so three digits and the terminator
    // fill the array exactly.
    char number[4];
    snprintf(number, sizeof number, "%03u", mixed);
    std::string spliced = id;
    spliced.insert(position, number);
    return spliced;
}

// A change to the hashed length or to the order of the words changes the keys, and content saved
// before it then fails CheckMachineKey.
void Digest(const std::string& text, uint32_t words[5]) {
    SHA1Context context;
    SHA1Reset(&context);
    SHA1Input(&context, text.c_str(), text.size() + 1);  // the terminator too
    SHA1Result(&context);
    for (int i = 0; i < 5; ++i) words[i] = context.intermediateHash[i];
}

// The secure content of a map: the key, then the base64 text of the map's
// JSON text with its terminating zero byte.
std::string SecureContent(int32_t map) {
    char* json = nullptr;
    DsMap_ToJsonText(map, &json);
    // A map that yields no text is saved as an empty object. The text may point into json, so json
    // is freed only after the encoding.
    const char* text = json ? json : "{ }";
    const size_t length = strlen(text) + 1;
    std::vector<char> encoded(Base64EncodedSize(length));
    Base64Encode(text, length, encoded.data());
    FreeText(json);
    char* key = BuildMachineKey();
    std::string content = std::string(key) + encoded.data();
    MemFree(key);
    return content;
}

// A new map from the bytes after the key, or -1.
int32_t MapFromEncoded(const char* encoded, size_t length) {
    std::string text(encoded, length);
    // Sized from whole groups of four characters plus a margin: 8 characters carry at most 6 bytes
    // and get 10. The vector starts zeroed, so an empty input is read as an empty text.
    std::vector<char> decoded(length / 4 * 3 + 4);
    Base64Decode(text.c_str(), decoded.size(), decoded.data(), true);
    return DsMap_CreateFromJson(decoded.data(), -1);
}

int32_t LoadFromBytes(const uint8_t* bytes, size_t length) {
    const char* text = reinterpret_cast<const char*>(bytes);
    if (!CheckMachineKey(text, length)) return -1;
    // The subtraction cannot wrap, because CheckMachineKey has already refused a length below the
    // key's.
    return MapFromEncoded(text + kMachineKeyLength, length - kMachineKeyLength);
}

}  // namespace

// Hashes the spliced identifier forwards and backwards, then interleaves the two digests word by
// word. A null identifier counts as an empty one.
char* BuildMachineKeyFor(const char* identifier) {
    const std::string spliced = SplicedIdentifier(identifier ? identifier : "");
    uint32_t first[5], second[5];
    Digest(spliced, first);
    Digest(std::string(spliced.rbegin(), spliced.rend()), second);
    char* key = static_cast<char*>(MemAllocTagged(kMachineKeyLength + 1, __FILE__, __LINE__, true));
    // Round i writes 16 digits at offset 16 * i and a zero byte that the next round overwrites.
    // The last zero lands at index 80, hence the extra byte allocated.
    for (int i = 0; i < 5; ++i) snprintf(key + 16 * i, 17, "%08x%08x", first[i], second[i]);
    return key;
}

char* BuildMachineKey() { return BuildMachineKeyFor(GetMachineIdentifier()); }

// Derives the key anew on each call and compares it in ten blocks of 8 bytes. The text needs no
// terminator and may run on past the key, as a whole save file does.
bool CheckMachineKey(const char* text, size_t length) {
    if (!text || length < kMachineKeyLength) return false;
    char* key = BuildMachineKey();
    bool same = true;
    for (size_t block = 0; block < kMachineKeyLength; block += 8) same = same && memcmp(text + block, key + block, 8) == 0;
    MemFree(key);
    return same;
}

void F_DsMapSecureSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The result stays 0 whether or not a file is written, so a script cannot tell from it that
    // the name was missing.
    SetReal(result, 0.0);
    const std::string content = SecureContent(ArgInt32(argc, args, 0));
    const char* name = ArgString(argc, args, 1);
    if (name) g_BaseHooks.writeSaveFile(name, content.data(), (int)content.size());
}

void F_DsMapSecureSaveBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1.0);
    IBuffer* buffer = BufferManager_Get(ArgInt32(argc, args, 1));
    if (!buffer) {
        ShowRuntimeError("Illegal Buffer Index", false);
        return;
    }
    RValue text;
    ZZInitString(text, SecureContent(ArgInt32(argc, args, 0)).c_str());
    SetReal(result, buffer->Write(buffer_text, &text));
}

void F_DsMapSecureLoad(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Set first, so that the early returns below report failure.
    SetReal(result, -1.0);
    const char* name = ArgString(argc, args, 0);
    if (!name) return;
    int32_t length = 0;
    uint8_t* bytes = g_BaseHooks.readSaveFile(name, &length);
    if (!bytes) return;
    // A negative length becomes 0 and fails the key check instead of turning into a huge size.
    // MapFromEncoded copies the text, so the bytes can be freed afterwards.
    SetReal(result, LoadFromBytes(bytes, length > 0 ? (size_t)length : 0));
    MemFree(bytes);
}

void F_DsMapSecureLoadBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1.0);
    IBuffer* buffer = BufferManager_Get(ArgInt32(argc, args, 0));
    if (!buffer) return;
    char key[kMachineKeyLength];
    if (buffer->ReadRaw(key, 1, (int)kMachineKeyLength) != (int)kMachineKeyLength) return;
    if (!CheckMachineKey(key, sizeof key)) return;
    // An upper bound taken from the buffer's whole size; got says how much really arrived.
    const int wanted = buffer->size - (int)kMachineKeyLength;
    if (wanted <= 0) return;
    std::vector<char> encoded((size_t)wanted + 1, '\0');
    int got = buffer->ReadRaw(encoded.data(), 1, wanted);
    // Unused bytes of a grown buffer read as zeros: the text ends there.
    SetReal(result, MapFromEncoded(encoded.data(), strnlen(encoded.data(), (size_t)(got > 0 ? got : 0))));
}

std::span<const BuiltinRow> DSSecureMapBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"ds_map_secure_save", F_DsMapSecureSave, 2, 1},
        {"ds_map_secure_load", F_DsMapSecureLoad, 1, 1},
        {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1, 1},
        {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2, 1},
    };
    // The span only points at the rows, so they have to be static to outlive the call.
    return rows;
}
