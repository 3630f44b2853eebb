// Tokens of the HLSL subset, with object-like #define names replaced.
#pragma once

#include <string>
#include <vector>

namespace gpu::hlsl {

struct Token {
    enum Kind { Identifier, Number, Punctuation, End };
    Kind kind = End;
    std::string text;
    int line = 0;
};

// False with a message naming the line for input outside the subset
// (other preprocessor directives, function-like macros, stray characters).
bool Tokenise(const std::string& source, std::vector<Token>* tokens, std::string* error);

}  // namespace gpu::hlsl
