// Tokens of the HLSL subset after preprocessing: conditional sections
// chosen, object-like and function-like #define names replaced (`#x` in a
// macro making a string), lines renumbered by #line, and each token marked
// with the matrix packing `#pragma pack_matrix` set where it stands and
// whether `#pragma warning` silenced the implicit truncation of vectors.
#pragma once

#include <string>
#include <vector>

namespace gpu::hlsl {

struct Token {
    enum Kind { Identifier, Number, Punctuation, String, End };  // a String keeps its quotes
    Kind kind = End;
    std::string text;
    int line = 0;
    bool rowMajorPacking = false;  // matrices declared here default to row_major
    bool truncationSilenced = false;  // #pragma warning(disable : 3206) holds here
};

// False with a message naming the line for input outside the subset
// (other preprocessor directives, unbalanced conditionals, stray characters)
// or that the shader compiler refuses (#error, malformed directives).
bool Tokenise(const std::string& source, std::vector<Token>* tokens, std::string* error);

// How tightly a binary operator binds, as in C: 1 for ||, up to 10 for *, /
// and %; -1 for a token that is no binary operator.
int BinaryLevel(const std::string& op);

}  // namespace gpu::hlsl
