/*
 * Puts script strings on the object model: boxing a text, reading its characters by index, and the
 * routines callable on it. A String object keeps its UTF-8 text in one hidden property and, in a
 * second, a UTF-16 form that is decoded only when an index is read or the indices are listed. The
 * prototype routines here, toString aside, first turn self into text and stop early when that
 * fails, with the error left raised. JS_InitStringObject must run before the first text is boxed,
 * since JS_String_Construct takes its prototype from g_JSRealm.
 */
#include "code/scriptobject/JS_StringObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/MemoryManager.h"
#include "code/Code_Variable.h"
#include "code/ObjectBase.h"
#include "code/VM_Exec.h"
#include "code/Variable_List.h"
#include "code/scriptobject/JS_Accessor.h"
#include "code/scriptobject/JS_Array.h"
#include "code/scriptobject/JS_ArrayObject.h"
#include "code/scriptobject/JS_Call.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_FunctionObject.h"
#include "code/scriptobject/JS_Object.h"
#include "code/scriptobject/JS_ObjectRoutines.h"
#include "code/scriptobject/JS_Realm.h"
#include "code/scriptobject/JS_Text.h"
#include "base/Unicode.h"

namespace {

ZZObjectBase* AsObject(CInstance* self) { return reinterpret_cast<ZZObjectBase*>(self); }

// A missing argument reads as undefined, so callers need not test argc. The reference points into
// args or at the shared static, so it must not outlive args.
const RValue& Argument(int argc, RValue* args, int index) {
    static const RValue undefined;
    return index < argc ? args[index] : undefined;
}

// The text of a value into text; false when the routine must end: a failed
// conversion raises TypeError "NoMessage", a pending exception stays.
bool TextOf(const RValue& value, RValue& text) {
    const int32_t status = F_JS_ToString(text, value);
    if (status == JS_STATUS_FAILED) JS_ThrowTypeError("NoMessage");
    return status == JS_STATUS_DONE && text.Kind() == VALUE_STRING;
}

// There is no class check here, unlike in JS_String_ToString: self goes through the general
// conversion, so the routines also work on objects that are not String objects.
bool ThisText(CInstance* self, RValue& text) { return TextOf(RValue::Object(AsObject(self)), text); }

// A string value without a buffer reads as empty, so the answer can go straight into strlen,
// strcmp or std::string. The pointer belongs to the value and ends with it.
const char* Chars(const RValue& text) { return text.str && text.str->text ? text.str->text : ""; }

// A char pointer passed here is copied into the temporary std::string before result is freed, so
// it may even point into the old content of result.
void SetText(RValue& result, const std::string& text) {
    FreeRValue(result);
    ZZCreateString(result, text.c_str());
}

void SetNumber(RValue& result, double value) {
    FreeRValue(result);
    result = RValue::Real(value);
}

// ToInteger of the argument as a 32-bit position (clamped, never wrapped).
int32_t Position(const RValue& value) {
    // NaN needs its own test: clamp lets it through, and casting it to an integer is undefined. A
    // position of 3e9 becomes 2147483647 instead of turning negative.
    const double d = F_JS_ToInteger(value);
    if (std::isnan(d)) return 0;
    return (int32_t)std::clamp(d, (double)INT32_MIN, (double)INT32_MAX);
}

// slice's reading of a relative position against the length.
int32_t FromEnd(int32_t position, int32_t length) {
    // With length 6, position -2 gives 4, -9 gives 0 and 8 gives 6, so the answer lies within 0 to
    // length. The sum cannot overflow, because it is only formed from a negative position and a
    // length of at least 0.
    return position < 0 ? std::max(length + position, 0) : std::min(position, length);
}

// The one-unit string of a UTF-16 unit; empty for 0.
void UnitText(RValue& result, uint16_t unit) {
    // The buffer made by the constructor is swapped for a one-unit one. It has to come from
    // MEM_ALLOC, because the destructor of C_UTF16String hands it to MEM_FREE. Half of a surrogate
    // pair is written out on its own, as three bytes.
    C_UTF16String text("");
    MEM_FREE(text.units);
    text.units = static_cast<uint16_t*>(MEM_ALLOC(sizeof(uint16_t)));
    text.units[0] = unit;
    text.length = unit != 0 ? 1 : 0;
    text.ToUTF8(result, 0, text.length);
}

// The white space trim removes.
bool IsTrimmed(uint32_t c) {
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
    }
}

