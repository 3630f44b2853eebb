// Text routines: UTF-8 characters, counting, comparison and search, UTF-16,
// legacy "#" line breaks, line splitting, CSV fields and trimming.
//
// A UTF-8 sequence is recognised by its lead byte alone (continuation bytes
// are not checked): below 0x80 one byte; else bit 0x20 clear two bytes
// (80-9F, C0-DF); else F0-F7 four bytes; else three (A0-BF, E0-EF, F8-FF).
// A NUL is never stepped over, so a sequence cut short by the end of the
// text yields what its bytes give and stops at the terminator.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

// The character at text, without moving.
uint32_t utf8_peek_char(const char* text);
// The character at *text; *text moves past its sequence.
uint32_t utf8_extract_char(const char** text);
// Writes the character's 1 to 4 bytes at *out and moves *out past them.
void utf8_add_char(char** out, uint32_t character);
// The bytes the character's encoding takes: 1 to 4.
int utf8_charlen(uint32_t character);
// Characters before the NUL.
int utf8_strlen(const char* text);
// Character-wise compare ignoring the case of the ASCII letters; the sign
// follows the characters as written.
int utf8_strcmp(const char* a, const char* b);
// Exact compare of at most n characters.
int utf8_strncmp(const char* a, const char* b, int n);
// The first character position where needle matches; null when none matches
// or the haystack is empty. An empty needle matches a non-empty haystack's start.
const char* utf8_strstr(const char* haystack, const char* needle);

// 16-bit units before the terminating 0 unit.
int UTF16_Length(const char16_t* text);
// A new 8-bit text (allocator) of the low byte of each unit.
char* WideToByteString(const char16_t* text);
// A new 0-terminated UTF-16 text (allocator) of a UTF-8 text; characters
// above U+FFFF become surrogate pairs. *units (optional) gets its length.
char16_t* UTF8_ToUTF16(const char* text, int* units);
// A new UTF-8 text (allocator) of a 0-terminated UTF-16 text; surrogate pairs
// are joined and a lone surrogate is encoded as it stands.
char* UTF16_ToUTF8(const char16_t* text);

// Older game data writes line breaks as "#" ("\#" for a "#"): rewrites them
// in place to carriage returns unless the data is version 2 or later. Gives
// the character count; 0 for null.
int HashNewlines(char* text);

// Carriage returns, plus line feeds that do not follow a carriage return.
int CountLineBreaks(const char* text);
// Cuts the text in place into lines; a new zero-filled array (allocator) of
// lineCount line starts, null for empty lines. Null for an empty text or a
// count below 1.
char** SplitLines(char* text, int lineCount);

// 1 plus the commas outside quoted fields.
int CsvCountFields(const char* line);
// Walks a line field by field, unquoting each field in place, and hands
// every field (NUL-terminated) to onField with its column.
void CsvForEachField(char* line, void (*onField)(void* context, int column, const char* text), void* context);

class CDS_Grid;
// The cell (column, row) becomes a string of a copy of the text; nothing for
// a null grid or text or a cell outside the grid.
void CsvSetCell(CDS_Grid* grid, int column, int row, const char* text);
// Fills grid `gridHandle` from rowCount lines, one row each (a null line
// gives one empty string); fields beyond the width are dropped. False for
// null lines or a handle that names no grid.
bool CsvParseRows(char** lines, int rowCount, int columnCount, int gridHandle);
// Cuts a CSV text (changed in place) into a new grid of strings, as wide as
// its first line has fields and one row per line, every CR, LF or CR LF
// ending a line (inside quotes too) and the text after the last one being a
// line as well; its handle, or -1 for an empty text or a grid of more cells
// than the text has bytes (small grids excepted), which is reported.
int CsvTextToGrid(char* text);

// Replaces *holder (allocator text, freed first) with a copy of text without
// leading and trailing bytes at or below 32 as signed bytes (spaces, control
// bytes and every byte of 0x80 or above). Null text leaves *holder null.
void SetTrimmedString(char** holder, const char* text);

// printf into a string of whatever length the text needs.
std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StringVPrintf(const char* format, va_list args);
