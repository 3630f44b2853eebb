#include "host/gpu/hlsl/HlslLexer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace gpu::hlsl {

namespace {

// Thrown inside the preprocessor only; Tokenise turns it into its result.
struct Failed {
    // The line as the source numbers it, so a #line directive earlier in the text shifts it.
    int line;
    std::string message;
};
[[noreturn]] void Fail(int line, const std::string& message) { throw Failed{line, message}; }

// Longest first, so that "<<=" wins over "<<" and "<".
const char* const kPunctuation[] = {"<<=", ">>=", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=",
                                    "==",  "!=",  "<=", ">=", "&&", "||", "<<", ">>", "::"};

// Bounds that keep hostile definitions from exhausting memory, time or the
// stack; real shaders stay far below them.
constexpr size_t kMaxTokens = size_t(1) << 18;
// Counts tokens looked at, not tokens produced, because an expansion can run long and leave
// nothing. A chain of 22 macros, each naming the next twice and the last one empty, would take
// 4194303 steps without adding a token to the output.
constexpr size_t kMaxExpansionSteps = size_t(1) << 21;
// Each level is one round of Expand and Substitute on the C++ stack, so this bounds recursion, not
// the number of arguments.
constexpr int kMaxArgumentDepth = 32;
constexpr int kMaxConditionNesting = 256;

// The cast matters: the ctype functions are undefined for negative values other than EOF, and a
// plain char holding a byte above 127 may be negative.
bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Reads tokens from a text: the whole source, or one directive's line.
class Scanner {
public:
    // Keeps a reference to the text, not a copy, so the string must outlive the scanner. Callers
    // here hold it in a local variable or take it from Tokenise's argument.
    Scanner(const std::string& text, int firstLine) : line(firstLine), s_(text) {}

    bool AtEnd() const { return i >= s_.size(); }
    // Looking past the end gives '\0', so callers may look ahead without checking the length. A
    // zero byte inside the text looks the same, which is why loops test AtEnd and not Peek.
    char Peek(size_t ahead = 0) const { return i + ahead < s_.size() ? s_[i + ahead] : '\0'; }

    void SkipSpace() {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(s_[i]))) ++i;
    }

    // Reads a name at the current position without skipping space first, and returns an empty
    // string, moving nothing, when none starts there. It does not join spliced lines; directive
    // text has had its splices replaced by then.
    std::string Identifier() {
        if (!IsIdentifierStart(Peek())) return "";
        size_t start = i;
        while (!AtEnd() && IsIdentifierChar(s_[i])) ++i;
        return s_.substr(start, i - start);
    }

    // A backslash that ends a line joins the next one to it, inside a name
    // too.
    bool SkipSplice() {
        if (Peek() != '\\' || !(Peek(1) == '\n' || (Peek(1) == '\r' && Peek(2) == '\n'))) return false;
        // The three-character form is a backslash before "\r\n", the two-character form one before
        // "\n".
        i += Peek(1) == '\r' ? 3 : 2;
        ++line;
        return true;
    }

    // Reads exactly one token. The caller must have skipped white space and comments, and must not
    // be at the end: there the character reads as '\0' and fails as unexpected. '#' is in neither
    // punctuation list, so it fails here as well, and Define has to handle "#" and "##" itself.
    Token Next() {
        Token token;
        // Taken before reading, because a splice inside a name advances the scanner's own line
        // while the token belongs to the line it starts on.
        token.line = line;
        const char c = s_[i];
        const size_t start = i;
        if (IsIdentifierStart(c)) {
            // The name is built character by character instead of cut out of the source, since a
            // splice in the middle must leave no trace: "flo", backslash, newline, "at" gives
            // "float".
            for (;;) {
                if (!AtEnd() && IsIdentifierChar(s_[i])) token.text += s_[i++];
                else if (!SkipSplice()) break;
            }
            token.kind = Token::Identifier;
            return token;
        } else if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) {
            // Hexadecimal digits are read apart because 'e' and 'f' are digits there: 0x1E+2 is
            // three tokens, while 1E+2 is one.
            if (c == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
                i += 2;
                while (!AtEnd() && std::isxdigit(static_cast<unsigned char>(s_[i]))) ++i;
            } else {
                while (!AtEnd() && (IsDigit(s_[i]) || s_[i] == '.')) ++i;
                // A sign belongs to the number only right after the exponent letter. Elsewhere it
                // is a token of its own, so "1-2" reads as three tokens.
                if (!AtEnd() && (s_[i] == 'e' || s_[i] == 'E')) {
                    ++i;
                    if (!AtEnd() && (s_[i] == '+' || s_[i] == '-')) ++i;
                    while (!AtEnd() && IsDigit(s_[i])) ++i;
                }
            }
            while (!AtEnd() && s_[i] != '\0' && std::strchr("fFhHlLuU", s_[i])) ++i;
            token.kind = Token::Number;
        } else if (c == '"') {
            // Strings appear in annotations only; they hold no escapes the
            // translator reads, and end on the line they start.
            ++i;
            while (!AtEnd() && s_[i] != '"' && s_[i] != '\n') i += s_[i] == '\\' && i + 1 < s_.size() ? 2 : 1;
            // The loop also stops at a newline, so a missing quote is reported on its own line
            // instead of swallowing the lines after it.
            if (AtEnd() || s_[i] != '"') Fail(line, "a string without its closing '\"'");
            ++i;
            token.kind = Token::String;
        } else {
            token.kind = Token::Punctuation;
            for (const char* p : kPunctuation) {
                if (s_.compare(i, std::char_traits<char>::length(p), p) == 0) {
                    i += std::char_traits<char>::length(p);
                    token.text = p;
                    return token;
                }
            }
            // strchr also finds the terminating zero of its list, so '\0' has to be refused before
            // the search.
            if (c == '\0' || !std::strchr("+-*/%=<>!&|^~?:;,.()[]{}", c))
                Fail(line, std::string("unexpected character '") + c + "'");
            ++i;
        }
        token.text = s_.substr(start, i - start);
        return token;
    }

    // The rest of a text's tokens.
    std::vector<Token> Rest() {
        std::vector<Token> tokens;
        for (SkipSpace(); !AtEnd(); SkipSpace()) tokens.push_back(Next());
        return tokens;
    }

    // Public together with line, because the preprocessor moves both by hand when it passes
    // comments, splices and newlines. Whoever steps over a newline must also count it in line.
    size_t i = 0;
    int line;

