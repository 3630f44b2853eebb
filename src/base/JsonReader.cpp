/*
 * Reads JSON text straight into maps and lists in one recursive descent, and gives up with false
 * where json-c's own rules would be needed. Reader::Document calls Value, which picks Object,
 * Array, String, Number or a literal word by one character; they share the cursor m_p, which only
 * moves forward. A failure returns at once through all levels, and each container still being
 * filled is deleted on the way out. Both entry points hold the data-structure mutex from before
 * the first container is made until the handle is stored.
 */
#include "base/JsonReader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/DS_List.h"
#include "base/DS_Map.h"
#include "base/Support_Data_Structures.h"

namespace {

// Nesting deeper than this is left to json-c and its own depth limit.
constexpr int kMaxDepth = 30;

// Null is kept apart from Value because it leaves the output untouched: a map drops the member, a
// list stores 0, and a lone null read as the default gives an empty map.
enum class Read { Failed, Null, Value };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Shortest-form UTF-8 of scalar values only (no surrogates, nothing past
// U+10FFFF): what every UTF-8 check accepts.
bool PlainUtf8(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        const unsigned char c = *p++;
        if (c < 0x80) continue;
        int more;
        uint32_t low, value;
        // The lead byte gives the count of continuation bytes and the smallest value allowed at
        // that length; C0, C1 and anything from F5 up cannot start a sequence.
        if (c >= 0xC2 && c <= 0xDF) more = 1, low = 0x80, value = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) more = 2, low = 0x800, value = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) more = 3, low = 0x10000, value = c & 0x07;
        else return false;
        if (end - p < more) return false;
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            value = value << 6 | (p[i] & 0x3F);
        }
        // E0 80 80 decodes to 0, below 0x800, and is refused as overlong; ED A0 80 gives the
        // surrogate 0xD800, and F4 90 80 80 gives 0x110000.
        if (value < low || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        p += more;
    }
    return true;
}

}  // namespace

// The output never outgrows the body, since every escape shrinks. A backslash must have a byte
// after it inside the body, as StringBody ensures, because the switch reads that byte without
// testing end.
int32_t JsonUnescape(const char* p, const char* end, char* out) {
    char* w = out;
    while (p < end) {
        const char c = *p++;
        if (c != '\\') {
            *w++ = c;
            continue;
        }
        switch (*p++) {
        case '"': *w++ = '"'; break;
        case '\\': *w++ = '\\'; break;
        case '/': *w++ = '/'; break;
        case 'b': *w++ = '\b'; break;
        case 'f': *w++ = '\f'; break;
        case 'n': *w++ = '\n'; break;
        case 'r': *w++ = '\r'; break;
        case 't': *w++ = '\t'; break;
        case 'u': {
            if (end - p < 4) return -1;
            uint32_t code = 0;
            for (int i = 0; i < 4; ++i) {
                const int d = HexDigit(*p++);
                if (d < 0) return -1;
                code = code << 4 | (uint32_t)d;
            }
            // NUL would end the text, and surrogates pair up or get
            // replaced by json-c's own rules.
            if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return -1;
            if (code < 0x80) {
                *w++ = (char)code;
            } else if (code < 0x800) {
                *w++ = (char)(0xC0 | code >> 6);
                *w++ = (char)(0x80 | (code & 0x3F));
            } else {
                *w++ = (char)(0xE0 | code >> 12);
                *w++ = (char)(0x80 | (code >> 6 & 0x3F));
                *w++ = (char)(0x80 | (code & 0x3F));
            }
            break;
        }
        default: return -1;
        }
    }
    return (int32_t)(w - out);
}

bool JsonCursor::StringBody(const char*& start, const char*& stop, bool& escaped, bool& wide) {
    if (!Eat('"')) return false;
    start = m_p;
    escaped = wide = false;
    for (;;) {
        if (m_p >= m_end) return false;
        const unsigned char c = (unsigned char)*m_p;
        if (c == '"') break;
        if (c < 0x20) return false;
        if (c == '\\') {
            escaped = true;
            // The escaped byte is stepped over unseen, so an escaped quote does not end the
            // string. A backslash as the last byte puts the cursor past m_end, hence the >= in the
            // loop's first test.
            m_p += 2;
            continue;
        }
        wide |= c >= 0x80;
        ++m_p;
    }
    stop = m_p++;
    return true;
}

