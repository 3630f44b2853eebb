/*
 * Turns a script entry of the game image into something runnable. Load takes the name and code
 * index and drops any earlier binding; Compile then resolves that index, to a table routine in
 * native mode, otherwise to a new bytecode unit.
 */
#include "code/Script_Class.h"

#include "base/MemoryManager.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/CompiledCode.h"
#include "code/LinkRecord.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"

CScript::~CScript() {
    delete code;
    code = nullptr;
    native = nullptr;
    name = nullptr;
}

bool CScript::Load(uint32_t entryOffset) {
    uint32_t nameOffset = 0, index = 0;
    const char* text = nullptr;
    if (!GameImage_ReadU32(entryOffset, &nameOffset) || !GameImage_ReadU32((uint64_t)entryOffset + 4, &index) ||
        !GameImage_ReadString(nameOffset, &text)) {
        // Only locals are written so far, so a failed read leaves the script unchanged.
        return false;
    }
    name = text;
    delete code;
    code = nullptr;
    native = nullptr;
    codeIndex = (int32_t)index;
    return !g_NativeMode || CompiledGame_AcceptCodeIndex(codeIndex, "A script");
}

bool CScript::Compile() {
    if (g_NativeMode) {
        // A code index the compiled game's table does not have binds nothing.
        const GameLinkRecord* link = g_LoadedImage.linkRecord;
        if (!link || !link->codeTable || codeIndex < 0 || codeIndex >= link->codeCount) return false;
        // Borrowed from the link record's table, so the destructor clears it without deleting.
        native = &link->codeTable[codeIndex];
        return true;
    }
    if (!g_LoadedImage.codeChunkPresent) return false;
    delete code;
    code = new CCode(codeIndex, 0);
    return true;
}

// The single zeroed byte is the terminator.
char* CScript::GetText() const { return (char*)MEM_ALLOC_CLEAR(1); }
