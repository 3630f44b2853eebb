/*
 * Converts between JSON text and the script's maps and lists. Decoding looks at the first and last
 * characters of the text, tries the direct readers for objects and arrays, and otherwise goes
 * through GrammarCheck and json-c, whose tree JSONObjectToNewMap turns into nested containers.
 * Encoding goes from MapText to JsonTextBuilder, which first collects a tree of text pieces and
 * then writes it. The containers live in the shared g_Ds tables: the functions that create
 * containers take DsMutexLock themselves, while JSONObjectFillMap and JSONArrayFillList leave that
 * to their callers.
 */
#include "base/Json.h"

#include "base/BuiltinTables.h"

#include <json-c/json.h>

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/DS_List.h"
#include "base/DS_Map.h"
#include "base/JsonReader.h"
#include "base/MemoryManager.h"
#include "base/RValue_Getters.h"
#include "base/Support_Data_Structures.h"

// Finds the member name for a map key. *name points either into the key's own string or into
// buffer, so it lasts no longer than those two. An int64 needs up to 20 characters and a NUL.
// Different keys can give one name: the string "1" and the int32 1 both become 1, which FillMap
// has to handle.
bool JsonMemberName(const RValue& key, char* buffer, size_t size, const char** name) {
    switch (key.Kind()) {
    case VALUE_STRING: *name = key.str && key.str->text ? key.str->text : ""; return true;
    case VALUE_REAL:
    case VALUE_BOOL: snprintf(buffer, size, "%" PRId64, TruncToInt64(key.val)); break;
    case VALUE_INT32: snprintf(buffer, size, "%d", key.v32); break;
    case VALUE_INT64: snprintf(buffer, size, "%" PRId64, key.v64); break;
    default: return false;  // no JSON form: the member is left out
    }
    *name = buffer;
    return true;
}

// ---- JSON to value ----

void JSONToValue(json_object* json, RValue& out) {
    switch (json_object_get_type(json)) {
    // Undefined is set field by field, so the old value has to be freed before its fields are
    // overwritten.
    case json_type_null: FreeRValue(out); out.flags = 0; out.kind = VALUE_UNDEFINED; out.v64 = 0; break;
    case json_type_boolean: out = RValue::Real(json_object_get_boolean(json) ? 1.0 : 0.0); break;
    case json_type_double: out = RValue::Real(json_object_get_double(json)); break;
    case json_type_int: out = RValue::Real(JsonIntegerNumber(json)); break;
    case json_type_string: {
        RValue text;
        ZZInitString(text, json_object_get_string(json));
        out = text;
        break;
    }
    // Here out keeps whatever it held before the call.
    default: break;  // objects and arrays: the callers make containers
    }
}

double JsonIntegerNumber(json_object* integer) {
    const int64_t value = json_object_get_int64(integer);
    // json-c clamps an unsigned value above the int64 range to INT64_MAX, so that result is read
    // again as unsigned. 9223372036854775808 thus comes out as 2^63, and a true INT64_MAX gives
    // the same double either way.
    return value == INT64_MAX ? (double)json_object_get_uint64(integer) : (double)value;
}

namespace {

// An element or member value: a nested container's marked handle, or a scalar.
void ContainerOrScalar(json_object* json, RValue& out) {
    // Recursion runs through here: a nested object calls JSONObjectToNewMap, which fills its map
    // through this function again. Those calls take DsMutexLock while the outer one still holds
    // it, so the lock must allow the same thread to enter twice.
    switch (json_object_get_type(json)) {
    case json_type_object: out = DsNestedValue(JSONObjectToNewMap(json), KIND_NESTED_MAP); break;
    case json_type_array: out = DsNestedValue(JSONArrayToNewList(json, nullptr), KIND_NESTED_LIST); break;
    default: JSONToValue(json, out); break;
    }
}

}  // namespace

void JSONObjectFillMap(json_object* object, CDS_Map* map) {
    json_object_object_foreach(object, name, member) {
        // json-c hands out a JSON null as a null pointer. Such a member gets no key in the map,
        // unlike a null array element, which JSONArrayFillList stores as 0.
        if (!member) continue;
        RValue key;
        ZZInitString(key, name);
        RValue value;
        ContainerOrScalar(member, value);
        map->Add(key, value);
    }
}

