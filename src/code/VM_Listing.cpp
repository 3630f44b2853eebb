// Diagnostics on bytecode: the instruction listing and the translation of a
// code offset into a source line through the debug side file's line table.
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "base/Console.h"
#include "code/Code_Function.h"
#include "code/Code_Variable.h"
#include "code/VMBuffer.h"
#include "code/VM_Exec.h"
#include "code/LoadedImage.h"

namespace {

// Matches the whole top byte of the instruction word, flag bits included, not just the opcode.
// That is how forms of one opcode get different names: 0xC0 and 0x80 differ only in bit 30 of the
// word, yet list as push and pushv, while 0xD9 and 0x99 differ in the same bit and share call. A
// byte outside the list gives "unknown", so the listing goes on.
const char* Mnemonic(uint32_t top) {
    switch (top) {
        case 0xC0: return "push";
        case 0x80: return "pushv";
        case 0xC1: return "push.l";
        case 0xC2: return "push.g";
        case 0xC3: return "push.b";
        case 0x84: return "push.i";
        case 0x45: return "pop";
        case 0x05: return "popv";
        case 0x86: return "dup";
        case 0x07: return "conv";
        case 0x08: return "mul";
        case 0x09: return "div";
        case 0x0A: return "rem";
        case 0x0B: return "mod";
        case 0x0C: return "add";
        case 0x0D: return "sub";
        case 0x0E: return "and";
        case 0x0F: return "or";
        case 0x10: return "xor";
        case 0x11: return "neg";
        case 0x12: return "not";
        case 0x13: return "shl";
        case 0x14: return "shr";
        case 0x15: return "set";
        case 0xB6: return "b";
        case 0xB7: return "bt";
        case 0xB8: return "bf";
        case 0xD9:
        case 0x99: return "call";
        case 0xBA: return "pushenv";
        case 0xBB: return "popenv";
        case 0x9C: return "ret";
        case 0x9D: return "exit";
        case 0x9E: return "popz";
        case 0xFF: return "break";
        default: return "unknown";
    }
}

// The type code is masked to four bits, so the index stays within the 16 entries; a code without a
// suffix adds nothing to the line.
const char* Suffix(uint32_t type) {
    static const char* const kSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                              "",   "",   "",   "",   "",   "",   "",   ".e"};
    return kSuffixes[type & 0xF];
}

// Blanks up to a column of the line written so far.
void PadTo(tagIConsole* console, int32_t& column, int32_t target) {
    // Prints nothing when the line is already past the target, so an overlong field pushes the
    // next one right instead of being cut.
    for (; column < target; ++column) console->Output(" ");
}

}  // namespace

// Prints one instruction at byte offset p and returns the offset of the next one. p must be a
// multiple of 4, and the operand must lie wholly inside the code: no size is passed in, so the
// caller checks that first, as VM_ListCode does.
int32_t VM_ListInstruction(const char* unitName, const uint32_t* words, int32_t p, tagIConsole* console) {
    const uint32_t word = words[p / 4];
    const uint32_t top = word >> 24;
    const uint32_t first = VM_FirstType(word);
    const bool operand = VM_HasOperand(word);
    const int32_t operandSize = operand ? VM_TypeSize(first) : 0;
    int32_t column = 0;
    console->Output("%08x : ", (unsigned)p);
    column += 11;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(words) + p;
    // The bytes are shown in memory order, the word first and then its operand. With an 8-byte
    // operand the dump ends at column 11 + 24 = 35, just short of the mnemonic's column 36.
    for (int32_t i = 0; i < 4 + operandSize; ++i) {
        console->Output("%02x", bytes[i]);
        column += 2;
    }
    PadTo(console, column, 36);
    const char* mnemonic = Mnemonic(top);
    console->Output("%s", mnemonic);
    column += (int32_t)strlen(mnemonic);
    // Bit 31 marks a word whose second type is not listed; bit 29 suppresses both suffixes.
    const bool oneType = (word >> 31) & 1, branch = (word >> 29) & 1;
    if (!branch) {
        const char* a = Suffix(first);
        const char* b = oneType ? "" : Suffix(VM_SecondType(word));
        console->Output("%s%s", a, b);
        column += (int32_t)(strlen(a) + strlen(b));
    }
    PadTo(console, column, 46);
    if (operand) {
        const uint32_t* o = words + p / 4 + 1;
        switch (first) {
            case VM_TYPE_DOUBLE: {
                double d;
                // Code words are only 4-byte aligned, so a wider operand is copied out rather than
                // read through a cast pointer.
                memcpy(&d, o, sizeof d);
                console->Output("%f", d);
                break;
            }
            case VM_TYPE_FLOAT: {
                float f;
                memcpy(&f, o, sizeof f);
                console->Output("%f", (double)f);
                break;
            }
            case VM_TYPE_INT32: {
                const int32_t v = (int32_t)o[0];
                // A call's operand is shown by name only when it is a valid index into the
                // function table and below the script ids; other values, negative ones included,
                // print as plain numbers.
                if (VM_Opcode(word) == VM_OP_CALL && v >= 0 && v < FUNCTION_ID_SCRIPT_BASE && v < g_Functions.count) {
                    console->Output("%s", g_Functions.entries[v].name);
                } else {
                    console->Output("%d", v);
                }
                break;
            }
            case VM_TYPE_INT64: {
                int64_t l;
                memcpy(&l, o, sizeof l);
                console->Output("%" PRId64, l);
                break;
            }
            case VM_TYPE_BOOL: console->Output("%s", o[0] == 1 ? "true" : "false"); break;
            case VM_TYPE_VARIABLE:
                // Without this flag the instruction does not carry the scope itself, so there is
                // nothing to look the name up with.
                if (!(o[0] & VM_VARREF_SCOPE_IMMEDIATE)) {
                    console->Output("$unknown$");
                } else {
                    int32_t scope = VM_SignedImmediate(word);
                    // The flag moves the scope into a separate range before the lookup: an
                    // immediate of 5 is looked up as 100005.
                    if (o[0] & VM_VARREF_INSTANCE_ID) scope += 100000;
                    console->Output("$%s$", Code_Variable_GetName(unitName, scope, (int32_t)(o[0] & VM_VARREF_ID_MASK)));
                }
                break;
            case VM_TYPE_STRING: {
                const char* text = GameImage_StringAt(o[0]);
                console->Output("\"%s\"", text ? text : "");
                break;
            }
            case VM_TYPE_EXTRA: console->Output("%d", VM_SignedImmediate(word)); break;
            default: break;
        }
    } else if (branch) {
        // Branch distances count words from the branch itself, not from the instruction after it:
        // at 0x20 a distance of -3 gives 0x20 - 12 = 0x14.
        console->Output("0x%08x", (unsigned)(p + 4 * VM_BranchWords(word)));
    }
    console->Output("\n");
    return p + 4 + operandSize;
}

