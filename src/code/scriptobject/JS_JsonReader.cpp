#include "code/scriptobject/JS_JsonReader.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/Hashes.h"
#include "base/JsonReader.h"
#include "code/ObjectBase.h"
#include "code/scriptobject/JS_Array.h"
#include "code/scriptobject/JS_ArrayObject.h"
#include "code/scriptobject/JS_Object.h"
#include "code/scriptobject/JS_StandardObject.h"

namespace {

// Short string values seen lately, one per cache line of a small direct-mapped
// table: a document repeats its short words ("red", "active"), and a repeat
// shares the string instead of making another. The table's size is fixed, so
// a text of only distinct strings costs nothing more than without it.
class RecentStrings {
public:
    static constexpr size_t kMaxLength = 24;

    // A string value of text, shared with an earlier equal one when the
    // table still holds it.
    void Take(std::string_view text, RValue& out) {
        if (text.size() > kMaxLength) return MakeString(text, out);
        RValue& cached = slots_[std::hash<std::string_view>{}(text) & (kSlots - 1)];
        if (cached.Kind() != VALUE_STRING || std::string_view(cached.str->text, (size_t)cached.str->length) != text)
            MakeString(text, cached);
        out = cached;
    }

private:
    static constexpr size_t kSlots = 1024;
    static void MakeString(std::string_view text, RValue& out) {
        FreeRValue(out);
        RefString* made = new RefString((int)text.size());
        memcpy(made->text, text.data(), text.size());
        made->text[text.size()] = '\0';
        out.flags = 0;
        out.kind = VALUE_STRING;
        out.str = made;
    }
    std::vector<RValue> slots_ = std::vector<RValue>(kSlots);
};

class Reader : JsonCursor {
public:
    using JsonCursor::JsonCursor;

    bool ReadWhole(RValue& result) {
        Spaces();
        RValue value;
        if (!ReadValue(value, 0)) return false;
        Spaces();
        if (m_p != m_end) return false;
        FreeRValue(result);
        MoveRValue(result, value);
        return true;
    }

private:
    bool ReadValue(RValue& out, int depth) {
        if (m_p == m_end) return false;
        std::string_view text;
        switch (*m_p) {
        case '{': return ReadObject(out, depth + 1);
        case '[': return ReadArray(out, depth + 1);
        case '"':
            if (!ReadString(text)) return false;
            strings_.Take(text, out);
            return true;
        case 't': out = RValue::Real(1.0); return Word("true");
        case 'f': out = RValue::Real(0.0); return Word("false");
        case 'n': return Word("null");
        default: {
            double number = 0;
            if (!Number(number)) return false;
            out = RValue::Real(number);
            return true;
        }
        }
    }

    // The text of the string at the cursor, escapes undone; it stays valid
    // until the next string is read.
    bool ReadString(std::string_view& text) {
        const char *start, *stop;
        bool escaped, wide;
        if (!StringBody(start, stop, escaped, wide)) return false;
        if (!escaped) {
            text = std::string_view(start, (size_t)(stop - start));
            return true;
        }
        unescaped_.resize((size_t)(stop - start));
        const int32_t length = JsonUnescape(start, stop, unescaped_.data());
        if (length < 0) return false;
        text = std::string_view(unescaped_.data(), (size_t)length);
        return true;
    }

    bool ReadArray(RValue& out, int depth) {
        if (depth > JS_JSON_READER_MAX_DEPTH) return false;
        ++m_p;
        const size_t first = pending_.size();
        Spaces();
        if (!Eat(']')) {
            do {
                Spaces();
                // Read aside: an inner array grows pending_ and may move it.
                RValue element;
                if (!ReadValue(element, depth)) return DropPending(first);
                pending_.emplace_back();
                MoveRValue(pending_.back(), element);
                Spaces();
            } while (Eat(','));
            if (!Eat(']')) return DropPending(first);
        }
        const size_t count = pending_.size() - first;
        // A real Array (its prototype, constructor and define hook), so the
        // parsed value has join, map and the rest.
        ZZObjectBase* store = JS_ElementStore(JS_CreateArray(out, (uint32_t)count));
        if (!store || (size_t)store->slot_count < count) return DropPending(first);
        for (size_t i = 0; i < count; ++i) {
            MoveRValue(store->slots[i], pending_[first + i]);
            store->slots[i].flags = JS_ATTR_HIDDEN;
        }
        pending_.resize(first);
        return true;
    }

    bool DropPending(size_t first) {
        pending_.resize(first);
        return false;
    }

    bool ReadObject(RValue& out, int depth) {
        if (depth > JS_JSON_READER_MAX_DEPTH) return false;
        ++m_p;
        ZZObjectBase* object = JS_NewStandardObject(JS_CLASS_OBJECT);
        out = RValue::Object(object);
        Spaces();
        if (Eat('}')) return true;
        do {
            Spaces();
            std::string_view text;
            if (!ReadString(text)) return false;
            const JS_NameTable::Name& name = names_.Of(text);
            Spaces();
            if (!Eat(':')) return false;
            Spaces();
            RValue value;
            if (!ReadValue(value, depth)) return false;
            // A repeated name keeps its place and takes the last value, as
            // json-c's member table does.
            JS_StoreProperty(object, name.text, name.hash, value, JS_ATTR_ASSIGNED);
            Spaces();
        } while (Eat(','));
        return Eat('}');
    }

    std::string unescaped_;
    // Elements of the arrays being read, innermost last.
    std::vector<RValue> pending_;
    JS_NameTable names_;
    RecentStrings strings_;
};

}  // namespace

bool JS_ReadJsonText(const char* text, size_t length, RValue& result) {
    Reader reader(text, length);
    return reader.ReadWhole(result);
}