int32_t JSONObjectToNewMap(json_object* object) {
    DsMutexLock lock;
    CDS_Map* map = new CDS_Map();
    JSONObjectFillMap(object, map);
    // The index is allocated once the map is full, so inner containers get their handles before
    // the outer one: in {"a":{}} the map for a is registered first.
    return AllocDsMapIndex(map);
}

// Appends the elements of value itself when member is null, or of the named member. A missing
// member or one that is not an array adds nothing, so JSONArrayToNewList then returns the handle
// of an empty list.
void JSONArrayFillList(json_object* value, const char* member, CDS_List* list) {
    json_object* array = value;
    if (member && !json_object_object_get_ex(value, member, &array)) return;
    if (!json_object_is_type(array, json_type_array)) return;
    size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n; ++i) {
        json_object* element = json_object_array_get_idx(array, i);
        // A null element keeps its place as 0, so later indexes do not shift: [1,null,3] becomes
        // 1, 0, 3.
        RValue v = RValue::Real(0);
        if (element) ContainerOrScalar(element, v);
        list->Add(v);
    }
}

int32_t JSONArrayToNewList(json_object* value, const char* member) {
    DsMutexLock lock;
    CDS_List* list = new CDS_List();
    JSONArrayFillList(value, member, list);
    // Filling can allocate list handles for nested arrays, so this list takes its own handle
    // afterwards and is stored in that slot at once, under the same lock.
    int32_t handle = AllocDsListIndex();
    g_Ds.lists.items[handle] = list;
    return handle;
}

// Moves over at most count white space characters, forwards with step 1 or backwards with step -1,
// and returns where it stopped. strchr also matches the terminating NUL of its set, which is why
// the loop tests for '\0' separately and stops there.
const char* SkipSpaces(const char* p, int step, int64_t count) {
    for (; count > 0; --count, p += step)
        if (!strchr(" \t\n\v\f\r", *p) || *p == '\0') break;
    return p;
}

// ---- JSON text ----

void JsonWriteString(const char* s, std::string& out, bool escapeSlash) {
    out += '"';
    for (; *s; ++s) {
        // The unsigned type matters for the test against 0x20 below: bytes from 0x80 up would be
        // negative in a signed char and be escaped as control characters. As it is, UTF-8
        // sequences pass through unchanged.
        unsigned char c = (unsigned char)*s;
        switch (c) {
        case '\b': out += "\\b"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += escapeSlash ? "\\/" : "/"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                snprintf(escaped, sizeof escaped, "\\u00%02x", c);
                out += escaped;
            } else {
                out += (char)c;
            }
        }
    }
    out += '"';
}

// Recurses once per nesting level, so it suits trees of limited depth; JsonTextBuilder produces
// the same layout for script containers, and the spacing of the two has to stay in step.
void JsonWriteText(json_object* value, std::string& out) {
    char number[400];  // "%f" of the largest double needs 317 characters
    switch (json_object_get_type(value)) {
    case json_type_null: out += "null"; break;
    case json_type_boolean: out += json_object_get_boolean(value) ? "true" : "false"; break;
    // "%f" gives six decimals: 1.5 is written as 1.500000 and 0.1234567 as 0.123457.
    case json_type_double: snprintf(number, sizeof number, "%f", json_object_get_double(value)); out += number; break;
    case json_type_int: snprintf(number, sizeof number, "%" PRId64, json_object_get_int64(value)); out += number; break;
    case json_type_string: JsonWriteString(json_object_get_string(value), out); break;
    case json_type_object: {
        out += '{';
        bool first = true;
        json_object_object_foreach(value, name, member) {
            out += first ? " " : ", ";
            first = false;
            JsonWriteString(name, out);
            out += ": ";
            JsonWriteText(member, out);
        }
        // The space belongs to the closing piece, so an empty object reads "{ }", and likewise an
        // empty array "[ ]".
        out += " }";
        break;
    }
    case json_type_array: {
        out += '[';
        size_t n = json_object_array_length(value);
        for (size_t i = 0; i < n; ++i) {
            out += i == 0 ? " " : ", ";
            JsonWriteText(json_object_array_get_idx(value, i), out);
        }
        out += " ]";
        break;
    }
    }
}