private:
    const std::string& s_;
};

bool IsPunctuation(const Token& t, const char* text) { return t.kind == Token::Punctuation && t.text == text; }

// The integer expression of #if and #elif, after `defined` and the macros
// were replaced: names left over count 0. Both sides of && and || and of
// ?: are read, but only the side that counts may divide by zero.
class ConditionEvaluator {
public:
    ConditionEvaluator(const std::vector<Token>& tokens, int line) : t_(tokens), line_(line) {}

    // The list may be empty even when the directive had text: with "#define X", the condition "#if
    // X" expands to nothing and fails here. Tokens left after a complete expression are an error
    // too.
    int64_t Run() {
        if (t_.empty()) Fail(line_, "#if without a condition");
        int64_t value = Ternary(true);
        if (pos_ < t_.size()) Fail(line_, "unexpected '" + t_[pos_].text + "' in the #if condition");
        return value;
    }

private:
    bool Accept(const char* text) {
        if (pos_ >= t_.size() || !IsPunctuation(t_[pos_], text)) return false;
        ++pos_;
        return true;
    }

    // Reads a whole expression, with ?: binding loosest and grouping to the right. `live` tells
    // whether the value counts: for "1 ? 2 : 1/0" the last part is read with live false, so its
    // division gives 0 instead of failing and the result is 2.
    int64_t Ternary(bool live) {
        Deeper();
        int64_t c = Binary(0, live);
        if (Accept("?")) {
            int64_t a = Ternary(live && c != 0);
            if (!Accept(":")) Fail(line_, "':' expected in the #if condition");
            int64_t b = Ternary(live && c == 0);
            c = c != 0 ? a : b;
        }
        --depth_;
        return c;
    }

    // Climbs by precedence: it takes operators of at least minLevel and reads each right side one
    // level higher, which groups equal levels to the left. In "1 + 2 * 3", '+' has level 9, so the
    // right side is read from level 10, takes the '*' and gives 6, then 7. In "8 - 2 - 1" the
    // inner call refuses the second '-', so this loop applies it to 6. The depth of this recursion
    // is bounded by the number of levels.
    int64_t Binary(int minLevel, bool live) {
        int64_t left = Unary(live);
        while (pos_ < t_.size() && t_[pos_].kind == Token::Punctuation) {
            const std::string op = t_[pos_].text;
            const int level = BinaryLevel(op);
            // Tokens such as ")", "?" and ":" have level -1 and end the operand; the caller then
            // checks for the one it needs.
            if (level < 0 || level < minLevel) break;
            ++pos_;
            bool rightLive = live;
            // Both sides must still be parsed to find where the expression ends, so
            // short-circuiting only switches off the division error. In "0 && 1/0" the right side
            // yields 0 and the whole gives 0.
            if (op == "&&") rightLive = live && left != 0;
            if (op == "||") rightLive = live && left == 0;
            left = Apply(op, left, Binary(level + 1, rightLive), rightLive);
        }
        return left;
    }

