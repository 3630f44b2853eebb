/*
 * Computes base64 text and MD5 or SHA-1 digests for scripts. Text digests hash a buffer in one go,
 * either the string's own bytes or its UTF-16 form, while file digests are fed piece by piece
 * through a callback. File names go through ResolveScriptFile, which settles on the save area or
 * the game's own files before anything is opened. Each handler ends by creating a string, also
 * when the work failed.
 */
#include "platform/Function_Hashes.h"

#include <cstring>

#include "base/Hashes.h"
#include "base/MemoryManager.h"
#include "base/RValue_Getters.h"
#include "base/Text.h"
#include "host/FileSystem.h"
#include "io/LoadSave.h"
#include "platform/BuiltinTables.h"

namespace {

// Gives null when there is no argument. The text handlers turn that into an empty text, and the
// file handlers pass it on to ResolveScriptFile, which refuses it.
const char* TextArgument(int argc, RValue* args) {
    if (argc < 1 || !args) return nullptr;
    return ZZGetString(args, 0);
}

// The text as UTF-16 code units, low byte first, no terminator.
struct Utf16Bytes {
    // Owned by this object and freed in its destructor, so an Utf16Bytes must not be copied: both
    // copies would free the same block.
    char16_t* units = nullptr;
    int count = 0;
    explicit Utf16Bytes(const char* text) {
        units = UTF8_ToUTF16(text ? text : "", &count);
        // The digests read bytes: store each unit little-endian.
        for (int i = 0; i < count; ++i) {
            // Taken out before the bytes are written, because b points into the same unit. 'A' is
            // 0x0041 and is stored as 41 00 on a machine of either byte order.
            const uint16_t u = units[i];
            uint8_t* b = reinterpret_cast<uint8_t*>(&units[i]);
            b[0] = (uint8_t)(u & 0xFF);
            b[1] = (uint8_t)(u >> 8);
        }
    }
    ~Utf16Bytes() { MemFree(units); }
    // In bytes, as the digest functions want it: "AB" has 2 units and gives 4.
    size_t Size() const { return (size_t)count * 2; }
};

void MD5Text(const void* bytes, size_t length, RValue& result) {
    MD5Context md5;
    MD5Init(&md5);
    MD5Update(&md5, bytes, length);
    // Room for 32 hex digits and the terminator. It starts empty, so a digest that cannot be
    // finished gives an empty string.
    char hex[33] = "";
    if (MD5Final(&md5)) MD5DigestText(md5, hex);
    ZZCreateString(result, hex);
}

void SHA1Text(const void* bytes, size_t length, RValue& result) {
    SHA1Context sha;
    SHA1Reset(&sha);
    SHA1Input(&sha, bytes, length);
    // 40 hex digits and the terminator, empty until the digest succeeds.
    char hex[41] = "";
    if (SHA1Result(&sha)) SHA1DigestText(sha, hex);
    ZZCreateString(result, hex);
}

// Fits MD5Update to the callback of ReadFileInPieces; the context passed along must be an
// MD5Context, since the cast is unchecked.
void FeedMD5(void* context, const void* bytes, size_t length) {
    MD5Update(static_cast<MD5Context*>(context), bytes, length);
}

void FeedSHA1(void* context, const void* bytes, size_t length) {
    SHA1Input(static_cast<SHA1Context*>(context), bytes, length);
}

}  // namespace

// The file a script names: in the save area when it is there, else among the
// game's own files; never a path outside both.
bool ResolveScriptFile(const char* fileName, char* out, int room) {
    if (!fileName || !*fileName) return false;
    // Existence in the save area decides alone: if the path then does not fit in the buffer, the
    // answer is false and the game's own files are not tried.
    if (LoadSave_SaveFileExists(fileName)) return LoadSave_SavePath(out, room, fileName) && *out;
    if (LoadSave_BundleFileExists(fileName)) return LoadSave_BundlePath(out, room, fileName) && *out;
    return false;
}

