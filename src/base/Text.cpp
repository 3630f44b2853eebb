#include "base/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/DS_Grid.h"
#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/Support_Data_Structures.h"
#include "base/RunFlags.h"

namespace {

int SequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0x20) == 0) return 2;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 3;
}

// Decodes one sequence from p; *used gets the bytes taken (never past a NUL).
uint32_t Decode(const uint8_t* p, int* used) {
    const uint8_t lead = p[0];
    const int length = SequenceLength(lead);
    uint32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1Fu) : length == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
    int i = 1;
    for (; i < length && p[i] != 0; ++i) c = (c << 6) | (p[i] & 0x3Fu);
    // A sequence cut short keeps the bits of the bytes it had in place.
    for (int missing = i; missing < length; ++missing) c <<= 6;
    *used = lead == 0 ? 0 : i;
    if (length == 3) c &= 0xFFFF;
    return c;
}

uint32_t ExtractFrom(const char*& text) {
    int used = 0;
    uint32_t c = Decode(reinterpret_cast<const uint8_t*>(text), &used);
    text += used;
    return c;
}

int LowerAscii(uint32_t c) { return (c >= 'A' && c <= 'Z') ? (int)c + 32 : (int)c; }

void* AllocClear(size_t size) { return MemAlloc(size, __FILE__, __LINE__, true); }

}  // namespace

// ---- UTF-8 characters ----

uint32_t utf8_peek_char(const char* text) {
    if (!text) return 0;
    int used = 0;
    return Decode(reinterpret_cast<const uint8_t*>(text), &used);
}

uint32_t utf8_extract_char(const char** text) { return ExtractFrom(*text); }

void utf8_add_char(char** out, uint32_t c) {
    uint8_t* p = reinterpret_cast<uint8_t*>(*out);
    if (c < 0x80) {
        *p++ = (uint8_t)c;
    } else if (c < 0x800) {
        *p++ = (uint8_t)(0xC0 | (c >> 6));
        *p++ = (uint8_t)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = (uint8_t)(0xE0 | (c >> 12));
        *p++ = (uint8_t)(0x80 | ((c >> 6) & 0x3F));
        *p++ = (uint8_t)(0x80 | (c & 0x3F));
    } else {
        *p++ = (uint8_t)(0xF0 | ((c >> 18) & 0x07));
        *p++ = (uint8_t)(0x80 | ((c >> 12) & 0x3F));
        *p++ = (uint8_t)(0x80 | ((c >> 6) & 0x3F));
        *p++ = (uint8_t)(0x80 | (c & 0x3F));
    }
    *out = reinterpret_cast<char*>(p);
}

int utf8_charlen(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

int utf8_strlen(const char* text) {
    if (!text) return 0;
    int count = 0;
    while (*text) {
        ExtractFrom(text);
        ++count;
    }
    return count;
}

// ---- Comparison and search ----

int utf8_strcmp(const char* a, const char* b) {
    while (*a && *b) {
        const uint32_t ca = ExtractFrom(a);
        const uint32_t cb = ExtractFrom(b);
        if (LowerAscii(ca) != LowerAscii(cb)) return (int)ca - (int)cb;
    }
    return (int)utf8_peek_char(a) - (int)utf8_peek_char(b);
}

int utf8_strncmp(const char* a, const char* b, int n) {
    for (int i = 0; i < n; ++i) {
        if (!*a || !*b) return (int)utf8_peek_char(a) - (int)utf8_peek_char(b);
        const uint32_t ca = ExtractFrom(a);
        const uint32_t cb = ExtractFrom(b);
        if (ca != cb) return (int)ca - (int)cb;
    }
    return 0;
}

const char* utf8_strstr(const char* haystack, const char* needle) {
    if (!haystack || !needle || !*haystack) return nullptr;
    const int needleLength = utf8_strlen(needle);
    for (const char* at = haystack; *at;) {
        if (utf8_strncmp(at, needle, needleLength) == 0) return at;
        ExtractFrom(at);
    }
    return nullptr;
}

// ---- UTF-16 ----

int UTF16_Length(const char16_t* text) {
    if (!text) return 0;
    int n = 0;
    while (text[n]) ++n;
    return n;
}

char* WideToByteString(const char16_t* text) {
    if (!text) return nullptr;
    const int n = UTF16_Length(text);
    char* out = (char*)AllocClear((size_t)n + 1);
    for (int i = 0; i < n; ++i) out[i] = (char)(text[i] & 0xFF);
    return out;
}

char16_t* UTF8_ToUTF16(const char* text, int* units) {
    if (units) *units = 0;
    if (!text) return nullptr;
    // Each byte gives at most one unit (a four-byte sequence gives two).
    char16_t* out = (char16_t*)AllocClear((strlen(text) + 1) * sizeof(char16_t));
    int n = 0;
    while (*text) {
        const uint32_t c = ExtractFrom(text);
        if (c >= 0x10000) {
            const uint32_t v = c - 0x10000;
            out[n++] = (char16_t)(0xD800 | ((v >> 10) & 0x3FF));
            out[n++] = (char16_t)(0xDC00 | (v & 0x3FF));
        } else {
            out[n++] = (char16_t)c;
        }
    }
    out[n] = 0;
    if (units) *units = n;
    return out;
}

char* UTF16_ToUTF8(const char16_t* text) {
    if (!text) return nullptr;
    const int n = UTF16_Length(text);
    char* out = (char*)AllocClear((size_t)n * 3 + 1);
    char* w = out;
    for (int i = 0; i < n; ++i) {
        uint32_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        if (high && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t)(text[i + 1] - 0xDC00);
            ++i;
        }
        utf8_add_char(&w, c);
    }
    *w = '\0';
    return out;
}

