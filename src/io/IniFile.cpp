/*
 * Reads INI text into linked lists of sections and keys, answers lookups from them, and writes
 * them back as text. The source text lives in m_text only until ParseText has consumed it through
 * m_position. New sections and keys go to the head of their lists, so lookups meet the latest one
 * first and the lists run in reverse order of the text. Edits change memory and set m_dirty; the
 * file changes only through Flush, which GetText and a special WriteString call also reach. The
 * destructor does not flush.
 */
#include "io/IniFile.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "io/LoadSave.h"

namespace {

// Comment markers count as skippable too, so trimming a key name backwards also removes a trailing
// '#' or ';'.
bool IsSkippable(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#' || c == ';'; }

// Returns a NUL-terminated copy that the caller owns; length 0 gives an empty string, not null.
char* CopyRange(const char* first, size_t length) {
    char* text = static_cast<char*>(MemAllocTagged(length + 1, __FILE__, __LINE__, false));
    if (length) memcpy(text, first, length);
    text[length] = '\0';
    return text;
}

void FreeKey(IniKey* key) {
    MemFree(key->name);
    MemFree(key->value);
    MemFree(key);
}

void FreeSection(IniSection* section) {
    // The next key is taken before the current one is freed, because its link goes with it.
    while (IniKey* key = section->keys) {
        section->keys = key->next;
        FreeKey(key);
    }
    MemFree(section->name);
    MemFree(section);
}

enum class KeyRead { KEY, DROPPED, NONE };

}  // namespace

IniFile::IniFile() = default;

// The result of Parse is not kept: an unreadable file leaves an object without sections, but its
// name stays, so a later Flush can still write there.
IniFile::IniFile(const char* name, bool) {
    m_fileName = name ? DuplicateString(name) : nullptr;
    Parse();
}

IniFile::~IniFile() {
    while (IniSection* section = m_sections) {
        m_sections = section->next;
        FreeSection(section);
    }
    MemFree(m_fileName);
    MemFree(m_text);
}

// Sections already in the object stay; those from the new text go in front of them and win
// lookups.
void IniFile::LoadFromString(const char* text) {
    MemFree(m_text);
    m_length = text ? (int32_t)strnlen(text, INT_MAX) : 0;
    m_text = CopyRange(text ? text : "", (size_t)m_length);
    ParseText();
}

bool IniFile::LoadText() {
    if (!m_fileName) return false;
    int32_t length = 0;
    // The save area comes first, so a file written by Flush takes precedence over the bundled one
    // at the next load.
    uint8_t* bytes = LoadSave_SaveFileExists(m_fileName) ? LoadSave_ReadSaveFile(m_fileName, &length)
                                                        : LoadSave_ReadBundleFile(m_fileName, &length);
    if (!bytes) return false;
    m_text = CopyRange(reinterpret_cast<const char*>(bytes), (size_t)length);
    m_length = length;
    MemFree(bytes);
    return true;
}

bool IniFile::Parse() {
    // ParseText clears m_text, so a second call reads the file again.
    if (!m_text && !LoadText()) return false;
    ParseText();
    return true;
}

// Besides moving on, this keeps m_lineCount, from which ReadKey tells whether a value stands on
// the same line as its '='.
void IniFile::SkipWhiteSpaceAndComments() {
    while (m_position < m_length && IsSkippable(m_text[m_position])) {
        char c = m_text[m_position];
        if (c == '#' || c == ';') {
            while (m_position < m_length && m_text[m_position] != '\r' && m_text[m_position] != '\n') ++m_position;
            if (m_position < m_length) {
                // The comment's line end, CR LF taken as one.
                if (m_text[m_position] == '\r' && m_position + 1 < m_length && m_text[m_position + 1] == '\n')
                    ++m_position;
                ++m_position;
                ++m_lineCount;
            }
            continue;
        }
        if (c == '\n') ++m_lineCount;
        ++m_position;
    }
}

bool IniFile::ReadSection() {
    SkipWhiteSpaceAndComments();
    const char* text = m_text;
    // Everything before the next '[' is passed over, so keys ahead of the first section are not
    // kept.
    const char* open = static_cast<const char*>(memchr(text + m_position, '[', (size_t)(m_length - m_position)));
    if (!open) return false;
    const char* nameStart = open + 1;
    const char* close = static_cast<const char*>(memchr(nameStart, ']', (size_t)(text + m_length - nameStart)));
    if (!close) return false;
    // The name is taken as it stands, without trimming: "[ a ]" is the section " a ".
    AddSection(CopyRange(nameStart, (size_t)(close - nameStart)));
    m_position = (int32_t)(close + 1 - text);
    return true;
}

// Takes ownership of the name, which FreeSection later frees. The keys link is not set here, so
// the block has to come back zeroed.
IniSection* IniFile::AddSection(const char* ownedName) {
    auto* section = static_cast<IniSection*>(MemAllocTagged(sizeof(IniSection), __FILE__, __LINE__, true));
    section->name = const_cast<char*>(ownedName);
    section->next = m_sections;
    m_sections = section;
    return section;
}

// Has three outcomes: true with a name and value, true with both null for a key that is dropped,
// and false when no key can be read here. After false, ParseText looks at m_position to tell a new
// section from the end.
bool IniFile::ReadKey(char** name, char** value) {
    *name = *value = nullptr;
    SkipWhiteSpaceAndComments();
    if (m_position >= m_length || m_text[m_position] == '[') return false;
    const char* text = m_text;
    const char* start = text + m_position;
    const char* equals = static_cast<const char*>(memchr(start, '=', (size_t)(m_length - m_position)));
    if (!equals) {
        // No '=' is left in the whole text, so moving to the end stops the parse.
        m_position = m_length;
        return false;
    }
    const char* nameEnd = equals;
    while (nameEnd > start && IsSkippable(nameEnd[-1])) --nameEnd;
    m_position = (int32_t)(equals + 1 - text);

    // For "a=\r\nb=1" the skip crosses a line end and the count changes, so a is dropped and
    // reading resumes at b. For "a=" at the very end of the text the count stays, and a gets an
    // empty value.
    const int32_t linesBefore = m_lineCount;
    SkipWhiteSpaceAndComments();
    // Nothing after '=' on its line (or a value that starts a comment): no key.
    if (m_lineCount != linesBefore) return true;

    const char* p = text + m_position;
    const char* end = text + m_length;
    const char* valueStart = p;
    const char* valueEnd = p;
    // Quotes keep spaces, '#' and ';' in the value: "x ;y" in quotes stays whole, while unquoted
    // it gives "x". The value ends at the same kind of quote or at the line end, and anything
    // after the closing quote is ignored.
    if (p < end && (*p == '"' || *p == '\'')) {
        const char quote = *p++;
        valueStart = p;
        while (p < end && *p != quote && *p != '\r' && *p != '\n') ++p;
        valueEnd = p;
        if (p < end && *p == quote) {
            ++p;
            while (p < end && *p != '\r' && *p != '\n') ++p;
        }
    } else {
        while (p < end && *p != '\r' && *p != '\n' && *p != '#' && *p != ';') ++p;
        valueEnd = p;
        while (valueEnd > valueStart && (valueEnd[-1] == ' ' || valueEnd[-1] == '\t')) --valueEnd;
    }
    // The position stays on the line end or comment marker, which the next skip consumes and
    // counts.
    m_position = (int32_t)(p - text);
    *name = CopyRange(start, (size_t)(nameEnd - start));
    *value = CopyRange(valueStart, (size_t)(valueEnd - valueStart));
    return true;
}

void IniFile::ParseText() {
    m_position = 0;
    m_lineCount = 0;
    // Steps over a UTF-8 byte order mark.
    if (m_length >= 3 && memcmp(m_text, "\xEF\xBB\xBF", 3) == 0) m_position = 3;
    if (ReadSection()) {
        while (m_position < m_length) {
            char* name = nullptr;
            char* value = nullptr;
            if (ReadKey(&name, &value)) {
                if (!name) continue;  // a key without a value on its line
                auto* key = static_cast<IniKey*>(MemAllocTagged(sizeof(IniKey), __FILE__, __LINE__, true));
                key->name = name;
                key->value = value;
                // m_sections is the section read last, because AddSection puts it at the head.
                // Keys go to the head as well, so after "a=1" and "a=2" a lookup finds 2.
                key->next = m_sections->keys;
                m_sections->keys = key;
            } else if (m_position < m_length && m_text[m_position] == '[') {
                // A '[' without a closing ']' ends the parse; what was read so far is kept.
                if (!ReadSection()) break;
            } else {
                break;
            }
        }
    }
    MemFree(m_text);
    m_text = nullptr;
    m_length = 0;
}

// Names match exactly, case included. When a name occurs twice only the section nearest the head
// is searched, so keys in the other are not found.
IniSection* IniFile::FindSection(const char* section) const {
    if (!section) return nullptr;
    for (IniSection* s = m_sections; s; s = s->next)
        if (strcmp(s->name, section) == 0) return s;
    return nullptr;
}

IniKey* IniFile::GetKey(const char* section, const char* key) const {
    IniSection* s = FindSection(section);
    if (!s || !key) return nullptr;
    for (IniKey* k = s->keys; k; k = k->next)
        if (strcmp(k->name, key) == 0) return k;
    return nullptr;
}

// The returned text belongs to the key and lasts until that key is rewritten or deleted, or the
// object is destroyed.
const char* IniFile::ReadString(const char* section, const char* key, const char* fallback) const {
    IniKey* k = GetKey(section, key);
    return k ? k->value : fallback;
}

int IniFile::ReadInt(const char* section, const char* key, int fallback) const {
    IniKey* k = GetKey(section, key);
    if (!k) return fallback;
    // The fallback serves missing keys only: "12px" reads as 12 and "px" as 0. Values beyond the
    // range of int are clamped to its ends.
    long value = strtol(k->value, nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : (int)value;
}

bool IniFile::WriteString(const char* section, const char* key, const char* value) {
    m_dirty = 1;
    // This section name is a command channel: nothing written to it is stored, and only the one
    // key and value pair below has an effect, an immediate Flush.
    if (section && strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key && value && strcmp(key, "INI_FILE_FLUSH") == 0 && strcmp(value, "NOW") == 0) Flush();
        return true;
    }
    if (!section || !key) return false;
    IniKey* k = GetKey(section, key);
    if (!k) {
        IniSection* s = FindSection(section);
        if (!s) s = AddSection(DuplicateString(section));
        k = static_cast<IniKey*>(MemAllocTagged(sizeof(IniKey), __FILE__, __LINE__, true));
        k->name = DuplicateString(key);
        k->next = s->keys;
        s->keys = k;
    }
    // A new key arrives here with its value unset, which again relies on zeroed memory.
    MemFree(k->value);
    k->value = DuplicateString(value ? value : "");
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
    IniSection* s = FindSection(section);
    if (!s || !key) return false;
    // Walking the links rather than the keys lets the head be removed like any other. Only the
    // first match goes, so an earlier duplicate from the text becomes visible.
    for (IniKey** link = &s->keys; *link; link = &(*link)->next) {
        if (strcmp((*link)->name, key) != 0) continue;
        IniKey* found = *link;
        *link = found->next;
        FreeKey(found);
        m_dirty = 1;
        return true;
    }
    return false;
}

bool IniFile::DeleteSection(const char* section) {
    if (!section) return false;
    for (IniSection** link = &m_sections; *link; link = &(*link)->next) {
        if (strcmp((*link)->name, section) != 0) continue;
        IniSection* found = *link;
        *link = found->next;
        FreeSection(found);
        m_dirty = 1;
        return true;
    }
    return false;
}

namespace {

// Values are written in double quotes, so that leading spaces, '#' and ';' survive the next parse.
// Sections and keys follow list order, so a file with a then b, loaded and flushed, has b first.
std::string TextOf(const IniSection* sections) {
    std::string text;
    for (const IniSection* s = sections; s; s = s->next) {
        text += "[";
        text += s->name;
        text += "]\r\n";
        for (const IniKey* k = s->keys; k; k = k->next) {
            text += k->name;
            text += "=\"";
            text += k->value;
            text += "\"\r\n";
        }
    }
    return text;
}

}  // namespace

void IniFile::Flush() {
    // Without a file name there is nowhere to write, and m_dirty stays set.
    if (!m_fileName) return;
    std::string text = TextOf(m_sections);
    // A refused name loses the changes: the file layer has said why.
    LoadSave_WriteSaveFile(m_fileName, text.data(), (int)text.size());
    m_dirty = 0;
}

char* IniFile::GetText() {
    // Pending changes reach the file before the text is handed out; the caller owns the returned
    // copy.
    if (m_dirty && m_fileName) Flush();
    std::string text = TextOf(m_sections);
    return CopyRange(text.data(), text.size());
}
