// JSON.parse reads plain JSON itself and leaves everything else to json-c.
// Each text here is parsed both by JSON.parse and by json-c's tokener with
// its tree converted as JSON.parse always did; the two must agree on the
// value (kinds, numbers to the bit, strings, elements and properties in
// their walk order, with attribute bits) or on the error message.
#include <json-c/json.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "StandardObjectsFixture.h"
#include "code/Variable_List.h"
#include "code/scriptobject/JS_JSON.h"

namespace {

// A value as text: everything the two parses must agree on.
std::string Describe(const RValue& value) {
    char number[64];
    switch (value.Kind()) {
    case VALUE_REAL:
        snprintf(number, sizeof number, "%a", value.val);
        return number;
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_STRING: return "\"" + std::string(value.str && value.str->text ? value.str->text : "") + "\"";
    case VALUE_OBJECT: break;
    default: return "kind " + std::to_string(value.Kind());
    }
    ZZObjectBase* object = value.obj;
    std::string text = std::string(object->class_name ? object->class_name : "?") + "{";
    if (ZZObjectBase* store = JS_ElementStore(object)) {
        for (int32_t i = 0; i < store->slot_count; ++i)
            text += std::to_string(store->slots[i].flags) + ":" + Describe(store->slots[i]) + ",";
    }
    object->variable_list->ForEach([&](const CVariableList::Node* node) {
        const char* name = node->key.str->text;
        if (strncmp(name, "[[", 2) == 0 || strcmp(name, "length") == 0) return;
        text += std::string(name) + "/" + std::to_string(node->value.flags) + ":" + Describe(node->value) + ",";
    });
    return text + "}";
}

class JsonParse : public StandardObjectsTest {
protected:
    // JSON.parse's answer: the value described, or the error it raised.
    std::string Parsed(const std::string& text) {
        m_trap.Reset();
        RValue argument = RValue::String(text.c_str());
        RValue result;
        JS_JSON_Parse(result, nullptr, nullptr, 1, &argument);
        return m_trap.Raised() ? m_trap.Text() : Describe(result);
    }

    // The same text read by json-c alone, as JSON.parse did before it had
    // its own reader.
    std::string ReadByJsonC(const std::string& text) {
        m_trap.Reset();
        const size_t length = strlen(text.c_str());
        json_tokener* tokener = json_tokener_new();
        json_object* parsed = json_tokener_parse_ex(tokener, text.c_str(), (int)(length + 1));
        const bool failed = json_tokener_get_error(tokener) != json_tokener_success;
        const size_t end = json_tokener_get_parse_end(tokener);
        json_tokener_free(tokener);
        std::string answer;
        if (end < length) {
            char message[128];
            snprintf(message, sizeof message, "JSON.parse - unexpected non-whitespace character at pos %d of input",
                     (int)end);
            JS_ThrowSyntaxError(message);
            answer = m_trap.Text();
        } else if (failed) {
            JS_ThrowSyntaxError("JSON.parse - error parsing input data");
            answer = m_trap.Text();
        } else {
            RValue result;
            JS_JsonToValue(parsed, result);
            answer = Describe(result);
        }
        json_object_put(parsed);
        return answer;
    }