namespace {

// ---- A map's JSON text without recursion ----
//
// The text JsonWriteText(ValueToJSON(map)) gives, built by explicit stacks:
// script containers can nest far deeper than the machine stack (and json-c,
// which frees its values recursively) can follow. First a tree of the text's
// pieces, then the text. Members with the same name keep the first one's
// place and the last one's value, as json-c's objects do.

struct TextNode {
    enum Kind : uint8_t { Scalar, Object, Array } kind = Scalar;
    std::string text;                       // a scalar's JSON text
    std::vector<std::string> names;         // an object's member names, in order
    // Indexes into m_nodes rather than pointers, since that vector moves its nodes as it grows. In
    // an object, children[i] is the value of names[i], so the two vectors must keep equal lengths.
    std::vector<size_t> children;           // member values or elements
};

// Reads the containers in the constructor and nothing but its own nodes in Write. The containers
// must therefore stay unchanged during construction; MapText holds the lock for that.
class JsonTextBuilder {
public:
    // The root becomes node 0, where Write starts. Marking the handle as a nested map sends the
    // root down the same path through Fill as an inner map.
    explicit JsonTextBuilder(int32_t mapHandle) { Expand(NewNode(), Marked(mapHandle)); }

    // Walks the tree depth first; a Step remembers which child of an open container comes next.
    // For a map whose member a is a list holding the real 1, it writes the brace, the name and the
    // bracket, pushes the list, writes 1.000000, then closes both: { "a": [ 1.000000 ] }.
    void Write(std::string& out) const {
        struct Step { size_t node; size_t next; };
        std::vector<Step> stack{{0, 0}};
        WriteOpening(0, out);
        while (!stack.empty()) {
            Step& step = stack.back();
            const TextNode& node = m_nodes[step.node];
            // Scalar children are not pushed, so a scalar can be on the stack only as the root,
            // and its text was already written before the loop.
            if (node.kind == TextNode::Scalar || step.next == node.children.size()) {
                if (node.kind != TextNode::Scalar) out += node.kind == TextNode::Object ? " }" : " ]";
                stack.pop_back();
                continue;
            }
            // The counter moves on before the push below, because push_back may reallocate the
            // stack and leave step dangling.
            const size_t i = step.next++;
            out += i == 0 ? " " : ", ";
            if (node.kind == TextNode::Object) {
                JsonWriteString(node.names[i].c_str(), out);
                out += ": ";
            }
            const size_t child = node.children[i];
            WriteOpening(child, out);
            if (m_nodes[child].kind != TextNode::Scalar) stack.push_back({child, 0});
        }
    }

private:
    // What a pending node is made from, and the container it closes on the
    // path of containers being expanded (for containers that hold themselves).
    struct Work {
        size_t node;
        RValue value;
        // True for a marker that takes key off m_path; its node and value are then placeholders.
        // For ordinary work the key is unused.
        bool leave;
        uint64_t key;
    };

    static RValue Marked(int32_t handle) {
        RValue v = RValue::Real(handle);
        v.kind |= KIND_NESTED_MAP;
        return v;
    }

    size_t NewNode() {
        m_nodes.emplace_back();
        return m_nodes.size() - 1;
    }

    void WriteOpening(size_t node, std::string& out) const {
        const TextNode& n = m_nodes[node];
        if (n.kind == TextNode::Scalar) out += n.text;
        else out += n.kind == TextNode::Object ? '{' : '[';
    }

    // Works as a stack. Enter pushes a container's leave marker before the children go on top, so
    // the marker comes up after everything inside the container has been expanded. Children come
    // off last first, but their places were fixed in the parent's children vector, so the order of
    // expansion does not change the text.
    void Expand(size_t root, const RValue& rootValue) {
        m_work.push_back({root, rootValue, false, 0});
        while (!m_work.empty()) {
            // Copied out and popped first, because Fill pushes onto the same vector and would
            // invalidate a reference to its back.
            Work work = m_work.back();
            m_work.pop_back();
            if (work.leave) m_path.erase(work.key);
            else Fill(work.node, work.value);
        }
    }