bool ReadFileInPieces(const char* fileName, void (*feed)(void* context, const void* bytes, size_t length),
                      void* context) {
    char path[2048];
    if (!ResolveScriptFile(fileName, path, sizeof path)) return false;
    // feed may already have received some pieces when a read fails, so on false the caller must
    // discard what it has gathered.
    return Host_ReadFileInPieces(path, feed, context);
}

void F_Base64Encode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* text = TextArgument(argc, args);
    if (!text) text = "";
    const size_t n = strlen(text);
    char* encoded = (char*)MemAlloc(Base64EncodedSize(n), __FILE__, __LINE__, true);
    Base64Encode(text, n, encoded);
    ZZCreateString(result, encoded);
    MemFree(encoded);
}

void F_Base64Decode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* text = TextArgument(argc, args);
    if (!text) text = "";
    // Four base64 characters carry three bytes, and the extra 4 cover rounding and the terminator:
    // 8 characters reserve 8 * 3 / 4 + 4 = 10 bytes for at most 6 decoded ones.
    const size_t room = strlen(text) * 3 / 4 + 4;
    char* decoded = (char*)MemAlloc(room, __FILE__, __LINE__, true);
    Base64Decode(text, room, decoded, true);
    // The result is text: a decoded zero byte ends it.
    ZZCreateString(result, decoded);
    MemFree(decoded);
}

void F_MD5StringUTF8(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* text = TextArgument(argc, args);
    if (!text) text = "";
    MD5Text(text, strlen(text), result);
}

// Gives a different digest from the UTF-8 version even for plain ASCII, because "A" is hashed here
// as two bytes, 41 00, and there as one.
void F_MD5StringUnicode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Utf16Bytes utf16(TextArgument(argc, args));
    MD5Text(utf16.units, utf16.Size(), result);
}

void F_SHA1StringUTF8(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* text = TextArgument(argc, args);
    if (!text) text = "";
    SHA1Text(text, strlen(text), result);
}

void F_SHA1StringUnicode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Utf16Bytes utf16(TextArgument(argc, args));
    SHA1Text(utf16.units, utf16.Size(), result);
}

// A file that cannot be read whole gives a string without text.
void F_MD5File(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    MD5Context md5;
    MD5Init(&md5);
    const bool read = ReadFileInPieces(TextArgument(argc, args), FeedMD5, &md5);
    // The digest is closed even after a failed read, but its text is used only when both steps
    // succeeded; a digest of half a file would look like a real one.
    const bool digested = MD5Final(&md5);
    char hex[33];
    if (read && digested) {
        MD5DigestText(md5, hex);
        ZZCreateString(result, hex);
    } else {
        ZZCreateString(result, nullptr);
    }
}

void F_SHA1File(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SHA1Context sha;
    SHA1Reset(&sha);
    const bool read = ReadFileInPieces(TextArgument(argc, args), FeedSHA1, &sha);
    const bool digested = SHA1Result(&sha) == 1;
    char hex[41];
    if (read && digested) {
        SHA1DigestText(sha, hex);
        ZZCreateString(result, hex);
    } else {
        ZZCreateString(result, nullptr);
    }
}

// The rows are static, so the span outlives the call.
std::span<const BuiltinRow> HashesBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"base64_encode", F_Base64Encode, 1, 0},
        {"base64_decode", F_Base64Decode, 1, 0},
        {"md5_string_unicode", F_MD5StringUnicode, 1, 0},
        {"md5_string_utf8", F_MD5StringUTF8, 1, 0},
        {"md5_file", F_MD5File, 1, 0},
        {"sha1_string_unicode", F_SHA1StringUnicode, 1, 0},
        {"sha1_string_utf8", F_SHA1StringUTF8, 1, 0},
        {"sha1_file", F_SHA1File, 1, 0},
    };
    return rows;
}