// Each code point of the text, mapped, written back in UTF-8.
template <typename Map>
void MapCodePoints(RValue& result, CInstance* self, Map map) {
    // One code point maps to exactly one, so a case change can alter the byte length of the text
    // but not its number of code points. The result is written only after the whole text has been
    // read.
    RValue text;
    if (!ThisText(self, text)) return;
    UTF8Reader reader;
    UTF8Reader_Init(&reader, Chars(text));
    std::string out;
    while (uint32_t c = UTF8Reader_Next(&reader)) JS_AppendUTF8(out, map(c));
    SetText(result, out);
}

// replace's expansion of the replacement's $ patterns.
std::string Expand(const std::string& replacement, const std::string& before, const std::string& matched,
                   const std::string& after) {
    // With before "a", matched "b" and after "c", the replacement "[$&$']" gives "[bc]". An
    // unknown pair such as "$1" is kept as it stands, and so is a "$" at the very end, which has
    // no character after it to read.
    std::string out;
    for (size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        if (c != '$' || i + 1 == replacement.size()) {
            out += c;
            continue;
        }
        switch (replacement[++i]) {
        case '$': out += '$'; break;
        case '&': out += matched; break;
        case '`': out += before; break;
        case '\'': out += after; break;
        default:
            out += '$';
            out += replacement[i];
        }
    }
    return out;
}

// The byte length of the UTF-8 sequence that starts with the byte.
size_t SequenceLength(unsigned char lead) {
    // Nothing is validated: a stray following byte (0x80 to 0xBF) counts as a sequence of one, so
    // a walk over malformed text still moves on.
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    return lead < 0xF0 ? 3 : 4;
}

// Calls piece(from, to) with the byte range of each piece split gives, in
// order, stopping after limit pieces (a negative limit never stops it).
template <class Piece>
void ForEachPiece(const char* s, size_t length, const char* separator, size_t separatorLength, int32_t limit,
                  Piece piece) {
    // An empty text gives one empty piece for a real separator and no piece at all for the empty
    // one.
    if (length == 0) {
        if (separatorLength != 0) piece(0, 0);
        return;
    }
    // The count is compared after it is raised, so a limit of 0 would never match and would act
    // like no limit. JS_String_Split therefore returns before calling this when its limit is 0.
    int32_t count = 0;
    if (separatorLength == 0) {
        // The empty separator splits between characters, never inside one.
        for (size_t q = 0; q < length;) {
            // The end is held at length, since a sequence cut off at the end of the text would
            // otherwise reach past the buffer.
            const size_t e = std::min(q + SequenceLength((unsigned char)s[q]), length);
            piece(q, e);
            if (++count == limit) return;
            q = e;
        }
        return;
    }
    // A match always ends past the piece it closes, so each is taken.
    size_t p = 0;
    // For "a,b," and "," the ranges are (0,1), (2,3) and, from the call after the loop, (4,4): a
    // separator at the end leaves an empty last piece. The search resumes behind each match, so
    // matches do not overlap.
    while (const void* match = memmem(s + p, length - p, separator, separatorLength)) {
        const size_t q = (size_t)(static_cast<const char*>(match) - s);
        piece(p, q);
        if (++count == limit) return;
        p = q + separatorLength;
    }
    piece(p, length);
}

}  // namespace

// ---- String objects ----