bool JsonCursor::Number(double& out) {
    const char* start = m_p;
    const bool negative = Eat('-');
    const char* integer = m_p;
    if (Eat('0')) {
        if (m_p < m_end && IsDigit(*m_p)) return false;
    } else if (!Digits()) {
        return false;
    }
    const char* integerEnd = m_p;
    bool plainInteger = true;
    if (Eat('.')) {
        plainInteger = false;
        if (!Digits()) return false;
    }
    if (Eat('e') || Eat('E')) {
        plainInteger = false;
        if (!Eat('+')) Eat('-');
        if (!Digits()) return false;
    }
    // A longer integer is read as a number, correctly rounded: json-c's
    // reading would clamp it to 64 bits.
    if (plainInteger && integerEnd - integer <= 18) {
        // Eighteen digits stay below int64's top of about 9.22e18, so the sum cannot overflow. The
        // sign is applied to the integer, so -0 gives plain 0, while -0.0 goes through from_chars
        // and keeps its sign.
        int64_t n = 0;
        for (const char* d = integer; d < integerEnd; ++d) n = n * 10 + (*d - '0');
        out = (double)(negative ? -n : n);
        return true;
    }
    const auto [stop, error] = std::from_chars(start, m_p, out);
    return error == std::errc() && stop == m_p && std::isfinite(out);
}

namespace {

class Reader : JsonCursor {
public:
    using JsonCursor::JsonCursor;

    // The whole text is one value, white space around it; depth counts the
    // containers it sits in.
    Read Document(int depth, RValue& out) {
        Spaces();
        const Read read = Value(depth, out);
        if (read == Read::Failed) return read;
        Spaces();
        if (m_p == m_end) return read;
        // Text left over, as in "[1] x", fails the whole document, so containers already made for
        // the value must go first.
        DsDestroyNested(out);
        return Read::Failed;
    }

private:
    Read Value(int depth, RValue& out) {
        if (m_p >= m_end) return Read::Failed;
        bool read = false;
        switch (*m_p) {
        // The limit is tested before a container is entered: starting from depth 0, thirty may
        // nest, and the thirty-first bracket arrives with depth 30 and fails.
        case '{': read = depth < kMaxDepth && Object(depth + 1, out); break;
        case '[': read = depth < kMaxDepth && Array(depth + 1, out); break;
        case '"': read = String(out); break;
        case 't': read = Word("true"); out = RValue::Real(1); break;
        case 'f': read = Word("false"); out = RValue::Real(0); break;
        case 'n': return Word("null") ? Read::Null : Read::Failed;
        default: read = Number(out); break;
        }
        return read ? Read::Value : Read::Failed;
    }

    // The map takes its handle after its members' containers took theirs.
    bool Object(int depth, RValue& out) {
        ++m_p;
        auto* map = new CDS_Map();
        if (!Members(depth, *map)) {
            delete map;
            return false;
        }
        out = DsNestedValue(AllocDsMapIndex(map), KIND_NESTED_MAP);
        return true;
    }

    // A null member is left out, but its name still counts as given.
    bool Members(int depth, CDS_Map& map) {
        Spaces();
        if (Eat('}')) return true;
        std::vector<RValue> nullNames;
        do {
            Spaces();
            RValue name, value;
            if (!String(name)) return false;
            Spaces();
            if (!Eat(':')) return false;
            Spaces();
            const Read read = Value(depth, value);
            if (read == Read::Failed) return false;
            // {"a":null,"a":1} fails through nullNames, as the map never saw the first name;
            // {"a":1,"a":null} fails through Exists, and two non-null values through the result of
            // Add.
            const bool fresh = !Named(nullNames, name) && (read == Read::Null ? !map.Exists(name) : map.Add(name, value));
            // json-c keeps the first place and the last value of a repeated name.
            if (!fresh) {
                // The map did not take this value, so containers nested in it would otherwise be
                // left without an owner.
                DsDestroyNested(value);
                return false;
            }
            if (read == Read::Null) nullNames.push_back(name);
            Spaces();
        } while (Eat(','));
        return Eat('}');
    }