    // A container's node gets its children (expanded later) unless the
    // container is already on the path; otherwise the scalar's text.
    void Fill(size_t node, const RValue& value) {
        int32_t handle;
        if (DsNestedHandle(value, KIND_NESTED_MAP, &handle)) return FillMap(node, handle);
        if (DsNestedHandle(value, KIND_NESTED_LIST, &handle)) return FillList(node, handle);
        if (value.Kind() == VALUE_ARRAY) return FillArray(node, value.arr);
        m_nodes[node].text = ScalarText(value);
    }

    // Puts a container on the path, or returns false when it is already open further up. A map
    // that holds itself is refused at the second visit, while one map held by two neighbouring
    // members is written twice, since its marker has come up before the second is expanded.
    bool Enter(uint64_t key) {
        if (!m_path.insert(key).second) return false;
        m_work.push_back({0, RValue(), true, key});
        return true;
    }

    size_t Child(size_t node, const RValue& value) {
        // Must come before m_nodes[node] is used: emplace_back may move the nodes, so a reference
        // taken earlier would dangle.
        const size_t child = NewNode();
        m_nodes[node].children.push_back(child);
        m_work.push_back({child, value, false, 0});
        return child;
    }

    void FillMap(size_t node, int32_t handle) {
        const CDS_Map* map = g_Ds.maps.Get(handle);
        // The kind in the upper 32 bits keeps map 3 and list 3 apart on the path. The cast through
        // uint32_t stops a negative handle from spreading its sign into those bits.
        if (!map || !Enter(((uint64_t)KIND_NESTED_MAP << 32) | (uint32_t)handle)) {
            m_nodes[node].text = "null";
            return;
        }
        m_nodes[node].kind = TextNode::Object;
        // Position in children of each name seen so far in this map.
        std::unordered_map<std::string, size_t> memberAt;
        map->ForEach([&](DsMapElement& e) {
            char buffer[32];
            const char* name;
            if (!JsonMemberName(e.key, buffer, sizeof buffer, &name)) return;
            // emplace copies the name into a std::string, which is needed because name may point
            // into buffer, and that ends with this call.
            auto [at, added] = memberAt.emplace(name, m_nodes[node].children.size());
            if (added) {
                m_nodes[node].names.push_back(name);
                Child(node, e.value);
                return;
            }
            // A repeated name: the new value takes the earlier member's place.
            const size_t child = NewNode();
            // The replaced node and its queued work stay behind and are still expanded, but no
            // children vector refers to that node, so Write does not reach it. Child cannot be
            // used here because it would append a new place.
            m_nodes[node].children[at->second] = child;
            m_work.push_back({child, e.value, false, 0});
        });
    }

    void FillList(size_t node, int32_t handle) {
        CDS_List* list = g_Ds.lists.Get(handle);
        if (!list || !Enter(((uint64_t)KIND_NESTED_LIST << 32) | (uint32_t)handle)) {
            m_nodes[node].text = "null";
            return;
        }
        m_nodes[node].kind = TextNode::Array;
        for (int32_t i = 0; i < list->Size(); ++i) Child(node, *list->GetValue(i));
    }

    // A counted array met again inside itself is an empty array.
    void FillArray(size_t node, const RefDynamicArray* a) {
        // The kind is set before the checks, so a null array or a repeated one ends as "[ ]",
        // where maps and lists give null.
        m_nodes[node].kind = TextNode::Array;
        if (!a || !Enter((uint64_t)(uintptr_t)a)) return;
        // The rows are joined into one flat array: rows {1, 2} and {3} give three elements.
        for (int32_t r = 0; r < a->rowCount; ++r)
            for (int32_t c = 0; c < a->rows[r].length; ++c) Child(node, a->rows[r].items[c]);
    }

    // Gives a value's text in the form JsonWriteText uses for the matching JSON type. A pointer
    // becomes a quoted string, a string without text becomes "", and kinds not listed become null.
    static std::string ScalarText(const RValue& value) {
        char number[400];  // "%f" of the largest double needs 317 characters
        std::string text;
        switch (value.Kind()) {
        case VALUE_INT32: snprintf(number, sizeof number, "%d", value.v32); return number;
        case VALUE_INT64: snprintf(number, sizeof number, "%" PRId64, value.v64); return number;
        case VALUE_BOOL: return value.val != 0.0 ? "true" : "false";
        case VALUE_REAL: snprintf(number, sizeof number, "%f", value.val); return number;
        case VALUE_PTR:
            snprintf(number, sizeof number, "%p", value.ptr);
            JsonWriteString(number, text);
            return text;
        case VALUE_STRING:
            JsonWriteString(value.str && value.str->text ? value.str->text : "", text);
            return text;
        default: return "null";
        }
    }