namespace {

// The UTF-16 form of a String object's text, made on the first index read
// or listing (most boxed texts only have a method called on them, which
// reads the text itself); null when the object has no text.
const C_UTF16String* UnitsOf(ZZObjectBase* object) {
    // The slot must already exist as a pointer value; JS_String_Construct creates it holding null.
    // Once filled it is reused by later calls, and the ownership flag ties the decoded form to the
    // slot, so callers must not delete what they get.
    RValue* utf16 = JS_FindOwnValue(object, JS_PROP_PRIMITIVE_VALUE_UTF16);
    if (!utf16 || utf16->Kind() != VALUE_PTR) return nullptr;
    if (!utf16->ptr) {
        const RValue* text = JS_ReadOwnValue(object, JS_PROP_PRIMITIVE_VALUE);
        if (!text || text->Kind() != VALUE_STRING) return nullptr;
        utf16->ptr = new C_UTF16String(Chars(*text));
        utf16->flags |= RVFLAG_OWNS_OBJECT;
    }
    return static_cast<const C_UTF16String*>(utf16->ptr);
}

// The name of an index property: the decimal text of a number, no leading 0.
bool IsIndexPropertyName(const char* name) {
    // "0" and "12" pass, while "" and "012" do not; those are treated as ordinary property names.
    return JS_IsIndexName(name) && name[0] != '\0' && (name[0] != '0' || name[1] == '\0');
}

bool IsNamed(const RValue& key, const char* name) {
    return key.Kind() == VALUE_STRING && key.str && key.str->text && strcmp(key.str->text, name) == 0;
}

}  // namespace

// Adds the index placeholders "0" up to the length - 1 (undefined, all
// attribute bits; reads go through the hook) to a String object's list:
// behind every property added after them, in front of the ones the object
// had before them, so the list walks as if they had been made with it.
void JS_String_ListIndices(ZZObjectBase* object) {
    // The flag goes first, so the early return below also leaves it cleared and the listing is not
    // tried again.
    object->flags &= ~OBJECT_FLAG_UNLISTED_INDICES;
    CVariableList* list = object->variable_list;
    const C_UTF16String* units = UnitsOf(object);
    if (!list || !units) return;
    const uint32_t length = (uint32_t)units->length;
    // Tells which nodes count as made before the placeholder being added: the hidden properties of
    // the object and the index names below length, which include the placeholders from earlier
    // turns of the loop. For "abc", "1" is older than "2", but a property "7" was added by a
    // script later and counts as newer, as does "length".
    const auto older = [length](const CVariableList::Node* node) {
        const RValue& key = node->key;
        if (key.Kind() != VALUE_STRING || !key.str || !key.str->text) return false;
        if (IsIndexPropertyName(key.str->text)) return JS_IndexOfName(key.str->text) < length;
        for (const char* name :
             {JS_PROP_DELETE, JS_PROP_DEFINE_OWN_PROPERTY, JS_PROP_PRIMITIVE_VALUE, JS_PROP_PRIMITIVE_VALUE_UTF16})
            if (IsNamed(key, name)) return true;
        return false;
    };
    char name[16];
    for (uint32_t i = 0; i < length; ++i) {
        snprintf(name, sizeof name, "%u", i);
        CVariableList::Node* node = CVariableList::NewNodeByName(name);
        node->value = RValue();
        node->value.flags = JS_ATTR_MASK;
        list->AddBehindNewer(node, older);
    }
}


// For the text "abc", "1" gives "b", "3" gives undefined and "01" leaves the result unset. A
// stored value other than undefined wins over the character, and so "length" is answered from the
// list. Index placeholders hold undefined and therefore fall through to the UTF-16 form.
void JS_String_GetOwnProperty(ZZObjectBase* object, RValue& result, const char* name) {
    FreeRValue(result);
    result = RValue::Unset();
    // A read needs no placeholder: a missing one reads as one holding undefined.
    if (const RValue* stored = JS_ReadOwnValue(object, name)) {
        if (stored->Kind() != VALUE_UNDEFINED && stored->kind != VALUE_UNSET) {
            result = *stored;
            return;
        }
    }
    if (!IsIndexPropertyName(name)) return;
    const C_UTF16String* units = UnitsOf(object);
    const uint32_t index = JS_IndexOfName(name);
    if (!units || index >= (uint32_t)units->length) {
        result = RValue();
        return;
    }
    UnitText(result, units->units[index]);
    // Set last, because UnitText replaces the whole result.
    result.flags = RVFLAG_ENUMERABLE;
}

