/*
 * Turns a line-based assembly text into 32-bit bytecode words and can rewrite such words to the
 * older opcode numbering. Each line is stripped of its comment, split into tokens and encoded at
 * once, while branches and label operands are left as fixups to be resolved after the last line,
 * so labels may be used before they are defined. Variables and functions given by name are not
 * resolved here: they are returned with the byte offset of their instruction. Texts go to the
 * image writer, and the word pushed is the index it returns.
 */
#include "Assembler.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "ImageWriter.h"

namespace {

enum Op : uint32_t {
    PUSH = 0, PUSHLOC = 1, PUSHGLB = 2, PUSHBLTN = 3, PUSHI = 4, POP = 5, DUP = 6, CONV = 7,
    CALL = 25, PUSHENV = 26, POPENV = 27, RET = 28, EXIT = 29, POPZ = 30,
};

const std::map<std::string, uint32_t> kOperators = {
    {"mul", 8}, {"div", 9}, {"rem", 10}, {"mod", 11}, {"add", 12}, {"sub", 13}, {"and", 14},
    {"or", 15}, {"xor", 16}, {"shl", 19}, {"shr", 20}, {"set", 21},
};
const std::map<std::string, uint32_t> kUnary = {{"neg", 17}, {"not", 18}};
const std::map<std::string, uint32_t> kBranches = {{"b", 22}, {"bt", 23}, {"bf", 24}, {"pushenv", PUSHENV}, {"popenv", POPENV}};
const std::map<std::string, uint32_t> kTypes = {
    {"d", 0}, {"f", 1}, {"i", 2}, {"l", 3}, {"b", 4}, {"v", 5}, {"s", 6}, {"ds", 7}, {"del", 8}, {"e", 15},
};
const std::map<std::string, int32_t> kScopes = {
    {"self", -1}, {"other", -2}, {"all", -3}, {"noone", -4}, {"global", -5}, {"local", -7},
};
const std::map<std::string, uint32_t> kComparisons = {
    {"lt", 1}, {"le", 2}, {"eq", 3}, {"ne", 4}, {"ge", 5}, {"gt", 6},
};

// These flags share the top byte with the five-bit opcode. kOperand tells a reader to look at the
// first type for the size of what follows, which may be nothing.
constexpr uint32_t kOneType = 1u << 31;
constexpr uint32_t kOperand = 1u << 30;
constexpr uint32_t kBranch = 1u << 29;

// Opcode in bits 24 to 28, second type in 20 to 23, first type in 16 to 19, immediate in the low
// 16. For example push.e 5 becomes 0xC00F0005 once both flags are added.
uint32_t Word(uint32_t op, uint32_t first, uint32_t second, uint32_t immediate) {
    return (op << 24) | (second & 0xF) << 20 | (first & 0xF) << 16 | (immediate & 0xFFFF);
}

struct Fixup {
    size_t word;  // the branch word to patch
    std::string label;
    int line;
    bool byteOffset = false;  // an operand that takes the label's byte offset
};

// Serves one text only: words, labels and fixups pile up in the members. The writer may be null as
// long as the text has no push.s.
class Assembler {
public:
    Assembler(ImageWriter* writer) : m_writer(writer) {}

    AssembledCode Run(const std::string& text) {
        std::istringstream lines(text);
        std::string line;
        int number = 0;
        while (m_out.ok() && std::getline(lines, line)) {
            ++number;
            // Kept in a member so that Fail can name the line; the fixup loop sets it back to the
            // line of the branch at fault.
            m_line = number;
            Line(StripComment(line));
        }
        for (const Fixup& f : m_fixups) {
            if (!m_out.ok()) break;
            auto found = m_labels.find(f.label);
            if (found == m_labels.end()) {
                m_line = f.line;
                Fail("unknown label " + f.label);
                break;
            }
            if (f.byteOffset) {
                // A label at word 6 gives 24. This overwrites the zero emitted as a placeholder.
                m_out.words[f.word] = (uint32_t)(4 * found->second);
                continue;
            }
            // The distance counts words from the branch word itself and is stored as 23-bit two's
            // complement: from word 10 back to word 7 is -3, stored as 0x7FFFFD. It is ORed in, so
            // the branch must have been emitted with those bits clear.
            const int64_t words = (int64_t)found->second - (int64_t)f.word;
            m_out.words[f.word] |= (uint32_t)words & 0x7FFFFF;
        }
        return m_out;
    }

private:
    static std::string StripComment(const std::string& line) {
        // A ; or # between quotes belongs to the text. There is no escape: a backslash before a
        // quote does not stop it from toggling.
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') quoted = !quoted;
            if (!quoted && (line[i] == ';' || line[i] == '#')) return line.substr(0, i);
        }
        return line;
    }

