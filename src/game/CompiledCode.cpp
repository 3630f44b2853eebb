/*
 * Finds the routine that describes the compiled game, lets it fill a fresh link record, and
 * answers later questions from that record. CompiledGame_Link has to succeed before
 * CompiledGame_TakeImage has an image to copy. The shared state is g_pGameLinkRecord, which
 * CompiledGame_Free releases and nulls.
 */
#include "game/CompiledCode.h"

#include <cstring>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "game/LinkRecord.h"
#include "run/LoadGame.h"

// A program without a game leaves the entry undefined; the weak reference
// then reads as null instead of failing the link.
extern void FillGameLinkRecord(GameLinkRecord* record) __attribute__((weak));

namespace {
TFillGameLinkRecord s_linkRoutine = nullptr;
}  // namespace

TFillGameLinkRecord CompiledGame_LinkRoutine() {
    // A routine set explicitly wins over the linked one; setting null returns to it.
    if (s_linkRoutine) return s_linkRoutine;
    return &FillGameLinkRecord ? &FillGameLinkRecord : nullptr;
}

void CompiledGame_SetLinkRoutine(TFillGameLinkRecord routine) { s_linkRoutine = routine; }

bool CompiledGame_Link() {
    TFillGameLinkRecord fill = CompiledGame_LinkRoutine();
    if (!fill) return false;
    // Reached only once a routine is found, so a failed link keeps the earlier record.
    CompiledGame_Free();
    g_pGameLinkRecord = static_cast<GameLinkRecord*>(MEM_ALLOC_CLEAR(sizeof(GameLinkRecord)));
    fill(g_pGameLinkRecord);
    // Without a table no code index from 0 up may be accepted.
    if (g_pGameLinkRecord->codeCount < 0 || !g_pGameLinkRecord->codeTable) g_pGameLinkRecord->codeCount = 0;
    g_CodeCount = g_pGameLinkRecord->codeCount;
    return true;
}

bool CompiledGame_TakeImage(uint8_t** image, size_t* size) {
    const GameLinkRecord* record = g_pGameLinkRecord;
    if (!record || !record->image) return false;
    // The embedded image sits in read-only memory; loading patches it.
    const size_t length = record->imageSize;
    // An empty image still gets a block of one byte; the caller owns the copy.
    uint8_t* copy = static_cast<uint8_t*>(MEM_ALLOC(length > 0 ? length : 1));
    memcpy(copy, record->image, length);
    *image = copy;
    *size = length;
    return true;
}

bool CompiledGame_AcceptCodeIndex(int64_t codeIndex, const char* user) {
    const GameLinkRecord* record = g_pGameLinkRecord;
    if (!record || codeIndex < record->codeCount) return true;  // negative: no code
    g_ReleaseConsole->Output("%s names code index %lld, beyond the %d routines of the compiled game\n", user,
                             (long long)codeIndex, (int)record->codeCount);
    return false;
}

void CompiledGame_Free() {
    MemFree(g_pGameLinkRecord);
    g_pGameLinkRecord = nullptr;
}