// Called without new, this gives a plain string and not an object. No argument, or an unset one,
// gives the empty text; an undefined argument is converted like other values. When the conversion
// fails, result is left as it was.
void JS_String_Call(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1 && args[0].kind != VALUE_UNSET) {
        RValue text;
        if (TextOf(args[0], text)) SetText(result, Chars(text));
        return;
    }
    SetText(result, "");
}

// Starts from an ordinary object and turns it into a String object by class, prototype and read
// hook. The order in which the properties are stored is the order that JS_String_ListIndices later
// reproduces: hidden text, UTF-16 slot, indices, then length.
void JS_String_Construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FreeRValue(result);
    JS_NewOrdinaryObject(result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* object = result.obj;
    object->class_name = JS_CLASS_STRING;
    object->prototype = g_JSRealm.stringPrototype;
    object->own_property_hook = JS_String_GetOwnProperty;
    RValue text = RValue::String("");
    if (argc >= 1) {
        text = RValue();
        const int32_t status = F_JS_ToString(text, args[0]);
        if (status == JS_STATUS_EXCEPTION) return;
        if (status != JS_STATUS_DONE) return JS_ThrowTypeError("Could not convert argument to a string in new String");
    }
    JS_StoreProperty(object, JS_PROP_PRIMITIVE_VALUE, text, 0);
    // The slot of the UTF-16 form is made now, so the list keeps its order;
    // the form itself waits for its first reader (UnitsOf).
    JS_StoreProperty(object, JS_PROP_PRIMITIVE_VALUE_UTF16, RValue::Ptr(nullptr), RVFLAG_OWNS_OBJECT);
    // This count has to agree with the length of the form UnitsOf builds later: "length" is stored
    // from the one, while index reads are bounded by the other. A character above U+FFFF counts as
    // 2 in both.
    const int32_t length = C_UTF16String::UnitCount(Chars(text));
    // The index placeholders come next. Only walks of the list and direct
    // lookups of index names need them: they are listed then, as they
    // would stand now, so boxing a text (every method call on a string
    // does) costs no node per character.
    if (object->variable_list) {
        // Only a mark is left here; JS_String_ListIndices does the work and clears it. An object
        // without a variable list cannot be handled that way, as that function returns when there
        // is none, so its placeholders are stored at once.
        object->flags |= OBJECT_FLAG_UNLISTED_INDICES;
    } else {
        char name[16];
        for (int32_t i = 0; i < length; ++i) {
            snprintf(name, sizeof name, "%d", i);
            JS_StoreProperty(object, name, RValue(), JS_ATTR_MASK);
        }
    }
    JS_StoreProperty(object, "length", RValue::Real(length), 0);
}

// Fills a UTF-16 buffer with one unit per argument and converts it in one go, so two arguments
// forming a surrogate pair, 0xD83D and 0xDE00, come out as the single character U+1F600.
void JS_String_FromCharCode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    C_UTF16String text("");
    MEM_FREE(text.units);
    // Room for at least one unit, so that a call without arguments does not ask for zero bytes.
    text.units = static_cast<uint16_t*>(MEM_ALLOC(sizeof(uint16_t) * (size_t)(argc > 0 ? argc : 1)));
    text.length = 0;
    for (int i = 0; i < argc; ++i) {
        RValue number;
        F_JS_ToNumber(number, args[i]);
        const double d = number.Kind() == VALUE_REAL ? number.val : 0;
        // The remainder is taken while still a double, so huge numbers fit the integer cast. 65601
        // becomes 65, and -1 passes through the unsigned casts to 65535.
        const uint16_t unit = std::isfinite(d) ? (uint16_t)(uint64_t)(int64_t)std::fmod(std::trunc(d), 65536.0) : 0;
        // A unit 0 ends the text.
        if (unit == 0) break;
        text.units[text.length++] = unit;
    }
    text.ToUTF8(result, 0, text.length);
}