    int64_t Apply(const std::string& op, int64_t a, int64_t b, bool live) const {
        // Sums, differences, products and left shifts are computed unsigned, where overflow wraps
        // by definition; in int64_t it would be undefined behaviour.
        const uint64_t ua = uint64_t(a), ub = uint64_t(b);
        if (op == "||") return a || b;
        if (op == "&&") return a && b;
        if (op == "|") return a | b;
        if (op == "^") return a ^ b;
        if (op == "&") return a & b;
        if (op == "==") return a == b;
        if (op == "!=") return a != b;
        if (op == "<") return a < b;
        if (op == ">") return a > b;
        if (op == "<=") return a <= b;
        if (op == ">=") return a >= b;
        // The count is masked to 0..63 because shifting by 64 or more is undefined; a shift by 64
        // therefore acts as a shift by 0.
        if (op == "<<") return int64_t(ua << (ub & 63));
        if (op == ">>") return a >> (ub & 63);
        if (op == "+") return int64_t(ua + ub);
        if (op == "-") return int64_t(ua - ub);
        if (op == "*") return int64_t(ua * ub);
        // Only "/" and "%" get this far. The smallest value divided by -1 has no int64_t result,
        // so it is handled like a zero divisor.
        if (b == 0 || (a == INT64_MIN && b == -1)) {
            if (live) Fail(line_, "division by zero in the #if condition");
            return 0;
        }
        return op == "/" ? a / b : a % b;
    }

    // Prefix operators call Unary again, so they bind tighter than any binary operator: "-1 + 2"
    // is 1 and "!0 == 1" is 1. A parenthesis starts over at Ternary, which adds two levels to the
    // depth, one here and one there.
    int64_t Unary(bool live) {
        Deeper();
        int64_t value;
        // Negated as unsigned so that the smallest int64_t value wraps to itself instead of
        // overflowing.
        if (Accept("-")) value = int64_t(0 - uint64_t(Unary(live)));
        else if (Accept("+")) value = Unary(live);
        else if (Accept("!")) value = !Unary(live);
        else if (Accept("~")) value = ~Unary(live);
        else if (Accept("(")) {
            value = Ternary(live);
            if (!Accept(")")) Fail(line_, "')' expected in the #if condition");
        } else {
            value = Primary();
        }
        --depth_;
        return value;
    }

    int64_t Primary() {
        if (pos_ >= t_.size()) Fail(line_, "the #if condition ends early");
        const Token& t = t_[pos_++];
        if (t.kind == Token::Identifier) return 0;
        if (t.kind != Token::Number) Fail(line_, "unexpected '" + t.text + "' in the #if condition");
        std::string s = t.text;
        while (!s.empty() && std::strchr("uUlL", s.back())) s.pop_back();
        // Suffixes u and l are already gone, but f and h are not: in hexadecimal f is a digit, in
        // decimal it marks a floating-point number and is refused below.
        const bool hex = s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
        if (!hex && s.find_first_of(".eEfFhH") != std::string::npos)
            Fail(line_, "a floating-point number in the #if condition");
        // A leading zero means octal, so "010" is 8 and "08" fails on its second digit. A lone "0"
        // stays decimal.
        const int base = hex ? 16 : (s.size() > 1 && s[0] == '0') ? 8 : 10;
        uint64_t value = 0;
        for (size_t k = hex ? 2 : 0; k < s.size(); ++k) {
            const int digit = std::isdigit(static_cast<unsigned char>(s[k]))
                                  ? s[k] - '0'
                                  : std::tolower(static_cast<unsigned char>(s[k])) - 'a' + 10;
            if (digit >= base) Fail(line_, "invalid number '" + t.text + "' in the #if condition");
            // Values beyond 64 bits wrap without an error, and those above INT64_MAX turn negative
            // on return.
            value = value * uint64_t(base) + uint64_t(digit);
        }
        return int64_t(value);
    }

    // Paired with the --depth_ at the end of Ternary and Unary. When Fail throws, the count is
    // left as it is, which does no harm because the evaluator is dropped with it.
    void Deeper() {
        if (++depth_ > 256) Fail(line_, "the #if condition nests deeper than 256 levels");
    }

    const std::vector<Token>& t_;
    int line_;
    size_t pos_ = 0;
    int depth_ = 0;
};

struct Macro {
    // Kept apart from params, since "F()" has no parameters either and yet is replaced only where
    // a "(" follows it.
    bool function = false;
    std::vector<std::string> params;
    std::vector<Token> body;  // "##" stands for pasting
    bool pastes = false;      // the body holds "##"
};

// One #if, #ifdef or #ifndef section and where its branches stand.
struct Condition {
    // Whether the text around the section is active. When it is not, no branch may become active
    // and no condition is evaluated, but the section is still recorded so that its #endif finds
    // its match.
    bool parentActive;
    bool active;
    bool taken;  // a branch was chosen already
    bool seenElse;
};

