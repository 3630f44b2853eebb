// Reference chains: before patching, the operand word after each referring
// instruction holds the distance in bytes to the next reference of the same
// variable or function.
#include <cstdio>
#include <cstdlib>

#include "base/Error.h"
#include "base/RunFlags.h"
#include "run/Chunks.h"
#include "base/ImageReader.h"
#include "run/LoadGame.h"

namespace {

constexpr uint32_t kReferenceSize = 8;  // instruction word + operand word

int64_t SignExtend(uint32_t word, int bits) {
    uint32_t mask = (1u << bits) - 1;
    uint32_t v = word & mask;
    return (v & (1u << (bits - 1))) ? (int64_t)v - ((int64_t)1 << bits) : (int64_t)v;
}

int64_t Distance(uint32_t operand, ChainForm form) {
    switch (form) {
        case ChainForm::Variable: return SignExtend(operand, 28);
        case ChainForm::VariableLegacy: return SignExtend(operand, 29);
        case ChainForm::Function: return (int32_t)operand;
    }
    return 0;
}

uint32_t Patched(uint32_t operand, int32_t id, ChainForm form) {
    if (form == ChainForm::Function) return (uint32_t)id;
    return (operand & 0xF0000000u) | ((uint32_t)id & 0x0FFFFFFFu);
}

}  // namespace

bool Chunk_PatchChain(const char* tag, uint32_t first, uint32_t count, int32_t id, ChainForm form) {
    uint64_t start = 8, end = g_LoadedImage.size;
    if (g_LoadedImage.codeChunkLength > 0) {
        start = g_LoadedImage.codeChunkStart;
        end = g_LoadedImage.codeChunkStart + g_LoadedImage.codeChunkLength;
    }
    // Each reference takes eight bytes of its own: a longer chain must loop.
    if (end < start + kReferenceSize || count > (end - start) / kReferenceSize)
        return count == 0 || Chunk_Fail(tag, "a reference chain is longer than the code");
    int64_t at = first;
    for (uint32_t i = 0; i < count; ++i) {
        if (at < (int64_t)start || at > (int64_t)(end - kReferenceSize))
            return Chunk_Fail(tag, "a reference chain leaves the code");
        uint8_t* operand = g_LoadedImage.data + at + 4;
        uint32_t word = LoadU32(operand);
        StoreU32(operand, Patched(word, id, form));
        at += Distance(word, form);
    }
    return true;
}

bool Chunk_UnresolvedName(const char* tag, const char* what, const char* name) {
    char message[1024];
    snprintf(message, sizeof message, "Error on load\nUnable to find %s %s\n", what, name);
    ShowError(message, true);
    if (!g_GameChangeReturns) return Chunk_Fail(tag, "unable to find %s %s", what, name);
    RequestGameEnd();
    return true;
}