    std::vector<TextNode> m_nodes;
    std::vector<Work> m_work;
    // Keys of the containers being expanded, which are those whose leave marker is still in
    // m_work.
    std::unordered_set<uint64_t> m_path;
};

// The JSON text of a live map; false when the handle names none.
bool MapText(int32_t handle, std::string& out) {
    // Held over both the lookup and the building, so the map found here cannot be freed before it
    // has been read by code that takes the same lock. On failure out is left alone.
    DsMutexLock lock;
    if (!g_Ds.maps.Get(handle)) return false;
    JsonTextBuilder(handle).Write(out);
    return true;
}

// The JSON grammar checked ahead of json-c, whose strict mode still takes
// single quotes, raw tabs and newlines in strings, numbers such as 01, 2. and
// .5, and NaN and Infinity. Numbers beyond a double, and integers beyond 64
// bits (which json-c would clamp), are refused too.
class GrammarCheck : JsonCursor {
public:
    using JsonCursor::JsonCursor;

    // The value must reach the exact end of the text apart from white space, so "{} x" is refused.
    bool Document() {
        Spaces();
        if (!Value(0)) return false;
        Spaces();
        return m_p == m_end;
    }

private:
    // Limits the recursion of Value, Object and Array, and matches the depth ParseStrict gives the
    // tokener. The { "default" : ... } wrapper round an array text counts as one level.
    static constexpr int kMaxDepth = JSON_TOKENER_DEFAULT_DEPTH + 1;

    // depth is the number of containers already open around this value. Whatever starts with none
    // of the listed characters is tried as a number and fails there if it is not one.
    bool Value(int depth) {
        if (m_p >= m_end) return false;
        switch (*m_p) {
        case '{': return depth < kMaxDepth && Object(depth + 1);
        case '[': return depth < kMaxDepth && Array(depth + 1);
        case '"': return String();
        case 't': return Word("true");
        case 'f': return Word("false");
        case 'n': return Word("null");
        default: return Number();
        }
    }

    bool Object(int depth) {
        ++m_p;
        Spaces();
        // The empty object is settled here, so that after a comma the loop insists on another
        // member: {"a":1,} fails at String, which finds a brace instead of a quote.
        if (Eat('}')) return true;
        do {
            Spaces();
            if (!String()) return false;
            Spaces();
            if (!Eat(':')) return false;
            Spaces();
            if (!Value(depth)) return false;
            Spaces();
        } while (Eat(','));
        return Eat('}');
    }

    bool Array(int depth) {
        ++m_p;
        Spaces();
        // As with objects, taking [] here means a comma must be followed by a value, which refuses
        // [1,].
        if (Eat(']')) return true;
        do {
            Spaces();
            if (!Value(depth)) return false;
            Spaces();
        } while (Eat(','));
        return Eat(']');
    }

    static bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    // Checks quotes, escapes and raw control characters. Bytes from 0x80 up pass unexamined;
    // whether they form valid UTF-8 is left to the tokener's flag in ParseStrict.
    bool String() {
        if (!Eat('"')) return false;
        while (m_p < m_end) {
            unsigned char c = (unsigned char)*m_p++;
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') continue;
            if (m_p >= m_end) return false;
            char e = *m_p++;
            if (e == 'u') {
                for (int i = 0; i < 4; ++i)
                    if (m_p >= m_end || !IsHex(*m_p++)) return false;
            } else if (!strchr("\"\\/bfnrt", e) || e == '\0') {
                // strchr finds the terminating NUL of its set as well, hence the extra test that
                // sends a backslash followed by NUL here.
                return false;
            }
        }
        return false;
    }