// ---- Legacy line breaks ----

int HashNewlines(char* text) {
    if (!text) return 0;
    if (g_IsVersion2) return utf8_strlen(text);
    const char* read = text;
    char* write = text;
    int count = 0;
    uint32_t previous = 0;
    while (*read) {
        const char* start = read;
        const uint32_t c = ExtractFrom(read);
        if (c == '#') {
            if (previous == '\\') {
                write[-1] = '#';  // "\#" stands for "#": the backslash becomes it
                previous = c;
                continue;
            }
            *write++ = '\r';
        } else {
            // Copying the bytes as they stand keeps malformed sequences from
            // growing when written again, so the text never outgrows itself.
            const size_t used = (size_t)(read - start);
            memmove(write, start, used);
            write += used;
        }
        previous = c;
        ++count;
    }
    *write = '\0';
    return count;
}

// ---- Lines ----

namespace {

// The next line break from p (CR, LF or CR LF), or the text's end. Every
// break ends a line, inside quotes too.
const char* NextLineBreak(const char* p) {
    const char* found = strpbrk(p, "\r\n");
    return found ? found : p + strlen(p);
}

const char* AfterLineBreak(const char* p) { return p + (p[0] == '\r' && p[1] == '\n' ? 2 : *p ? 1 : 0); }

}  // namespace

int CountLineBreaks(const char* text) {
    if (!text) return 0;
    int count = 0;
    for (const char* p = NextLineBreak(text); *p; p = NextLineBreak(AfterLineBreak(p))) ++count;
    return count;
}

char** SplitLines(char* text, int lineCount) {
    if (!text || !*text || lineCount < 1) return nullptr;
    char** lines = (char**)AllocClear(sizeof(char*) * (size_t)lineCount);
    int line = 0;
    for (char* start = text; *start;) {
        char* end = const_cast<char*>(NextLineBreak(start));
        char* next = const_cast<char*>(AfterLineBreak(end));
        if (line < lineCount && end != start) lines[line] = start;
        ++line;
        for (char* p = end; p < next; ++p) *p = '\0';
        start = next;
    }
    return lines;
}

// ---- CSV ----

namespace {

// Walks one line under the quoting rules. With write set, fields are
// unquoted in place and handed out; otherwise only field ends are counted.
int WalkCsvLine(char* line, bool write, void (*onField)(void*, int, const char*), void* context) {
    if (!line) return 1;
    int column = 0;
    bool quoted = false;
    bool quotePending = false;
    bool atFieldStart = true;
    char* fieldStart = line;
    char* out = line;
    for (char* p = line;; ++p) {
        const char c = *p;
        if (c == '\0' || (c == ',' && !quoted)) {
            if (write) {
                *out = '\0';
                onField(context, column, fieldStart);
                out = p + 1;  // nothing of this field is read again
                fieldStart = out;
            }
            ++column;
            if (c == '\0') break;
            quoted = false;
            atFieldStart = true;
            continue;
        }
        if (c == '"') {
            if (atFieldStart && !quoted) {
                quoted = true;
                atFieldStart = false;
                continue;
            }
            if (quoted && (p[1] == ',' || p[1] == '\0')) {
                quoted = false;
                continue;
            }
            if (!quotePending) {
                quotePending = true;
                continue;
            }
            quotePending = false;
        }
        atFieldStart = false;
        if (write) *out++ = c;
    }
    return column;
}

}  // namespace