class Preprocessor {
public:
    Preprocessor(const std::string& source, std::vector<Token>* out) : s_(source, 1), out_(out) {}

    // The order of the tests matters. Newlines, splices and comments come first so that lines are
    // counted in skipped text too, and directives come before the Active test so that #elif, #else
    // and #endif can end a skipped branch. White space and comments leave lineStart alone, so a
    // directive may follow them on its line.
    void Run() {
        bool lineStart = true;
        // A UTF-8 byte-order mark before the text is no part of it.
        if (s_.Peek() == '\xEF' && s_.Peek(1) == '\xBB' && s_.Peek(2) == '\xBF') s_.i += 3;
        while (!s_.AtEnd()) {
            const char c = s_.Peek();
            if (c == '\n') {
                ++s_.line;
                ++s_.i;
                lineStart = true;
            } else if (c == '\\' && (s_.Peek(1) == '\n' || (s_.Peek(1) == '\r' && s_.Peek(2) == '\n'))) {
                s_.i += s_.Peek(1) == '\r' ? 3 : 2;
                ++s_.line;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++s_.i;
            } else if (c == '/' && s_.Peek(1) == '/') {
                while (!s_.AtEnd() && s_.Peek() != '\n') ++s_.i;
            } else if (c == '/' && s_.Peek(1) == '*') {
                SkipBlockComment();
            } else if (c == '#' && lineStart) {
                Directive();
            } else if (!Active()) {
                // Skipped text: only its lines, comments and directives count.
                lineStart = false;
                ++s_.i;
            } else {
                if (c == '#') Fail(s_.line, "'#' inside a line");
                lineStart = false;
                pending_.push_back(s_.Next());
                // Checked while reading, so that a long text without directives cannot grow
                // pending_ past the limit before Expand checks the output.
                if (pending_.size() > kMaxTokens)
                    Fail(s_.line, "the shader holds more than " + std::to_string(kMaxTokens) + " tokens");
            }
        }
        // Checked before the last Flush, so a missing #endif is reported ahead of any macro error
        // in the text still waiting.
        if (!conditions_.empty()) Fail(s_.line, "#if without #endif at the end of the source");
        Flush();
        out_->push_back({Token::End, "", s_.line, rowMajor_});
    }

private:
    // Looking at the innermost section is enough, because a section is active only when its parent
    // was.
    bool Active() const { return conditions_.empty() || conditions_.back().active; }

    void SkipBlockComment() {
        // Remembered because an unterminated comment runs to the end of the source, and the line
        // where it opened is the useful one to report.
        const int line = s_.line;
        s_.i += 2;
        while (!s_.AtEnd() && !(s_.Peek() == '*' && s_.Peek(1) == '/')) {
            if (s_.Peek() == '\n') ++s_.line;
            ++s_.i;
        }
        if (s_.AtEnd()) Fail(line, "unterminated comment");
        s_.i += 2;
    }

    // A directive's text: up to the end of its line, continued lines joined,
    // comments left out. The newline stays for the main loop.
    std::string LogicalLine() {
        std::string text;
        while (!s_.AtEnd() && s_.Peek() != '\n') {
            const char c = s_.Peek();
            if (c == '\\' && (s_.Peek(1) == '\n' || (s_.Peek(1) == '\r' && s_.Peek(2) == '\n'))) {
                s_.i += s_.Peek(1) == '\r' ? 3 : 2;
                ++s_.line;
                text += ' ';
            } else if (c == '/' && s_.Peek(1) == '/') {
                while (!s_.AtEnd() && s_.Peek() != '\n') ++s_.i;
            } else if (c == '/' && s_.Peek(1) == '*') {
                SkipBlockComment();
                text += ' ';
            } else {
                text += c;
                ++s_.i;
            }
        }
        return text;
    }

    // Works on a copy of the joined line, so `d` stays on the directive's first line in its
    // messages while s_ has moved on to the closing newline. Conditionals are handled before the
    // Active test because nested sections in skipped text must still be counted; other directives
    // there are ignored, even unknown ones.
    void Directive() {
        const int line = s_.line;
        ++s_.i;
        const std::string text = LogicalLine();
        Scanner d(text, line);
        d.SkipSpace();
        const std::string name = d.Identifier();
        if (name == "if" || name == "ifdef" || name == "ifndef") return Open(name, d);
        if (name == "elif" || name == "else" || name == "endif") return Branch(name, d);
        if (!Active()) return;
        // The text so far is replaced with the definitions and the packing
        // in force before this line.
        Flush();
        if (name == "define") return Define(d);
        if (name == "undef") {
            d.SkipSpace();
            const std::string macro = d.Identifier();
            if (macro.empty()) Fail(line, "#undef without a name");
            if (!d.Rest().empty()) Fail(line, "unexpected text after #undef " + macro);
            macros_.erase(macro);
            return;
        }
        if (name == "pragma") return Pragma(d);
        if (name == "line") return Line(d);
        if (name == "error") {
            d.SkipSpace();
            Fail(line, "#error " + text.substr(d.i));
        }
        d.SkipSpace();
        if (name.empty() && d.AtEnd()) return;  // a lone '#'
        Fail(line, "preprocessor directive '#" + (name.empty() ? text : name) + "' is not supported");
    }