void VM_ListCode(const char* unitName, const VMBuffer* buffer, tagIConsole* console) {
    if (!buffer || !buffer->words) return;
    for (int32_t p = 0; p < buffer->size;) {
        const uint32_t word = buffer->words[p / 4];
        // Stops before an instruction whose operand would run past the buffer: with size 8, a word
        // at offset 4 that wants a 4-byte operand would end at 12 and is not listed.
        if (p + 4 + (VM_HasOperand(word) ? VM_TypeSize(VM_FirstType(word)) : 0) > buffer->size) break;
        p = VM_ListInstruction(unitName, buffer->words, p, console);
    }
}

// ---- Line lookup ----

const uint32_t* DebugInfo_FindLineEntry(const VMBuffer* lineTable, int32_t codeOffset) {
    if (!lineTable || !lineTable->words) return nullptr;
    const int32_t entries = lineTable->size / 8;
    const uint32_t* found = nullptr;
    for (int32_t i = 0; i < entries; ++i) {
        const uint32_t* entry = lineTable->words + 2 * i;
        if ((int32_t)entry[0] > codeOffset) break;
        found = entry;
    }
    return found;
}

// Walks back from the entry's position counting newlines, until a #line directive or the start of
// the text. Without a directive the result is the count plus one, so the first line is 1; a
// missing entry or source, or a negative position, gives -1. fileName is written only when a
// directive is found, so the caller should set it beforehand.
int32_t DebugInfo_GetLineNumber(const uint32_t* entry, const char* source, char** fileName) {
    if (!entry || !source) return -1;
    const int64_t length = (int64_t)strlen(source);
    int64_t p = (int32_t)entry[1];
    // On an empty text the clamp yields -1, which the next check turns into a failure.
    if (p > length) p = length - 1;
    if (p < 0) return -1;
    int32_t count = 0;
    const char* at = source + p;
    while (at > source) {
        --at;
        while (at > source && ((uint8_t)*at & 0xC0) == 0x80) --at;  // back to the lead byte
        if (*at != '\n') continue;
        // The directive reads as a name, blanks, then a number; the name ends at the first blank,
        // so it cannot contain one.
        if (strncmp(at + 1, "#line ", 6) == 0) {
            const char* q = at + 7;
            const char* nameStart = q;
            while (*q && *q != ' ' && *q != '\t' && *q != '\n' && *q != '\r') ++q;
            const char* nameEnd = q;
            while (*q == ' ' || *q == '\t') ++q;
            const int32_t mark = (int32_t)strtol(q, nullptr, 10);
            if (fileName) {
                const size_t n = (size_t)(nameEnd - nameStart);
                // The caller receives this array and has to free it with delete[].
                char* name = new char[n + 1];
                memcpy(name, nameStart, n);
                name[n] = '\0';
                *fileName = name;
            }
            // The count includes the newline that ends the directive's own line, hence the minus
            // one: after "#line foo 10" the next line has count 1 and reports 10.
            return mark + count - 1;
        }
        ++count;
    }
    return count + 1;
}

// Returns the text of the line holding the entry's position, without its newline. The buffer is
// static: the next call overwrites it, and lines are cut to 255 bytes.
const char* DebugInfo_GetSourceLine(const uint32_t* entry, const char* source) {
    static char s_line[256];
    if (!entry || !source) return "<unknown source line>";
    // Count characters, remembering where each line begins.
    int64_t characters = 0;
    for (const char* c = source; *c; ++c)
        if (((uint8_t)*c & 0xC0) != 0x80) ++characters;
    int64_t position = (int32_t)entry[1];
    if (position > characters - 1) position = characters - 1;
    const char* at = source;
    const char* lineStart = source;
    for (int64_t i = 0; i < position && *at; ++i) {
        // A line start moves only once its newline has been passed, so a position on the newline
        // itself still belongs to the line it ends: in "ab\ncd" position 2 gives "ab" and position
        // 4 gives "cd".
        if (*at == '\n') lineStart = at + 1;
        ++at;
        while (((uint8_t)*at & 0xC0) == 0x80) ++at;
    }
    size_t n = 0;
    while (lineStart[n] && lineStart[n] != '\n' && n < sizeof s_line - 1) ++n;
    memcpy(s_line, lineStart, n);
    s_line[n] = '\0';
    return s_line;
}