// ---- String.prototype ----

void JS_String_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZZObjectBase* object = AsObject(self);
    if (!JS_HasClass(object, JS_CLASS_STRING)) return JS_ThrowTypeError("NoMessage");
    const RValue* value = JS_FindOwnValue(object, JS_PROP_PRIMITIVE_VALUE);
    SetText(result, value && value->Kind() == VALUE_STRING ? Chars(*value) : "");
}

void JS_String_CharAt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue text;
    if (!ThisText(self, text)) return;
    // An index outside the text yields unit 0, which UnitText turns into the empty string.
    UnitText(result, JS_StringUnitAt(text, Position(Argument(argc, args, 0))));
}

void JS_String_CharCodeAt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue text;
    if (ThisText(self, text)) SetNumber(result, JS_StringUnitAt(text, Position(Argument(argc, args, 0))));
}

void JS_String_Concat(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue text;
    if (!ThisText(self, text)) return;
    // Arguments are converted from left to right, and the first failure ends the call before
    // result is touched.
    std::string out = Chars(text);
    for (int i = 0; i < argc; ++i) {
        RValue piece;
        if (!TextOf(args[i], piece)) return;
        out += Chars(piece);
    }
    SetText(result, out);
}

void JS_String_IndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue text, search;
    if (!ThisText(self, text) || !TextOf(Argument(argc, args, 0), search)) return;
    // Both texts are widened first so that the answer counts units and not bytes: "a" in "éa" is
    // found at 1, although its byte offset is 2.
    const C_UTF16String u(Chars(text)), w(Chars(search));
    const int32_t start = argc > 1 ? std::clamp(Position(args[1]), 0, u.length) : 0;
    SetNumber(result, u.IndexOf(w, start));
}

void JS_String_LastIndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    // Set up front as the answer for no match, which the loop below leaves in place by simply
    // running out.
    SetNumber(result, -1);
    RValue text, search;
    if (!ThisText(self, text) || !TextOf(Argument(argc, args, 0), search)) return;
    const C_UTF16String u(Chars(text)), w(Chars(search));
    int32_t start = argc > 1 && Argument(argc, args, 1).Kind() != VALUE_UNDEFINED ? Position(args[1]) : u.length;
    // Keeps the comparison inside the text. For "ab" in "abab" the search starts at 2 and succeeds
    // there; a search text longer than the text makes the start negative, so the loop does not
    // run.
    start = std::min(start, u.length - w.length);
    for (int32_t p = start; p >= 0; --p) {
        if (memcmp(u.units + p, w.units, sizeof(uint16_t) * (size_t)w.length) == 0) return SetNumber(result, p);
    }
}

void JS_String_LocaleCompare(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue text, that;
    if (!ThisText(self, text) || !TextOf(Argument(argc, args, 0), that)) return;
    // Compares UTF-8 bytes, which for well-formed text is code point order, with no language
    // rules: "Z" sorts before "a". The sign is reduced to -1, 0 or 1, since strcmp only promises a
    // sign.
    const int c = strcmp(Chars(text), Chars(that));
    SetNumber(result, c < 0 ? -1 : (c > 0 ? 1 : 0));
}