    // #line N ["file"]: the line after the directive is line N.
    void Line(Scanner& d) {
        const std::vector<Token> args = d.Rest();
        if (args.empty() || args.size() > 2 || args[0].kind != Token::Number ||
            args[0].text.find_first_not_of("0123456789") != std::string::npos || args[0].text.size() > 9 ||
            (args.size() == 2 && args[1].kind != Token::String))
            Fail(d.line, "#line takes a line number and an optional file name");
        // At most nine digits got through the test above, so atoi cannot overflow.
        const int number = std::atoi(args[0].text.c_str());
        if (number <= 0) Fail(d.line, "#line takes a line number above 0");
        s_.line = number - 1;  // the directive's own newline counts next
    }

    // Opens a section in skipped text as well, but reads neither the condition nor the name there,
    // so errors in them go unnoticed.
    void Open(const std::string& name, Scanner& d) {
        if (conditions_.size() >= kMaxConditionNesting)
            Fail(d.line, "#if sections nested deeper than " + std::to_string(kMaxConditionNesting));
        const bool parent = Active();
        bool value = false;
        if (parent && name == "if") {
            value = Evaluate(d);
        } else if (parent) {
            d.SkipSpace();
            const std::string macro = d.Identifier();
            if (macro.empty()) Fail(d.line, "#" + name + " without a name");
            if (!d.Rest().empty()) Fail(d.line, "unexpected text after #" + name + " " + macro);
            value = macros_.count(macro) != 0;
            if (name == "ifndef") value = !value;
        }
        // A section whose first condition holds starts out as taken, which shuts its later #elif
        // and #else branches.
        conditions_.push_back({parent, parent && value, parent && value, false});
    }

    // Picks at most one branch in a section. For "#if 0", "#elif 1", "#else", taken is false after
    // the first line, true after the second, and so the last branch stays inactive. An #elif after
    // a taken branch is not evaluated, so a mistake in its condition is not reported.
    void Branch(const std::string& name, Scanner& d) {
        if (conditions_.empty()) Fail(d.line, "#" + name + " without #if");
        Condition& c = conditions_.back();
        if (name == "endif") {
            if (c.parentActive && !d.Rest().empty()) Fail(d.line, "unexpected text after #endif");
            conditions_.pop_back();
            return;
        }
        if (c.seenElse) Fail(d.line, "#" + name + " after #else");
        if (name == "else") {
            if (c.parentActive && !d.Rest().empty()) Fail(d.line, "unexpected text after #else");
            c.seenElse = true;
            c.active = c.parentActive && !c.taken;
            c.taken = true;
            return;
        }
        c.active = false;
        if (c.parentActive && !c.taken) {
            c.active = Evaluate(d);
            c.taken = c.active;
        }
    }

    // Replaces `defined` before the macros, because expansion would otherwise swap the name being
    // asked about for its body. With FOO defined as 3, "defined(FOO) && FOO > 2" becomes "1 && FOO
    // > 2", then "1 && 3 > 2", which is true.
    bool Evaluate(Scanner& d) {
        const std::vector<Token> raw = d.Rest();
        std::vector<Token> replaced;
        for (size_t k = 0; k < raw.size(); ++k) {
            if (raw[k].kind != Token::Identifier || raw[k].text != "defined") {
                replaced.push_back(raw[k]);
                continue;
            }
            const bool paren = k + 1 < raw.size() && IsPunctuation(raw[k + 1], "(");
            const size_t at = k + (paren ? 2 : 1);
            if (at >= raw.size() || raw[at].kind != Token::Identifier) Fail(d.line, "'defined' without a macro name");
            if (paren && (at + 1 >= raw.size() || !IsPunctuation(raw[at + 1], ")")))
                Fail(d.line, "')' expected after 'defined(" + raw[at].text + "'");
            replaced.push_back({Token::Number, macros_.count(raw[at].text) ? "1" : "0", d.line});
            // Moves on to the last token of the `defined` form; the loop's own step then leaves
            // it.
            k = at + (paren ? 1 : 0);
        }
        std::vector<Token> expanded;
        Expand(replaced, &expanded, 0);
        return ConditionEvaluator(expanded, d.line).Run() != 0;
    }

