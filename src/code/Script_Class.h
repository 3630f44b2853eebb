// CScript: one script of the game: its code index, its name in the game
// image and, once prepared, the compiled routine or bytecode unit it runs.
#pragma once
#include <cstdint>

class CCode;
struct NativeEntry;

class CScript {
public:
    explicit CScript(const char* name = nullptr) : name(name) {}
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;
    virtual ~CScript();

    // Reads a script entry {name; code index} at an absolute image offset;
    // false when it lies outside the image.
    bool Load(uint32_t entryOffset);
    // Binds the code: the compiled routine of the code index, or a bytecode
    // unit when the game has a CODE chunk. False when neither is available.
    bool Compile();
    CCode* GetCode() const { return code; }
    // A new empty text (the caller frees it): scripts keep no source text.
    char* GetText() const;

    CCode* code = nullptr;  // bytecode unit, owned
    NativeEntry* native = nullptr;  // compiled routine
    int32_t codeIndex = 0;
    const char* name = nullptr;  // in the game image
};