    bool Number() {
        const char* start = m_p;
        Eat('-');
        const char* integer = m_p;
        // A leading zero must stand alone: 0 and 0.5 go on, 01 is refused.
        if (Eat('0')) {
            if (m_p < m_end && *m_p >= '0' && *m_p <= '9') return false;
        } else if (!Digits()) {
            return false;
        }
        const size_t integerDigits = (size_t)(m_p - integer);
        bool plainInteger = true;
        if (Eat('.')) {
            plainInteger = false;
            if (!Digits()) return false;
        }
        bool exponent = false;
        if (Eat('e') || Eat('E')) {
            plainInteger = false;
            exponent = true;
            if (!Eat('+')) Eat('-');
            if (!Digits()) return false;
        }
        // Nineteen digits with no leading zero compare as text the way they compare as numbers, so
        // memcmp settles the limit: 9223372036854775807 passes and 9223372036854775808 does not.
        // Fewer digits always fit.
        if (plainInteger) return integerDigits < 19 || (integerDigits == 19 && memcmp(integer, "9223372036854775807", 19) <= 0);
        // Without an exponent, up to 300 integer digits stay below the largest double, about
        // 1.8e308, so the conversion is spared. 1e309 turns into infinity here and is refused.
        if (exponent || integerDigits > 300) {
            // strtod needs a terminated string, and the number sits in the middle of the text.
            std::string number(start, m_p);
            return std::isfinite(strtod(number.c_str(), nullptr));
        }
        return true;
    }

};

// Strict JSON: the grammar above, valid UTF-8, and nothing after the value
// but white space; null when the text is not that.
json_object* ParseStrict(const char* text, size_t length) {
    // The grammar goes first because json-c is the more lenient of the two; json-c then adds the
    // UTF-8 check and builds the tree.
    if (!GrammarCheck(text, length).Document()) return nullptr;
    json_tokener* tok = json_tokener_new_ex(JSON_TOKENER_DEFAULT_DEPTH + 1);
    if (!tok) return nullptr;
    json_tokener_set_flags(tok, JSON_TOKENER_STRICT | JSON_TOKENER_VALIDATE_UTF8);
    json_object* parsed = json_tokener_parse_ex(tok, text, (int)length);
    // A text that ends too early leaves the tokener in its "continue" state, which also counts as
    // failure here. json_object_put accepts the null that comes with an error.
    if (json_tokener_get_error(tok) != json_tokener_success) {
        json_object_put(parsed);
        parsed = nullptr;
    } else {
        // The tokener may stop before the end of the text, so the rest is searched for anything
        // but white space.
        size_t end = json_tokener_get_parse_end(tok);
        if (SkipSpaces(text + end, 1, (int64_t)(length - end)) != text + length) {
            json_object_put(parsed);
            parsed = nullptr;
        }
    }
    json_tokener_free(tok);
    return parsed;
}

// Returns a tree the caller must release with json_object_put, or null when the text is invalid or
// its top value is not an object.
json_object* ParseObject(const char* text, size_t length) {
    // ParseStrict passes the length to json-c as an int, so a longer text must not get that far.
    if (length > INT32_MAX) return nullptr;
    json_object* parsed = ParseStrict(text, length);
    if (parsed && !json_object_is_type(parsed, json_type_object)) {
        json_object_put(parsed);
        parsed = nullptr;
    }
    return parsed;
}

json_object* ParseObject(const std::string& text) { return ParseObject(text.data(), text.size()); }

// A plain text as the string member "default", or false. A text with a
// double quote is refused: spliced in as it is, the quote could close the
// string and add members of its own. Backslashes and control characters
// are escaped, so the member holds exactly the text.
bool WrapAsText(const char* text, std::string& wrapped) {
    // he"y is refused, while hello becomes { "default" : "hello" }.
    if (strchr(text, '"')) return false;
    wrapped = "{ \"default\" : ";
    JsonWriteString(text, wrapped);
    wrapped += " }";
    return true;
}

}  // namespace

// *text is replaced only when the handle names a live map.
void DsMap_ToJsonText(int32_t handle, char** text) {
    std::string json;
    if (!MapText(handle, json)) return;
    ReplaceText(*text, json.c_str());
}

// A negative handle asks for a new map, whose handle is returned. With a handle from 0 up the
// members go into that existing map and the result is -1 even on success, so -1 alone does not
// tell failure from a filled map.
int32_t DsMap_CreateFromJson(const char* text, int32_t handle) {
    if (!text) return -1;
    json_object* object = ParseObject(text);
    if (!object) return -1;
    int32_t result = -1;
    {
        // Parsing happens before this block, so the lock covers the container work and not the
        // reading of the text.
        DsMutexLock lock;
        if (handle < 0) {
            result = JSONObjectToNewMap(object);
        } else if (CDS_Map* map = g_Ds.maps.Get(handle)) {
            JSONObjectFillMap(object, map);
        }
    }
    json_object_put(object);
    return result;
}