int CsvCountFields(const char* line) {
    if (!line) return 1;
    // Counting never writes, so the line can be walked as it stands.
    return WalkCsvLine(const_cast<char*>(line), false, nullptr, nullptr);
}

void CsvForEachField(char* line, void (*onField)(void* context, int column, const char* text), void* context) {
    if (!onField) return;
    if (!line) {
        onField(context, 0, "");
        return;
    }
    WalkCsvLine(line, true, onField, context);
}

// ---- CSV into a grid ----

namespace {

struct CsvRow {
    CDS_Grid* grid;
    int row;
    const RValue* empty;  // one string shared by every empty field
};

// A grid read from a text is bounded by the text's own size: a short file
// of commas and line breaks must not ask for gigabytes of cells. Each field
// the text holds costs at least one byte (its comma or its line break), so
// a text whose rows are all as wide as its first always fits; rows shorter
// than the first leave empty cells, which only small grids may have many of.
// A grid of cells then costs at most 16 bytes a byte of text.
constexpr uint64_t kCsvCellsPerByte = 1;
constexpr uint64_t kCsvCellsAlwaysAllowed = (uint64_t)1 << 20;

bool CsvGridFits(uint64_t columns, uint64_t rows, uint64_t textBytes) {
    return columns * rows <= std::max(kCsvCellsAlwaysAllowed, kCsvCellsPerByte * textBytes);
}

}  // namespace

void CsvSetCell(CDS_Grid* grid, int column, int row, const char* text) {
    if (!grid || !text || !grid->Contains(column, row)) return;
    RValue cell;
    ZZInitString(cell, text);
    grid->SetValue(column, row, cell);
}

bool CsvParseRows(char** lines, int rowCount, int columnCount, int gridHandle) {
    (void)columnCount;  // the grid's own width decides which fields are kept
    CDS_Grid* grid = g_Ds.grids.Get(gridHandle);
    if (!lines || !grid) return false;
    // Empty fields share one string: a file of commas costs a cell each, not
    // a string each.
    RValue empty;
    ZZInitString(empty, "");
    for (int r = 0; r < rowCount; ++r) {
        CsvRow target{grid, r, &empty};
        CsvForEachField(lines[r], [](void* context, int column, const char* text) {
            auto* t = static_cast<CsvRow*>(context);
            if (*text == '\0' && t->grid->Contains(column, t->row))
                t->grid->SetValue(column, t->row, *t->empty);
            else
                CsvSetCell(t->grid, column, t->row, text);
        }, &target);
    }
    return true;
}

int CsvTextToGrid(char* text) {
    if (!text || !*text) return -1;
    const uint64_t textBytes = strlen(text);
    // Every line break ends a line, and text after the last one is a line
    // too: most files end without a break after their last row.
    const char last = text[textBytes - 1];
    const int rows = CountLineBreaks(text) + (last == '\r' || last == '\n' ? 0 : 1);
    char** lines = SplitLines(text, rows);
    if (!lines) return -1;
    const int columns = CsvCountFields(lines[0]);
    if (!CsvGridFits((uint64_t)columns, (uint64_t)rows, textBytes)) {
        char message[160];
        snprintf(message, sizeof message, "load_csv - %d columns by %d rows are more cells than a text of %llu bytes holds",
                 columns, rows, (unsigned long long)textBytes);
        ShowRuntimeError(message, false);
        MemFree(lines);
        return -1;
    }
    int handle = CreateDsGrid(columns, rows);
    if (!CsvParseRows(lines, rows, columns, handle)) {
        DestroyDsGrid(handle);
        handle = -1;
    }
    MemFree(lines);
    return handle;
}

// ---- Trimming ----

void SetTrimmedString(char** holder, const char* text) {
    if (!holder) return;
    MemFree(*holder);
    *holder = nullptr;
    if (!text) return;
    const auto kept = [](char c) { return (signed char)c > 32; };
    const char* first = text;
    while (*first && !kept(*first)) ++first;
    const char* last = first + strlen(first);
    while (last > first && !kept(last[-1])) --last;
    const size_t n = (size_t)(last - first);
    char* copy = (char*)AllocClear(n + 1);
    memcpy(copy, first, n);
    *holder = copy;
}

std::string StringVPrintf(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return {};
    std::string text((size_t)length, '\0');
    vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

std::string StringPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = StringVPrintf(format, args);
    va_end(args);
    return text;
}
