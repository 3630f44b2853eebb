// Text machinery of the script object runtime: a UTF-8 reader, UTF-16
// strings (what the language's String methods count and index), the code
// unit at an index, the white-space test, radix digits, a separator match
// and a text builder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "code/scriptobject/JS_Object.h"

// Reads code points from a NUL-terminated UTF-8 text; bytes are not
// validated, but a sequence cut short by the text's end never reads past it.
struct UTF8Reader {
    const char* start;
    const char* cursor;
    int32_t length;  // bytes, without the NUL
};
void UTF8Reader_Init(UTF8Reader* reader, const char* text);
// The next code point, 0 at the end.
uint32_t UTF8Reader_Next(UTF8Reader* reader);

// A string as UTF-16 code units (surrogate pairs above U+FFFF), owned by a
// String object's "[[PrimitiveValue_UTF16]]".
class C_UTF16String : public COwnedObject {
public:
    explicit C_UTF16String(const char* text);
    // The number of units the text makes, without making them.
    static int32_t UnitCount(const char* text);
    ~C_UTF16String() override;
    C_UTF16String(const C_UTF16String&) = delete;
    C_UTF16String& operator=(const C_UTF16String&) = delete;

    // result becomes a new string of units [start, start + count) in UTF-8:
    // a pair makes one code point; a lone surrogate stands for itself, except
    // a high one followed by another unit, which is dropped.
    void ToUTF8(RValue& result, int32_t start, int32_t count) const;
    // The first position at or after start where other's units occur, or -1.
    int32_t IndexOf(const C_UTF16String& other, int32_t start) const;

    uint16_t* units = nullptr;
    int32_t length = 0;
};

// Appends the code point's UTF-8 bytes.
void JS_AppendUTF8(std::string& out, uint32_t c);

// The code unit at index of the string's UTF-16 form; 0 outside it.
uint16_t JS_StringUnitAt(const RValue& string, int32_t index);

// The digit value of ch (either case) below radix, or -1.
int32_t JS_RadixDigitValue(uint32_t ch, int32_t radix);
bool JS_IsRadixDigit(uint32_t ch, int32_t radix);

// Whether separator occurs in text at byte pos; *end then receives the
// position just after it.
bool JS_SplitMatchAt(const char* text, size_t pos, const char* separator, size_t* end);

// A text that grows as it is appended to, freed with the builder.
struct TextBuilder {
    std::string text;
};
void TextBuilder_Init(TextBuilder* builder);
void TextBuilder_Append(TextBuilder* builder, const char* text);
void TextBuilder_AppendChar(TextBuilder* builder, char c);