namespace {

// The shape json_decode reads a text by, from its first and last bytes that
// are not white space.
struct TextShape {
    bool object = false;  // {...}
    bool array = false;   // [...]
};

TextShape ShapeOf(const char* text, size_t length) {
    const char* end = text + length;
    const char* first = SkipSpaces(text, 1, (int64_t)length);
    const char* last = length > 0 ? SkipSpaces(end - 1, -1, (int64_t)length) : nullptr;
    TextShape shape;
    // In an empty or blank text first has run to the end and last is not at a character, so this
    // return must come before either is dereferenced.
    if (first >= end) return shape;
    // Only the two ends are compared, so {a} {b} also counts as an object; the parser decides
    // whether it really is one.
    shape.object = *first == '{' && *last == '}';
    shape.array = *first == '[' && *last == ']';
    return shape;
}

}  // namespace

// Parses the text as an object, or wraps an array or plain text as the member "default". An object
// text that fails gets a second chance: {hello} ends as a map whose default is that very text, but
// {"a":} contains quotes, so WrapAsText refuses it and the result is -1. A malformed array has no
// such second chance.
int32_t JsonDecodeTextWithJsonC(const char* text) {
    if (!text) return -1;
    const size_t length = strlen(text);
    const TextShape shape = ShapeOf(text, length);
    json_object* parsed = nullptr;
    std::string json;
    if (shape.object) {
        parsed = ParseObject(text, length);
    } else if (shape.array) {
        // Spliced in whole, so it must be one JSON value and nothing more.
        if (!GrammarCheck(text, length).Document()) return -1;
        json = "{ \"default\" : " + std::string(text, length) + " }";
        parsed = ParseObject(json);
    } else if (WrapAsText(text, json)) {
        parsed = ParseObject(json);
    }
    // An object text that does not parse is taken once more as plain text.
    if (!parsed && shape.object && WrapAsText(text, json)) parsed = ParseObject(json);
    if (!parsed) return -1;
    const int32_t handle = JSONObjectToNewMap(parsed);
    json_object_put(parsed);
    return handle;
}

// Tries the direct readers for the two bracketed shapes. When they return false, or the text has
// neither shape, the json-c path gives the final answer, including -1 for failure.
int32_t JsonDecodeText(const char* text) {
    if (!text) return -1;
    const size_t length = strlen(text);
    const TextShape shape = ShapeOf(text, length);
    int32_t handle = -1;
    if (shape.object && JsonReadObject(text, length, &handle)) return handle;
    if (shape.array && JsonReadAsDefault(text, length, &handle)) return handle;
    return JsonDecodeTextWithJsonC(text);
}

void F_JsonEncode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Set first, so a missing argument or a handle without a map yields an empty string.
    ZZCreateString(result, "");
    int32_t handle = argc > 0 ? ZZGetInt32(args, 0) : -1;
    std::string json;
    if (MapText(handle, json)) ZZCreateString(result, json.c_str());
}

void F_JsonDecode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FreeRValue(result);
    // -1 is the answer for failure. It also makes result a real, so the branches below need to
    // store no more than val.
    result = RValue::Real(-1);
    if (argc < 1) return;
    if (args[0].Kind() == VALUE_STRING && args[0].str && args[0].str->text) {
        result.val = JsonDecodeText(args[0].str->text);
        return;
    }
    char text[400];
    // An argument that is not a string is decoded as text with two decimals: 5 gives a map whose
    // default is the string "5.00". The largest double has 309 digits before the point, so the
    // whole stays within 400 characters.
    snprintf(text, sizeof text, "{ \"default\" : \"%.2f\" }", ZZGetReal(args, 0));
    result.val = JsonDecodeText(text);
}

std::span<const BuiltinRow> JsonBuiltinRows() {
    // Static because the returned span refers to the rows without owning them.
    static const BuiltinRow rows[] = {
        {"json_encode", F_JsonEncode, 1, 0},
        {"json_decode", F_JsonDecode, 1, 0},
    };
    return rows;
}