    void Define(Scanner& d) {
        d.SkipSpace();
        const std::string name = d.Identifier();
        if (name.empty()) Fail(d.line, "#define without a name");
        if (name == "defined") Fail(d.line, "'defined' cannot be defined");
        Macro m;
        // No space may be skipped before this test: "#define F(x) x" takes a parameter, while
        // "#define F (x)" defines a plain name whose body is "(x)".
        if (d.Peek() == '(') {
            m.function = true;
            ++d.i;
            d.SkipSpace();
            if (d.Peek() == ')') {
                ++d.i;
            } else {
                for (;;) {
                    d.SkipSpace();
                    if (d.Peek() == '.') Fail(d.line, "variadic macro '" + name + "' is not supported");
                    const std::string param = d.Identifier();
                    if (param.empty()) Fail(d.line, "a parameter name expected in macro '" + name + "'");
                    for (const std::string& p : m.params)
                        if (p == param) Fail(d.line, "parameter '" + param + "' twice in macro '" + name + "'");
                    m.params.push_back(param);
                    d.SkipSpace();
                    if (d.Peek() == ',') {
                        ++d.i;
                        continue;
                    }
                    if (d.Peek() != ')') Fail(d.line, "')' expected in the parameters of macro '" + name + "'");
                    ++d.i;
                    break;
                }
            }
        }
        for (d.SkipSpace(); !d.AtEnd(); d.SkipSpace()) {
            if (d.Peek() != '#') {
                m.body.push_back(d.Next());
                continue;
            }
            if (d.Peek(1) != '#') {
                // #parameter: the argument as written, made a string.
                ++d.i;
                d.SkipSpace();
                const std::string param = d.Identifier();
                if (!m.function || std::find(m.params.begin(), m.params.end(), param) == m.params.end())
                    Fail(d.line, "'#' in macro '" + name + "' is not followed by a parameter");
                // Stored as a pair, "#" and then a known parameter. Substitute relies on that pair
                // when it looks the name up without a check.
                m.body.push_back({Token::Punctuation, "#", d.line});
                m.body.push_back({Token::Identifier, param, d.line});
                continue;
            }
            d.i += 2;
            m.body.push_back({Token::Punctuation, "##", d.line});
            m.pastes = true;
        }
        if (!m.body.empty() && (IsPunctuation(m.body.front(), "##") || IsPunctuation(m.body.back(), "##")))
            Fail(d.line, "'##' at an end of macro '" + name + "'");
        // A second definition of the same name replaces the first without an error. Text before it
        // has already been expanded with the old body.
        macros_[name] = std::move(m);
    }

    void Pragma(Scanner& d) {
        d.SkipSpace();
        const std::string name = d.Identifier();
        if (name == "warning") return Warning(d);
        if (name != "pack_matrix") return;  // other pragmas are ignored, as the compiler does
        const std::vector<Token> args = d.Rest();
        if (args.size() != 3 || !IsPunctuation(args[0], "(") || !IsPunctuation(args[2], ")") ||
            (args[1].text != "row_major" && args[1].text != "column_major"))
            Fail(d.line, "#pragma pack_matrix takes (row_major) or (column_major)");
        rowMajor_ = args[1].text == "row_major";
    }

    // #pragma warning(disable : 3206 ...; default : ...), push and pop: of
    // the warnings, only the implicit truncation of a vector (3206) is one
    // the translator would refuse, so only its silencing is kept. Other
    // forms are ignored, as the compiler ignores what it does not know.
    void Warning(Scanner& d) {
        const std::vector<Token> args = d.Rest();
        // The smallest form with a meaning is three tokens, such as "(push)"; shorter ones are
        // ignored.
        if (args.size() < 3 || !IsPunctuation(args.front(), "(") || !IsPunctuation(args.back(), ")")) return;
        std::string action;
        for (size_t k = 1; k + 1 < args.size(); ++k) {
            const Token& t = args[k];
            // A word counts as an action only at the start or after ";", and the numbers after it
            // belong to it. In "(disable : 3205 3206; default : 3206)" the flag is set by the
            // first part and cleared by the second.
            if (t.kind == Token::Identifier && (k == 1 || IsPunctuation(args[k - 1], ";"))) {
                action = t.text;
                if (action == "push" && truncationStack_.size() < size_t(kMaxConditionNesting))
                    truncationStack_.push_back(truncationSilenced_);
                if (action == "pop" && !truncationStack_.empty()) {
                    truncationSilenced_ = truncationStack_.back();
                    truncationStack_.pop_back();
                }
            } else if (t.kind == Token::Number && t.text == "3206") {
                if (action == "disable") truncationSilenced_ = true;
                else if (action == "default" || action == "error" || action == "once") truncationSilenced_ = false;
            }
        }
    }

    // Replaces the macros of the text read since the last directive.
    void Flush() {
        const size_t from = out_->size();
        Expand(pending_, out_, 0);
        pending_.clear();
        for (size_t k = from; k < out_->size(); ++k) {
            (*out_)[k].rowMajorPacking = rowMajor_;
            (*out_)[k].truncationSilenced = truncationSilenced_;
        }
    }