    // Comparing as C strings is enough: StringBody refuses a raw NUL and JsonUnescape an escaped
    // one, so no name holds one inside.
    static bool Named(const std::vector<RValue>& names, const RValue& name) {
        for (const RValue& n : names)
            if (strcmp(n.str->text, name.str->text) == 0) return true;
        return false;
    }

    bool Array(int depth, RValue& out) {
        ++m_p;
        auto* list = new CDS_List();
        if (!Elements(depth, *list)) {
            delete list;
            return false;
        }
        // The index is taken only after the elements succeed, so a failed list uses up no handle;
        // the entry point's lock covers the moment until items[handle] is set.
        const int32_t handle = AllocDsListIndex();
        g_Ds.lists.items[handle] = list;
        out = DsNestedValue(handle, KIND_NESTED_LIST);
        return true;
    }

    // A null element is the number 0.
    bool Elements(int depth, CDS_List& list) {
        Spaces();
        if (Eat(']')) return true;
        do {
            Spaces();
            RValue value;
            const Read read = Value(depth, value);
            if (read == Read::Failed) return false;
            if (read == Read::Null) value = RValue::Real(0);
            list.Add(value);
            Spaces();
        } while (Eat(','));
        return Eat(']');
    }

    bool String(RValue& out) {
        const char *start, *stop;
        bool escaped, wide;
        if (!StringBody(start, stop, escaped, wide)) return false;
        if (wide && !PlainUtf8((const unsigned char*)start, (const unsigned char*)stop)) return false;
        auto* text = new RefString((int)(stop - start));
        int32_t length = (int32_t)(stop - start);
        if (escaped) length = JsonUnescape(start, stop, text->text);
        else memcpy(text->text, start, (size_t)length);
        // Nothing else refers to the text until the fields below are set, so a refused escape
        // frees it here and leaves out unchanged.
        if (length < 0) {
            delete text;
            return false;
        }
        text->text[length] = '\0';
        text->length = length;
        out.flags = 0;
        out.kind = VALUE_STRING;
        out.str = text;
        return true;
    }

    bool Number(RValue& out) {
        double d = 0;
        if (!JsonCursor::Number(d)) return false;
        out = RValue::Real(d);
        return true;
    }
};

bool Handled(Read read, const RValue& value, uint32_t mark, int32_t* handle) {
    if (read == Read::Failed) return false;
    // A valid text of another kind, such as [1] where an object is wanted, is refused too, and the
    // list made for it is destroyed.
    if (!DsNestedHandle(value, mark, handle)) {
        DsDestroyNested(value);
        return false;
    }
    return true;
}

}  // namespace

bool JsonReadObject(const char* text, size_t length, int32_t* handle) {
    if (length > INT32_MAX) return false;
    DsMutexLock lock;
    RValue value;
    // Handled takes value by reference, so it sees what Document stored whatever the order in
    // which the arguments are evaluated.
    return Handled(Reader(text, length).Document(0, value), value, KIND_NESTED_MAP, handle);
}

bool JsonReadAsDefault(const char* text, size_t length, int32_t* handle) {
    if (length > INT32_MAX) return false;
    DsMutexLock lock;
    RValue value;
    // Inside the object the value is spliced into, one level down.
    const Read read = Reader(text, length).Document(1, value);
    if (read == Read::Failed) return false;
    // Made only once the read has succeeded, so the failure path above has no outer map to undo.
    auto* map = new CDS_Map();
    if (read == Read::Value) map->Add(RValue::String("default"), value);
    *handle = AllocDsMapIndex(map);
    return true;
}
