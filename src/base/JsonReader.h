// json_decode's usual texts read straight into maps and lists, without
// building json-c's tree first (which cost more than the reading itself).
// The reader takes only what the json-c reading takes with the same result;
// for anything else (malformed text, a member name given twice, a \u escape
// of a surrogate or of NUL, bytes beyond ASCII that are not plain UTF-8,
// deep nesting, numbers at the edge of a double) it gives false having
// left no container behind, and the json-c reading decides.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// A place in JSON text and the steps every reader of it takes.
class JsonCursor {
public:
    JsonCursor(const char* text, size_t length) : m_p(text), m_end(text + length) {}

protected:
    bool At(char c) const { return m_p < m_end && *m_p == c; }
    bool Eat(char c) {
        if (!At(c)) return false;
        ++m_p;
        return true;
    }
    // JSON's own white space, narrower than the C library's.
    void Spaces() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) ++m_p;
    }
    bool Word(const char* w) {
        const size_t n = strlen(w);
        if ((size_t)(m_end - m_p) < n || memcmp(m_p, w, n) != 0) return false;
        m_p += n;
        return true;
    }
    bool Digits() {
        const char* start = m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
        return m_p > start;
    }
    // The string at the cursor: its body [start, stop) between the quotes,
    // the cursor left past the closing one, whether it holds escapes and
    // bytes beyond ASCII. False for a control character or a missing quote.
    bool StringBody(const char*& start, const char*& stop, bool& escaped, bool& wide);
    // A plain JSON number: an integer of up to 18 digits as its 64-bit
    // integer, the rest correctly rounded (json-c would clamp a longer
    // integer to 64 bits). Results beyond a double's range are left to
    // json-c (false).
    bool Number(double& out);

    const char* m_p;
    const char* m_end;
};

// The body of a JSON string with its escapes undone into out (room for the
// body's length); the length written, or -1 for an escape left to json-c (a
// surrogate, NUL, or no escape of JSON's).
int32_t JsonUnescape(const char* body, const char* end, char* out);

// An object text as a new map; its handle.
bool JsonReadObject(const char* text, size_t length, int32_t* handle);
// One JSON value as the member "default" of a new map; its handle.
bool JsonReadAsDefault(const char* text, size_t length, int32_t* handle);