    // Replaces macros in `input` until none is left to replace, appending the
    // result to `out`. A macro is not replaced again within its own
    // replacement (its end is marked on the work stack).
    void Expand(const std::vector<Token>& input, std::vector<Token>* out, int depth) {
        struct Item {
            Token token;
            bool endOf = false;  // the end of the replacement of macro token.text
        };
        // A stack with the next token at the back, so the input goes on in reverse. Replacements
        // are pushed onto it as well and are thus scanned again together with the text that
        // follows them.
        std::vector<Item> work;
        for (auto t = input.rbegin(); t != input.rend(); ++t) work.push_back({*t, false});
        // Drops the end marks lying on top, so that a function-like name at the end of a
        // replacement can find its "(" in the text behind it. With "#define G F", the call G(1)
        // leaves F, the mark of G, then "(1)".
        auto endMarkers = [&] {
            while (!work.empty() && work.back().endOf) {
                active_.erase(work.back().token.text);
                work.pop_back();
            }
        };
        while (!work.empty()) {
            Item item = std::move(work.back());
            work.pop_back();
            const Token& token = item.token;
            if (item.endOf) {
                active_.erase(token.text);
                continue;
            }
            if (++steps_ > kMaxExpansionSteps) Fail(token.line, "the #define expansions take too many steps");
            auto found = token.kind == Token::Identifier ? macros_.find(token.text) : macros_.end();
            // A name still being replaced goes out as it is, which ends recursion: with A defined
            // as B and B as A, the token A becomes B, then A again, and stays.
            if (found == macros_.end() || active_.count(token.text)) {
                if (out->size() >= kMaxTokens)
                    Fail(token.line, "the shader holds more than " + std::to_string(kMaxTokens) + " tokens");
                out->push_back(token);
                continue;
            }
            const Macro& m = found->second;
            std::vector<Token> replacement;
            if (m.function) {
                endMarkers();
                if (work.empty() || !IsPunctuation(work.back().token, "(")) {
                    out->push_back(token);  // the name alone is no call
                    continue;
                }
                work.pop_back();
                std::vector<std::vector<Token>> args(1);
                // Commas split arguments only outside inner parentheses: F(a, (b, c)) gives two,
                // "a" and "(b, c)". The ")" that meets level 0 closes the call.
                for (int level = 0;;) {
                    endMarkers();
                    if (work.empty()) Fail(token.line, "the call of macro '" + token.text + "' has no ')'");
                    // A copy, not a move: gcc 12 then sees the text as set.
                    Token a = work.back().token;
                    work.pop_back();
                    if (IsPunctuation(a, "(")) ++level;
                    if (IsPunctuation(a, ")") && level-- == 0) break;
                    if (IsPunctuation(a, ",") && level == 0) {
                        args.emplace_back();
                        continue;
                    }
                    args.back().push_back(std::move(a));
                }
                // An empty pair of parentheses first counts as one empty argument. That is right
                // for a macro with one parameter, but has to go for one with none.
                if (m.params.empty() && args.size() == 1 && args[0].empty()) args.clear();
                if (args.size() != m.params.size())
                    Fail(token.line, "macro '" + token.text + "' takes " + std::to_string(m.params.size()) +
                                         " arguments, not " + std::to_string(args.size()));
                replacement = Substitute(m, args, depth, token.line);
            } else {
                replacement = m.pastes ? Paste(m.body) : m.body;
            }
            if (out->size() + work.size() + replacement.size() > kMaxTokens)
                Fail(token.line, "the #define expansions exceed " + std::to_string(kMaxTokens) + " tokens");
            // Marked only after the arguments were expanded, so F(F(1)) replaces the inner call
            // too. The mark pushed next lies below the replacement and is reached when all of that
            // has been read.
            active_.insert(token.text);
            work.push_back({{Token::Identifier, token.text, token.line}, true});
            for (auto t = replacement.rbegin(); t != replacement.rend(); ++t) {
                Token copy = *t;
                // Replaced tokens report the line of the call, not that of the #define.
                copy.line = token.line;
                work.push_back({std::move(copy), false});
            }
        }
    }