    void ExpectSameAsJsonC(const std::string& text) {
        EXPECT_EQ(Parsed(text), ReadByJsonC(text)) << "text: " << text;
    }
};

TEST_F(JsonParse, AgreesWithJsonCOnATableOfTexts) {
    const char* const texts[] = {
        // Plain JSON.
        "true", "false", "null", "0", "-0", "12", " 12 ", "\t\r\n[1]\n", "-0.5e1", "1E2", "1e+2", "2.5E-3",
        "0.1", "123456789012345678", "-123456789012345678", "1234567890123456789",
        "-9223372036854775808", "18446744073709551615", "1e308", "1e309", "-1e400", "1e-400", "5e-324",
        "\"\"", "\"plain\"", "\"a\\u00e9\\u20ac\\u0041\"", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\ud83d\\ude00\"",
        "\"\\ud83d\"", "\"\\ude00x\"", "\"a\\u0000b\"", "\"caf\xc3\xa9\"", "\"\xff\xfe\"",
        "[]", "[ ]", "{}", "{ }", "[1, \"two\", [3], {\"four\": 4}]", "{\"a\": 1, \"b\": {\"c\": true}, \"a\": 2}",
        "{\"\": 0, \"x y\": [null, false]}", "[[[[[[]]]]]]", "{\"a\":{\"a\":{\"a\":{}}}}",
        "{\"red\": \"red\", \"list\": [\"red\", \"red\", \"blue\"]}",
        // json-c's own readings and errors.
        "", " ", "[1,]", "{\"a\":1,}", "[1,,2]", "[01]", "[-]", "[1.]", "[.5]", "[1e]", "[+1]", "[0x10]",
        "12x", "truex", "True", "NULL", "nan", "NaN", "Infinity", "-Infinity", "[1 2]", "{\"a\" 1}", "{a:1}",
        "{'a':'b'}", "['x']", "\"tab\there\"", "\"line\nend\"", "\"\\x41\"", "\"\\u12\"", "\"unterminated",
        "[1,", "{\"a\":", "{\"a\"", "/* note */ [1]", "[1] // note", "{\"a\":1} x", "[1]]", "\v[1]", "[1]\f",
        "[1]\v", "[\f1]", "\"\\u0080\\u07ff\\u0800\\uffff\"", "[1e5, 1.5e-5, -0.0, 0e0]",
    };
    for (const char* text : texts) ExpectSameAsJsonC(text);
}

// An integer beyond json-c's 64 bits keeps its value as a number, where
// json-c's reading would clamp it.
TEST_F(JsonParse, IntegersBeyond64BitsKeepTheirValue) {
    EXPECT_EQ(Parsed("99999999999999999999"), Describe(RValue::Real(1e20)));
    EXPECT_EQ(Parsed("[-123456789012345678901234567890]"), Parsed("[-1.2345678901234568e29]"));
    EXPECT_EQ(Parsed("-123456789012345678901234567890"), Describe(RValue::Real(-123456789012345678901234567890.0)));
}

// Nesting up to json-c's depth limit and past it: the reader hands deep texts
// to json-c, which refuses them with its error.
TEST_F(JsonParse, NestingDepthAgreesWithJsonC) {
    for (int depth = 1; depth <= 40; ++depth) {
        ExpectSameAsJsonC(std::string(depth, '[') + std::string(depth, ']'));
        std::string objects;
        for (int i = 0; i < depth; ++i) objects += "{\"k\":";
        objects.append("1").append(depth, '}');
        ExpectSameAsJsonC(objects);
    }
    // Far beyond the limit the answer is the catchable SyntaxError.
    const std::string deep = Parsed(std::string(100000, '['));
    EXPECT_NE(deep.find("SyntaxError: JSON.parse - unexpected non-whitespace character"), std::string::npos) << deep;
}

// Texts one edit away from plain JSON: a byte dropped, doubled or replaced.
TEST_F(JsonParse, DamagedTextsAgreeWithJsonC) {
    const std::string base =
        "{\"id\": 12, \"name\": \"item \\u00e9\", \"price\": -1.25e2, \"tags\": [\"red\", \"round\"], "
        "\"pos\": {\"x\": 1.5, \"y\": 0}, \"on\": true, \"off\": false, \"none\": null}";
    const char replacements[] = "{}[],:\"\\ -+.eE0a\t";
    std::mt19937 random(129);
    for (size_t at = 0; at < base.size(); ++at) {
        ExpectSameAsJsonC(base.substr(0, at) + base.substr(at + 1));
        ExpectSameAsJsonC(base.substr(0, at) + base[at] + base.substr(at));
        std::string replaced = base;
        replaced[at] = replacements[random() % (sizeof replacements - 1)];
        ExpectSameAsJsonC(replaced);
    }
}

}  // namespace
