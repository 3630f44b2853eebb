#include "host/gpu/hlsl/HlslLexer.h"

#include <cctype>
#include <cstring>
#include <map>

namespace gpu::hlsl {

namespace {

// Longest first, so that "<<=" wins over "<<" and "<".
const char* const kPunctuation[] = {"<<=", ">>=", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=",
                                    "==",  "!=",  "<=", ">=", "&&", "||", "<<", ">>", "::"};

bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

class Lexer {
public:
    Lexer(const std::string& source, std::vector<Token>* out, std::string* error)
        : s_(source), out_(out), error_(error) {}

    bool Run() {
        bool lineStart = true;
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == '\n') {
                ++line_;
                ++i_;
                lineStart = true;
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i_;
                continue;
            }
            if (c == '/' && Peek(1) == '/') {
                while (i_ < s_.size() && s_[i_] != '\n') ++i_;
                continue;
            }
            if (c == '/' && Peek(1) == '*') {
                i_ += 2;
                while (i_ < s_.size() && !(s_[i_] == '*' && Peek(1) == '/')) {
                    if (s_[i_] == '\n') ++line_;
                    ++i_;
                }
                if (i_ >= s_.size()) return Fail("unterminated comment");
                i_ += 2;
                continue;
            }
            if (c == '#') {
                if (!lineStart) return Fail("'#' inside a line");
                if (!Directive()) return false;
                continue;
            }
            lineStart = false;
            if (!NextToken(&pending_) || !Emit(pending_)) return false;
        }
        out_->push_back({Token::End, "", line_});
        return true;
    }

private:
    char Peek(size_t ahead) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }

    bool Fail(const std::string& message) {
        *error_ = "line " + std::to_string(line_) + ": error: " + message + "\n";
        return false;
    }

    bool NextToken(Token* token) {
        token->line = line_;
        char c = s_[i_];
        size_t start = i_;
        if (IsIdentifierStart(c)) {
            while (i_ < s_.size() && IsIdentifierChar(s_[i_])) ++i_;
            token->kind = Token::Identifier;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && std::isdigit(static_cast<unsigned char>(Peek(1))))) {
            if (c == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
                i_ += 2;
                while (i_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            } else {
                while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.')) ++i_;
                if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
                    ++i_;
                    if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
                    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
                }
            }
            while (i_ < s_.size() && std::strchr("fFhHlLuU", s_[i_]) && s_[i_] != '\0') ++i_;
            token->kind = Token::Number;
        } else {
            token->kind = Token::Punctuation;
            for (const char* p : kPunctuation) {
                if (s_.compare(i_, std::char_traits<char>::length(p), p) == 0) {
                    i_ += std::char_traits<char>::length(p);
                    token->text = p;
                    return true;
                }
            }
            if (!std::strchr("+-*/%=<>!&|^~?:;,.()[]{}", c) || c == '\0')
                return Fail(std::string("unexpected character '") + c + "'");
            ++i_;
        }
        token->text = s_.substr(start, i_ - start);
        return true;
    }

    // Appends a token, replacing a defined name by its tokens (which were
    // replaced when they were defined).
    // Definitions built on definitions grow twofold a line; the text grows
    // no further than a real shader ever needs.
    bool Emit(const Token& token) {
        constexpr size_t kMaxTokens = size_t(1) << 18;
        if (token.kind == Token::Identifier) {
            auto found = macros_.find(token.text);
            if (found != macros_.end()) {
                if (out_->size() + found->second.size() > kMaxTokens)
                    return Fail("the #define expansions exceed " + std::to_string(kMaxTokens) + " tokens");
                for (Token t : found->second) {
                    t.line = token.line;
                    out_->push_back(t);
                }
                return true;
            }
        }
        if (out_->size() >= kMaxTokens) return Fail("the shader holds more than " + std::to_string(kMaxTokens) + " tokens");
        out_->push_back(token);
        return true;
    }

    bool Directive() {
        ++i_;
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
        size_t start = i_;
        while (i_ < s_.size() && IsIdentifierChar(s_[i_])) ++i_;
        std::string name = s_.substr(start, i_ - start);
        if (name != "define") return Fail("preprocessor directive '#" + name + "' is not supported");
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
        start = i_;
        while (i_ < s_.size() && IsIdentifierChar(s_[i_])) ++i_;
        std::string macro = s_.substr(start, i_ - start);
        if (macro.empty() || !IsIdentifierStart(macro[0])) return Fail("#define without a name");
        if (i_ < s_.size() && s_[i_] == '(') return Fail("function-like macro '" + macro + "' is not supported");
        std::vector<Token> body;
        std::vector<Token>* saved = out_;
        out_ = &body;
        while (i_ < s_.size() && s_[i_] != '\n') {
            char c = s_[i_];
            if (c == '\\' && Peek(1) == '\n') return Fail("continued #define lines are not supported");
            if (c == '/' && (Peek(1) == '/' || Peek(1) == '*')) break;
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i_;
                continue;
            }
            Token token;
            if (!NextToken(&token) || !Emit(token)) return false;
        }
        out_ = saved;
        macros_[macro] = body;
        return true;
    }

    const std::string& s_;
    std::vector<Token>* out_;
    std::string* error_;
    size_t i_ = 0;
    int line_ = 1;
    Token pending_;
    std::map<std::string, std::vector<Token>> macros_;
};

}  // namespace

bool Tokenise(const std::string& source, std::vector<Token>* tokens, std::string* error) {
    tokens->clear();
    return Lexer(source, tokens, error).Run();
}

}  // namespace gpu::hlsl
