// Extension packages as the game image declares them: each package lists
// library files, each file its initialisation and finalisation functions
// and the functions it exports.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t EXTENSION_MAX_ARGUMENT_TYPES = 16;
// The type of an argument or result not given: a real.
constexpr int32_t EXTENSION_TYPE_DEFAULT = 2;
constexpr int32_t EXTENSION_TYPE_STRING = 1;

class CExtensionFunction {
public:
    std::string name;          // the name scripts call it by
    std::string exportedName;  // the name the library exports
    int32_t kind = 0;
    int32_t id = -1;  // below 0: no id, the function cannot be called
    int32_t argumentCount = -1;  // may exceed the types kept; the definition refuses it then
    int32_t resultType = EXTENSION_TYPE_DEFAULT;

    // Types past the sixteenth are not kept: they read as a real.
    int32_t ArgumentType(int32_t index) const;
    void SetArgumentType(int32_t index, int32_t type);

private:
    int32_t m_argumentTypes[EXTENSION_MAX_ARGUMENT_TYPES] = {
        EXTENSION_TYPE_DEFAULT, EXTENSION_TYPE_DEFAULT, EXTENSION_TYPE_DEFAULT, EXTENSION_TYPE_DEFAULT,
        EXTENSION_TYPE_DEFAULT, EXTENSION_TYPE_DEFAULT, EXTENSION_TYPE_DEFAULT, EXTENSION_TYPE_DEFAULT,
        EXTENSION_TYPE_DEFAULT, EXTENSION_TYPE_DEFAULT, EXTENSION_TYPE_DEFAULT, EXTENSION_TYPE_DEFAULT,
        EXTENSION_TYPE_DEFAULT, EXTENSION_TYPE_DEFAULT, EXTENSION_TYPE_DEFAULT, EXTENSION_TYPE_DEFAULT};
};

class CExtensionFile {
public:
    std::string fileName;  // the library
    std::string initFunction;   // empty: none
    std::string finalFunction;  // empty: none
    int32_t kind = 0;  // kept; its meaning is the library maker's
    std::vector<CExtensionFunction> functions;

    // The first function named so in the game (not the exported name).
    const CExtensionFunction* FindFunction(const char* name) const;
};

class CExtensionPackage {
public:
    std::string name;
    std::string secondText, thirdText;  // kept, read by nothing
    std::vector<CExtensionFile> files;

    // The first function of that name, files in order.
    const CExtensionFunction* FindFunction(const char* name) const;
};