    void Fail(const std::string& what) {
        // The first error wins; later ones are dropped.
        if (m_out.error.empty()) m_out.error = "line " + std::to_string(m_line) + ": " + what;
    }

    uint32_t Offset() const { return (uint32_t)(m_out.words.size() * 4); }
    void Emit(uint32_t word) { m_out.words.push_back(word); }

    // Base 0 accepts 0x for hexadecimal and reads a leading 0 as octal, so 010 is 8. The whole
    // token must be a number; callers use a false result to treat the token as a name, and *out
    // may have been changed by then.
    static bool ParseInt(const std::string& token, int64_t* out) {
        if (token.empty()) return false;
        char* end = nullptr;
        *out = strtoll(token.c_str(), &end, 0);
        return end && *end == '\0';
    }

    // "mnemonic.t1.t2" split into the name and its types.
    static std::vector<std::string> SplitDots(const std::string& s) {
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t dot; (dot = s.find('.', start)) != std::string::npos; start = dot + 1)
            parts.push_back(s.substr(start, dot - start));
        parts.push_back(s.substr(start));
        return parts;
    }

    bool Types(const std::vector<std::string>& parts, size_t count, uint32_t* types) {
        if (parts.size() != count + 1) {
            Fail("expected " + std::to_string(count) + " type suffixes on " + parts[0]);
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            auto found = kTypes.find(parts[i + 1]);
            if (found == kTypes.end()) {
                Fail("unknown type ." + parts[i + 1]);
                return false;
            }
            types[i] = found->second;
        }
        return true;
    }

    // Scope, id and index form of a variable operand; the reference word.
    bool Variable(std::vector<std::string>& args, size_t at, uint32_t* immediate, uint32_t* reference,
                  uint32_t instructionOffset) {
        if (args.size() < at + 2) {
            Fail("a variable needs a scope and an id");
            return false;
        }
        // Bits 0 to 27 hold the id, bit 28 the "configurable-" mark, bit 29 a scope other than the
        // stack, bit 30 an @ scope, and bit 31 an access without an index. "self 5" gives
        // 0xA0000005 with immediate 0xFFFF; adding [] gives 0x20000005.
        uint32_t ref = 0;
        const std::string& scope = args[at];
        int64_t value = 0;
        if (scope == "stack") {
            *immediate = 0;
        } else {
            ref |= 1u << 29;
            if (scope[0] == '@' && ParseInt(scope.substr(1), &value)) {
                ref |= 1u << 30;
                *immediate = (uint32_t)value & 0xFFFF;
            } else if (kScopes.count(scope)) {
                *immediate = (uint32_t)kScopes.at(scope) & 0xFFFF;
            } else if (ParseInt(scope, &value)) {
                *immediate = (uint32_t)value & 0xFFFF;
            } else {
                Fail("unknown scope " + scope);
                return false;
            }
        }
        const std::string& id = args[at + 1];
        if (ParseInt(id, &value)) {
            ref |= (uint32_t)value & 0x0FFFFFFF;
        } else {
            // The id bits stay zero here, while the flags set around them are still emitted.
            m_out.variables.push_back({instructionOffset, id});
        }
        bool indexed = false;
        for (size_t i = at + 2; i < args.size(); ++i) {
            if (args[i] == "[]") indexed = true;
            else if (args[i] == "configurable-") ref |= 1u << 28;
            else {
                Fail("unexpected " + args[i]);
                return false;
            }
        }
        if (!indexed) ref |= 1u << 31;
        *reference = ref;
        return true;
    }

    void Line(const std::string& raw) {
        std::vector<std::string> args;
        {
            std::istringstream in(raw);
            std::string token;
            while (in >> token) {
                if (token[0] == '"') {
                    // A quoted text runs to its closing quote.
                    std::string rest;
                    // Cut from the raw line, since splitting at spaces would lose the spacing
                    // inside the text. It ends at the last quote on the line, and both quotes are
                    // kept so that push.s can tell a text from a bare word.
                    size_t start = raw.find('"');
                    size_t end = raw.rfind('"');
                    if (end <= start) {
                        Fail("unterminated text");
                        return;
                    }
                    args.push_back(raw.substr(start, end - start + 1));
                    break;
                }
                args.push_back(token);
            }
        }
        if (args.empty()) return;
        // A label must stand alone on its line. It marks the next word to be emitted, so one at
        // the end of the text lies just past the last word. If a name is repeated, the last
        // definition counts.
        if (args[0].back() == ':' && args.size() == 1) {
            m_labels[args[0].substr(0, args[0].size() - 1)] = m_out.words.size();
            return;
        }
        // Handled before the split at dots, which would leave an empty name in front of "word".
        if (args[0] == ".word") {
            int64_t v = 0;
            if (args.size() != 2 || !ParseInt(args[1], &v)) return Fail(".word needs a number");
            Emit((uint32_t)v);
            return;
        }
        const std::vector<std::string> parts = SplitDots(args[0]);
        const std::string& name = parts[0];
        uint32_t types[2] = {0, 0};
        int64_t value = 0;
        // Taken before anything is emitted: recorded references point at the instruction word, not
        // at the operand after it.
        const uint32_t at = Offset();

        if (name == "push") {
            if (!Types(parts, 1, types)) return;
            const uint32_t t = types[0];
            if (t == 5) {
                uint32_t immediate = 0, reference = 0;
                if (!Variable(args, 1, &immediate, &reference, at)) return;
                Emit(kOneType | kOperand | Word(PUSH, 5, 0, immediate));
                Emit(reference);
                return;
            }
            if (args.size() != 2) return Fail("push needs one operand");
            if (t == 6) {
                if (!m_writer) return Fail("strings need an image writer");
                if (args[1].size() < 2 || args[1].front() != '"') return Fail("push.s needs a quoted text");
                const std::string text = args[1].substr(1, args[1].size() - 2);
                Emit(kOneType | kOperand | Word(PUSH, 6, 0, 0));
                Emit(m_writer->StringIndex(text.c_str()));
                return;
            }
            if (t == 15) {
                if (!ParseInt(args[1], &value)) return Fail("push.e needs a number");
                // The value sits in the low 16 bits and no operand word follows, although kOperand
                // is set; type 15 has operand size 0.
                Emit(kOneType | kOperand | Word(PUSH, 15, 0, (uint32_t)value));
                return;
            }
            Emit(kOneType | kOperand | Word(PUSH, t, 0, 0));
            if (t == 0 || t == 1) {
                const double d = strtod(args[1].c_str(), nullptr);
                if (t == 0) {
                    uint32_t halves[2];
                    memcpy(halves, &d, sizeof d);
                    Emit(halves[0]);
                    Emit(halves[1]);
                } else {
                    const float f = (float)d;
                    uint32_t bits;
                    memcpy(&bits, &f, sizeof f);
                    Emit(bits);
                }
                return;
            }
            if (t == 2 && args[1].size() > 1 && args[1][0] == '@') {
                // A label's byte offset in the unit (try and catch targets).
                m_fixups.push_back({m_out.words.size(), args[1].substr(1), m_line, true});
                Emit(0);
                return;
            }
            if (!ParseInt(args[1], &value)) return Fail("push needs a number");
            Emit((uint32_t)value);
            // The low half goes first, then the high half.
            if (t == 3) Emit((uint32_t)((uint64_t)value >> 32));
            return;
        }
        if (name == "pushi") {
            if (args.size() != 2 || !ParseInt(args[1], &value)) return Fail("pushi needs a number");
            Emit(kOneType | Word(PUSHI, 2, 0, (uint32_t)value));
            return;
        }
        if (name == "pushloc" || name == "pushglb" || name == "pushbltn") {
            const uint32_t op = name == "pushloc" ? PUSHLOC : name == "pushglb" ? PUSHGLB : PUSHBLTN;
            const int32_t scope = op == PUSHLOC ? -7 : op == PUSHGLB ? -5 : -1;
            if (args.size() != 2) return Fail(name + " needs a variable");
            // The same bits Variable sets for a named scope without an index; only the scope is
            // fixed by the mnemonic. "pushglb 7" gives 0xC205FFFB, then 0xA0000007.
            uint32_t reference = (1u << 31) | (1u << 29);
            if (ParseInt(args[1], &value)) {
                reference |= (uint32_t)value & 0x0FFFFFFF;
            } else {
                m_out.variables.push_back({at, args[1]});
            }
            Emit(kOneType | kOperand | Word(op, 5, 0, (uint32_t)scope));
            Emit(reference);
            return;
        }
        if (name == "pop") {
            if (!Types(parts, 2, types)) return;
            // Without kOperand, this form is a single word with no variable reference.
            if (types[0] == 15) {
                if (args.size() != 2 || !ParseInt(args[1], &value)) return Fail("pop.e needs its immediate");
                Emit(Word(POP, 15, types[1], (uint32_t)value));
                return;
            }
            uint32_t immediate = 0, reference = 0;
            if (!Variable(args, 1, &immediate, &reference, at)) return;
            Emit(kOperand | Word(POP, types[0], types[1], immediate));
            Emit(reference);
            return;
        }
        if (name == "dup") {
            if (!Types(parts, 1, types)) return;
            if (args.size() == 4 && args[1] == "swap") {
                int64_t a = 0, b = 0;
                if (!ParseInt(args[2], &a) || !ParseInt(args[3], &b)) return Fail("dup swap needs two counts");
                // Bit 8 marks the swap form and the two counts take four bits each: "dup.v swap 2
                // 1" has the immediate 0x121.
                Emit(kOneType | Word(DUP, types[0], 0, 0x100u | (uint32_t)(a & 0xF) << 4 | (uint32_t)(b & 0xF)));
                return;
            }
            if (args.size() != 2 || !ParseInt(args[1], &value)) return Fail("dup needs its immediate");
            Emit(kOneType | Word(DUP, types[0], 0, (uint32_t)value));
            return;
        }
        if (name == "conv" || kOperators.count(name)) {
            if (!Types(parts, 2, types)) return;
            const uint32_t op = name == "conv" ? CONV : kOperators.at(name);
            // The comparison or variant goes into bits 8 to 11 and "unsigned" into bit 15.
            // "set.v.i lt" gives 0x15250100.
            uint32_t variant = 0, extra = 0;
            for (size_t i = 1; i < args.size(); ++i) {
                if (kComparisons.count(args[i])) variant = kComparisons.at(args[i]);
                else if (args[i].rfind("variant=", 0) == 0 && ParseInt(args[i].substr(8), &value)) variant = (uint32_t)value;
                else if (args[i] == "unsigned") extra |= 0x8000;
                else return Fail("unexpected " + args[i]);
            }
            Emit(Word(op, types[0], types[1], (variant & 0xF) << 8 | extra));
            return;
        }
        if (kUnary.count(name) || name == "popz" || name == "ret" || name == "exit") {
            if (!Types(parts, 1, types)) return;
            const uint32_t op = kUnary.count(name) ? kUnary.at(name) : name == "popz" ? POPZ : name == "ret" ? RET : EXIT;
            uint32_t variant = 0;
            for (size_t i = 1; i < args.size(); ++i) {
                if (args[i].rfind("variant=", 0) == 0 && ParseInt(args[i].substr(8), &value)) variant = (uint32_t)value;
                else return Fail("unexpected " + args[i]);
            }
            Emit(kOneType | Word(op, types[0], 0, (variant & 0xF) << 8));
            return;
        }
        if (kBranches.count(name)) {
            const uint32_t op = kBranches.at(name);
            if (args.size() != 2) return Fail(name + " needs a label");
            // This form has a fixed word, 0xBBF00000, and needs no fixup, so popenv cannot jump to
            // a label called "break".
            if (op == POPENV && args[1] == "break") {
                Emit(kOneType | kBranch | Word(POPENV, 0, 15, 0));
                return;
            }
            // Recorded before the Emit, while the word count is still the index of the branch.
            m_fixups.push_back({m_out.words.size(), args[1], m_line});
            Emit(kOneType | kBranch | (op << 24));
            return;
        }
        if (name == "call") {
            if (!Types(parts, 1, types)) return;
            // With .v the word carries just the argument count and no function operand.
            if (types[0] == 5) {
                if (args.size() != 2 || !ParseInt(args[1], &value)) return Fail("call.v needs an argument count");
                Emit(kOneType | Word(CALL, 5, 0, (uint32_t)value));
                return;
            }
            int64_t argc = 0;
            if (args.size() != 3 || !ParseInt(args[2], &argc)) return Fail("call needs a function and a count");
            // The type written is 2 whatever the suffix was, as the operand is one word: the
            // function's number, or zero when a name is recorded.
            Emit(kOneType | kOperand | Word(CALL, 2, 0, (uint32_t)argc));
            if (ParseInt(args[1], &value)) {
                Emit((uint32_t)value);
            } else {
                m_out.functions.push_back({at, args[1]});
                Emit(0);
            }
            return;
        }
        if (name == "break") {
            if (args.size() != 2 || !ParseInt(args[1], &value)) return Fail("break needs its immediate");
            Emit(0xFFFF0000u | ((uint32_t)value & 0xFFFF));  // types 15: no operand
            return;
        }
        Fail("unknown instruction " + args[0]);
    }

    ImageWriter* m_writer;
    AssembledCode m_out;
    std::map<std::string, size_t> m_labels;
    std::vector<Fixup> m_fixups;
    int m_line = 0;
};

}  // namespace