// Replaces the first occurrence only. The search value is used as plain text, and an empty one
// matches at 0, which puts the replacement in front. Without a match the replacement is neither
// converted nor called.
void JS_String_Replace(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue text, search;
    if (!ThisText(self, text) || !TextOf(Argument(argc, args, 0), search)) return;
    const std::string s = Chars(text), p = Chars(search);
    const size_t at = s.find(p);
    if (at == std::string::npos) return SetText(result, s);
    const std::string before = s.substr(0, at), after = s.substr(at + p.size());
    const RValue& replacement = Argument(argc, args, 1);
    RValue inserted;
    if (replacement.Kind() == VALUE_OBJECT && JS_IsCallable(replacement)) {
        // The function receives the matched text, its byte offset and the whole text. Its answer
        // goes in as it is; $ patterns are expanded only in a replacement given as text.
        RValue arguments[3] = {search, RValue::Real((double)at), text};
        RValue answer;
        if (JS_Call(AsObject(self), answer, replacement.obj, 3, arguments) == JS_STATUS_EXCEPTION) return;
        if (!TextOf(answer, inserted)) return;
        return SetText(result, before + Chars(inserted) + after);
    }
    if (!TextOf(replacement, inserted)) return;
    SetText(result, before + Expand(Chars(inserted), before, p, after) + after);
}

void JS_String_Slice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue text;
    if (!ThisText(self, text)) return;
    const C_UTF16String u(Chars(text));
    // "abcdef" with -3 and -1 gives start 3 and end 5, hence "de". An end before the start is not
    // swapped, as substring does, but yields a count of 0 and an empty string.
    const int32_t start = FromEnd(Position(Argument(argc, args, 0)), u.length);
    const RValue& endArgument = Argument(argc, args, 1);
    const int32_t end = endArgument.Kind() == VALUE_UNDEFINED ? u.length : FromEnd(Position(endArgument), u.length);
    u.ToUTF8(result, start, std::max(end - start, 0));
}

void JS_String_Substring(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue text;
    if (!ThisText(self, text)) return;
    const C_UTF16String u(Chars(text));
    // Negative positions become 0 here instead of counting from the end. "abcdef" with 4 and 1 is
    // swapped to 1 and 4 and gives "bcd".
    int32_t start = std::clamp(Position(Argument(argc, args, 0)), 0, u.length);
    const RValue& endArgument = Argument(argc, args, 1);
    int32_t end = endArgument.Kind() == VALUE_UNDEFINED ? u.length : std::clamp(Position(endArgument), 0, u.length);
    if (start > end) std::swap(start, end);
    u.ToUTF8(result, start, end - start);
}

void JS_String_ToLowerCase(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    MapCodePoints(result, self, Unicode_ToLower);
}

void JS_String_ToUpperCase(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    MapCodePoints(result, self, Unicode_ToUpper);
}

void JS_String_Trim(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    RValue text;
    if (!ThisText(self, text)) return;
    UTF8Reader reader;
    UTF8Reader_Init(&reader, Chars(text));
    std::string out;
    // The byte length of out up to its last character that is not white space. For " a b  " out
    // grows to "a b  " while kept stops at 3, so the resize cuts the tail but leaves the inner
    // space.
    size_t kept = 0;
    while (uint32_t c = UTF8Reader_Next(&reader)) {
        if (out.empty() && IsTrimmed(c)) continue;
        JS_AppendUTF8(out, c);
        if (!IsTrimmed(c)) kept = out.size();
    }
    out.resize(kept);
    SetText(result, out);
}