    // A function-like macro's body with its parameters replaced: by the
    // argument as written next to "##", else by the argument replaced.
    std::vector<Token> Substitute(const Macro& m, const std::vector<std::vector<Token>>& args, int depth, int line) {
        if (depth >= kMaxArgumentDepth)
            Fail(line, "macro calls nested deeper than " + std::to_string(kMaxArgumentDepth) + " in arguments");
        // Each argument is expanded at most once, on its first use outside "#" and "##", and then
        // reused however often the body names it.
        std::vector<std::vector<Token>> expanded(args.size());
        std::vector<bool> done(args.size(), false);
        std::vector<Token> result;
        const std::vector<Token>& body = m.body;
        for (size_t k = 0; k < body.size(); ++k) {
            if (IsPunctuation(body[k], "#") && k + 1 < body.size()) {
                result.push_back(Stringised(args[ParameterIndex(m, body[++k].text)], line));
                continue;
            }
            size_t p = 0;
            while (p < m.params.size() && !(body[k].kind == Token::Identifier && body[k].text == m.params[p])) ++p;
            if (p == m.params.size()) {
                result.push_back(body[k]);
                continue;
            }
            const bool pasted = (k > 0 && IsPunctuation(body[k - 1], "##")) ||
                                (k + 1 < body.size() && IsPunctuation(body[k + 1], "##"));
            if (pasted) {
                // Taken unexpanded so that the written name is what gets joined: in a body "a ##
                // b", the arguments x and 1 give x1, even if x is itself a macro. Expand looks at
                // x1 afterwards.
                result.insert(result.end(), args[p].begin(), args[p].end());
                continue;
            }
            if (!done[p]) {
                Expand(args[p], &expanded[p], depth + 1);
                done[p] = true;
            }
            result.insert(result.end(), expanded[p].begin(), expanded[p].end());
        }
        // Pasting comes last, when the parameters beside each "##" have been filled in.
        return m.pastes ? Paste(result) : result;
    }

    static size_t ParameterIndex(const Macro& m, const std::string& name) {
        return size_t(std::find(m.params.begin(), m.params.end(), name) - m.params.begin());
    }

    // An argument made a string: its tokens one space apart, quotes and
    // backslashes of strings in it escaped.
    static Token Stringised(const std::vector<Token>& argument, int line) {
        std::string text = "\"";
        for (size_t k = 0; k < argument.size(); ++k) {
            if (k) text += ' ';
            for (char c : argument[k].text) {
                // Only string tokens get escapes, so the argument "b", quotes included, becomes a
                // string that contains its own quotes.
                if (argument[k].kind == Token::String && (c == '"' || c == '\\')) text += '\\';
                text += c;
            }
        }
        return {Token::String, text + "\"", line};
    }

    // Joins the tokens on either side of each "##" into one token.
    std::vector<Token> Paste(const std::vector<Token>& tokens) const {
        std::vector<Token> joined;
        for (size_t k = 0; k < tokens.size(); ++k) {
            if (!IsPunctuation(tokens[k], "##")) {
                joined.push_back(tokens[k]);
                continue;
            }
            if (joined.empty() || k + 1 >= tokens.size()) continue;  // an empty argument
            const Token& right = tokens[++k];
            // Joined from left to right, so in "a ## b ## c" the token ab is made first and then
            // takes c.
            const std::string text = joined.back().text + right.text;
            Scanner s(text, right.line);
            Token made = s.Next();
            // The joined text must read as a single token: "+" and "+" make "++", but "a" and "+"
            // would leave the "+" unread and fail.
            if (!s.AtEnd()) Fail(right.line, "pasting '" + joined.back().text + "' and '" + right.text + "' gives no token");
            joined.back() = made;
        }
        return joined;
    }

    Scanner s_;
    std::vector<Token>* out_;
    std::vector<Token> pending_;
    std::unordered_map<std::string, Macro> macros_;
    // The macros whose replacement is being read, shared by nested Expand calls so that an
    // argument cannot replace a name its surroundings are still replacing. A finished Expand has
    // removed each name it added.
    std::unordered_set<std::string> active_;
    std::vector<Condition> conditions_;
    bool rowMajor_ = false;
    bool truncationSilenced_ = false;
    std::vector<bool> truncationStack_;
    // Runs on over the whole source and its conditions; it is not reset by Flush.
    size_t steps_ = 0;
};

}  // namespace

// A higher number binds tighter, and operators with the same number group together. Anything that
// is no binary operator in the table, such as "?" or "=", gives -1, which callers must test before
// comparing levels.
int BinaryLevel(const std::string& op) {
    static const std::map<std::string, int> kLevels = {
        {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5},  {"==", 6}, {"!=", 6}, {"<", 7}, {">", 7},
        {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9},  {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10}};
    auto found = kLevels.find(op);
    return found == kLevels.end() ? -1 : found->second;
}

bool Tokenise(const std::string& source, std::vector<Token>* tokens, std::string* error) {
    tokens->clear();
    try {
        Preprocessor(source, tokens).Run();
        return true;
    } catch (const Failed& failed) {
        // Stretches flushed before the failure are already in the list, so it is emptied to hand
        // out no partial result.
        tokens->clear();
        *error = "line " + std::to_string(failed.line) + ": error: " + failed.message + "\n";
        return false;
    }
}

}  // namespace gpu::hlsl