AssembledCode Assemble(const std::string& text, ImageWriter* writer) { return Assembler(writer).Run(text); }

// Converts in place without changing the number of words, so branch distances and recorded offsets
// stay valid. Run it once on a given stream, as converted opcodes would be shifted again. On
// failure the words before the rejected instruction are already converted.
bool ToLegacyOpcodes(std::vector<uint32_t>& words, std::string* error) {
    static const uint32_t kOperandSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t at = 0; at < words.size();) {
        const uint32_t word = words[at];
        const uint32_t op = (word >> 24) & 0x1F;
        uint32_t old = op;
        // Break words, with a top byte of 0xFF, and plain pushes keep their opcode. Testing the
        // whole byte keeps breaks out of the ranges below.
        if ((word >> 24) == 0xFF || op == 0) {
            old = op;
        } else if (op >= 1 && op <= 4) {
            if (error) *error = "instruction " + std::to_string(at) + " has no form before bytecode 15";
            return false;
        } else if (op <= 20) {
            old = op - 4;
        } else if (op == 21) {
            // Kinds 1 to 6 become opcodes 17 to 22, between shr at 16 and b at 23. The kind is
            // then cleared from the word below: 0x15250100 becomes 0x11250000.
            old = 16 + ((word >> 8) & 0xFF);  // the comparison kind picks the old opcode
        } else if (op <= 29) {
            old = op + 1;
        } else {
            old = 31;  // the discarding pop shares the break opcode
        }
        uint32_t converted = (word & ~(0x1Fu << 24)) | (old & 0x1F) << 24;
        if (op == 21) converted &= ~0xFF00u;
        words[at] = converted;
        // Operands must be stepped over, or their data would be rewritten as opcodes. The size
        // comes from the first type of the unconverted word: push.d takes 8 bytes, so the next
        // instruction is three words on.
        at += 1 + (((word >> 30) & 1) ? kOperandSizes[(word >> 16) & 0xF] / 4 : 0);
    }
    return true;
}
