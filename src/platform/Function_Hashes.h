// Digest and base64 built-ins: base64_encode, base64_decode,
// md5_string_unicode, md5_string_utf8, md5_file, sha1_string_unicode,
// sha1_string_utf8 and sha1_file. Each takes one argument and gives a string.
#pragma once
#include "code/Code_Function.h"

void F_Base64Encode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Base64Decode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MD5StringUnicode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MD5StringUTF8(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MD5File(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SHA1StringUnicode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SHA1StringUTF8(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SHA1File(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Reads a whole file piece by piece into feed(context, bytes, length);
// false when it cannot be opened or a read fails.
bool ReadFileInPieces(const char* fileName, void (*feed)(void* context, const void* bytes, size_t length),
                      void* context);