void JS_String_Split(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue text;
    if (!ThisText(self, text)) return;
    // The array is placed in result before the other arguments are converted, so the early returns
    // below leave it there empty.
    ZZObjectBase* store = JS_ElementStore(JS_CreateArray(result, 0));
    int32_t limit = -1;
    if (argc >= 2) {
        RValue bits;
        F_JS_ToUint32(bits, args[1]);
        // A limit of 2^31 or more turns negative in this cast and so means no limit; 4294967295
        // becomes -1.
        limit = (int32_t)(uint32_t)(bits.Kind() == VALUE_REAL ? bits.val : 0);
    }
    const char* s = Chars(text);
    const size_t length = strlen(s);
    RValue separatorText;
    // Converted before the limit is tested, so an error from the separator is raised even when the
    // limit is 0.
    if (argc >= 1 && !TextOf(args[0], separatorText)) return;
    if (limit == 0) return;
    const char* separator = argc == 0 ? nullptr : Chars(separatorText);
    const size_t separatorLength = separator ? strlen(separator) : 0;
    // The pieces are counted first, so the array's store is made once at
    // its size instead of growing (and copying) as they come.
    uint32_t pieces = 0;
    // Both visitors must see the same pieces, so the two ForEachPiece calls have to be given
    // identical arguments.
    const auto count = [&pieces](size_t, size_t) { ++pieces; };
    const auto append = [&](size_t from, size_t to) {
        const size_t n = to - from;
        auto* piece = new RefString((int)n);
        memcpy(piece->text, s + from, n);
        piece->text[n] = '\0';
        RValue value;
        ZZCreateStringFromRef(value, piece);
        piece->Release();
        // The current slot count is the next free index, so pieces line up in order. This relies
        // on reserving room without raising slot_count.
        JS_Array_StoreElement(store, (uint32_t)store->slot_count, value);
    };
    // With no arguments the whole text, even an empty one, is the single piece.
    if (!separator) {
        JS_Array_ReserveElements(store, 1);
        return append(0, length);
    }
    ForEachPiece(s, length, separator, separatorLength, limit, count);
    JS_Array_ReserveElements(store, pieces);
    ForEachPiece(s, length, separator, separatorLength, limit, append);
}

// ---- Set-up ----

void JS_InitStringObject() {
    RValue value;
    ZZObjectBase* prototype = CreateObjectValue(value);
    JS_InitOrdinaryObject(prototype);
    prototype->class_name = "[[String]]";
    // Published before the constructor is usable, because JS_String_Construct reads it for each
    // new object.
    g_JSRealm.stringPrototype = prototype;
    const JS_MethodRow methods[] = {
        {"toString", JS_String_ToString, 0},       {"valueOf", JS_String_ToString, 0},
        {"charAt", JS_String_CharAt, 1},           {"charCodeAt", JS_String_CharCodeAt, 1},
        {"concat", JS_String_Concat, 1},           {"indexOf", JS_String_IndexOf, 1},
        {"lastIndexOf", JS_String_LastIndexOf, 1}, {"localeCompare", JS_String_LocaleCompare, 1},
        {"match", JS_Unimplemented, 1},            {"replace", JS_String_Replace, 1},
        {"search", JS_Unimplemented, 1},           {"slice", JS_String_Slice, 2},
        {"split", JS_String_Split, 2},             {"substring", JS_String_Substring, 2},
        {"toLowerCase", JS_String_ToLowerCase, 0}, {"toLocaleLowerCase", JS_Unimplemented, 0},
        {"toUpperCase", JS_String_ToUpperCase, 0}, {"toLocaleUpperCase", JS_Unimplemented, 0},
        {"trim", JS_String_Trim, 0}};
    JS_DefineNativeMethods(prototype, methods, JS_ATTR_HIDDEN);
    JS_StoreProperty(prototype, "length", RValue::Real(0), 0);
    JS_StoreProperty(prototype, JS_PROP_PRIMITIVE_VALUE, RValue::String(""), 0);

    ZZObjectBase* constructor = JS_NewNativeFunction(JS_String_Call, 1);
    JS_DefineNativeMethod(constructor, "fromCharCode", JS_String_FromCharCode, 1, 0);
    // A plain call runs JS_String_Call, while construction goes through this separate routine
    // stored as a raw pointer on the function.
    constructor->AddPropertyPtr(JS_PROP_CONSTRUCT, reinterpret_cast<void*>(&JS_String_Construct), 0);
    JS_TrustRoutine(JS_String_Construct);
    JS_StoreProperty(prototype, "constructor", RValue::Object(constructor), 0);
    JS_SetInstancePrototype(constructor, prototype, 0);
    JS_DefineGlobal("String", constructor, 0);
    // Strings box into String objects from here on.
    g_JSBoxing.string = JS_String_Construct;
}
