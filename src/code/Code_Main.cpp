/*
 * Builds code units from the loaded game image and runs them. In native mode a unit is bound to a
 * record of the compiled code table; otherwise its bytecode and debug tables are located in the
 * image and borrowed, so the image must outlive the units. Units with an index of 0 or more link
 * themselves into a global list on construction and leave it on destruction, while the registry
 * separately owns those made by Code_Add. Running goes through RunnableCode, which picks the
 * compiled routine or the bytecode, and a unit that failed to load runs nothing.
 */
#include "code/Code_Main.h"

#include <cstring>

#include "base/MemoryManager.h"
#include "base/Profiler.h"
#include "code/Code_Function.h"
#include "code/VMBuffer.h"
#include "code/VM_Exec.h"
#include "code/CodeHooks.h"
#include "code/LinkRecord.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"

CCode* g_pFirstCode = nullptr;
int32_t g_TotalCodeBlocks = 0;
CodeRegistry g_CodeRegistry;
bool g_CodeExecutionEnabled = true;

namespace {
// From this bytecode version on, CODE entries point into a shared block and
// carry their own start offset and local and argument counts.
constexpr int32_t kSharedBlockVersion = 15;

// The address of `length` bytes at `offset` of the game image, or null when
// they do not lie inside it.
uint8_t* ImageRange(uint64_t offset, uint64_t length) {
    if (!g_LoadedImage.data) return nullptr;
    // Compared by subtraction so that a huge length cannot wrap the sum: with size 100 and offset
    // 90, a length of 20 exceeds the remaining 10 and gives null.
    if (offset > g_LoadedImage.size || length > g_LoadedImage.size - offset) return nullptr;
    return g_LoadedImage.data + offset;
}

// Copied bytewise because image data need not be aligned for a 16-bit read.
uint16_t ReadU16(const uint8_t* p) {
    uint16_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

const char* ImageText(uint32_t offset) {
    return offset ? reinterpret_cast<const char*>(ImageRange(offset, 1)) : nullptr;
}
}  // namespace

CCode::CCode(int32_t codeIndex, int32_t flag) : index(codeIndex) {
    if (g_NativeMode) {
        BindNative(codeIndex);
    } else if (codeIndex >= 0 && codeIndex < g_LoadedImage.codeCount) {
        LoadBytecode(codeIndex);
        LoadDebugInfo(codeIndex);
    }
    // Must follow the loading above, which may have replaced source.
    traceSource = source;
    kind = flag == 1 ? 2 : 1;
    if (codeIndex >= 0) {
        next = g_pFirstCode;
        g_pFirstCode = this;
        ++g_TotalCodeBlocks;
    }
}

CCode::~CCode() {
    if (!unlisted) {
        // Walks the links rather than the units, so removing the head needs no special case. A
        // unit that never joined is not found and the count stays unchanged.
        for (CCode** link = &g_pFirstCode; *link; link = &(*link)->next) {
            if (*link == this) {
                *link = next;
                --g_TotalCodeBlocks;
                break;
            }
        }
    }
    // The blocks borrow their words from the game image; only the block
    // records are this unit's.
    delete code;
    delete lineTable;
}

void CCode::BindNative(int32_t codeIndex) {
    const GameLinkRecord* record = g_LoadedImage.linkRecord;
    if (!record || !record->codeTable || codeIndex < 0 || codeIndex >= record->codeCount) return;
    native = &record->codeTable[codeIndex];
    name = native->name;
}

// Any early return leaves code null, and the unit then runs nothing.
void CCode::LoadBytecode(int32_t codeIndex) {
    if (!g_LoadedImage.codeOffsets) return;
    const uint32_t entryOffset = LoadU32(g_LoadedImage.codeOffsets + 4 * (size_t)codeIndex);
    const bool shared = g_LoadedImage.bytecodeVersion >= kSharedBlockVersion;
    const uint8_t* entry = entryOffset ? ImageRange(entryOffset, shared ? 20 : 8) : nullptr;
    if (!entry) return;

    const uint32_t length = LoadU32(entry + 4);
    // In the older layout the code directly follows the 8-byte entry of name offset and length.
    uint64_t blockOffset = entryOffset + 8;
    if (shared) {
        const int32_t relative = (int32_t)LoadU32(entry + 12);
        // The signed distance counts from its own field, 12 bytes into the entry: an entry at 1000
        // with distance -400 has its block at 1000 + 12 - 400 = 612.
        blockOffset = (uint64_t)((int64_t)entryOffset + 12 + relative);
    }
    uint8_t* block = length <= INT32_MAX ? ImageRange(blockOffset, length) : nullptr;
    if (!block) return;

    name = ImageText(LoadU32(entry));
    code = new VMBuffer();
    code->words = reinterpret_cast<uint32_t*>(block);
    code->size = (int32_t)length;
    if (shared) {
        code->localCount = localCount = ReadU16(entry + 8);
        code->argCount = argCount = ReadU16(entry + 10);
        startOffset = (int32_t)LoadU32(entry + 16);
    }
}

void CCode::LoadDebugInfo(int32_t codeIndex) {
    if (codeIndex >= g_LoadedImage.debugInfoCount) return;
    if (g_LoadedImage.debugSourceTexts && g_LoadedImage.debugSourceTexts[codeIndex]) source = g_LoadedImage.debugSourceTexts[codeIndex];
    const uint32_t* table = g_LoadedImage.debugLineTables ? g_LoadedImage.debugLineTables[codeIndex] : nullptr;
    // The first word counts the words that follow; the limit keeps the size in bytes within
    // int32_t. A count of 6 gives 24 bytes.
    if (table && table[0] <= INT32_MAX / 4) {
        lineTable = new VMBuffer();
        lineTable->size = (int32_t)(table[0] * 4);
        lineTable->words = const_cast<uint32_t*>(table + 1);
    }
}

int32_t Code_Add(int32_t codeIndex, int32_t flag) {
    if (g_CodeRegistry.count + 1 > g_CodeRegistry.capacity) {
        // Starts at the game's code count, then grows by half, 10 to 15 for example. The next line
        // covers a count of 0.
        int32_t capacity = g_CodeRegistry.capacity ? (3 * g_CodeRegistry.capacity + 1) / 2 : g_LoadedImage.codeCount;
        if (capacity < g_CodeRegistry.count + 1) capacity = g_CodeRegistry.count + 1;
        g_CodeRegistry.entries =
            (CCode**)MemRealloc(g_CodeRegistry.entries, sizeof(CCode*) * (size_t)capacity, __FILE__, __LINE__);
        g_CodeRegistry.capacity = capacity;
    }
    const bool gameHasCode = g_LoadedImage.codeChunkPresent || g_NativeMode;
    // A null entry still takes an index, so the caller gets a valid position either way.
    g_CodeRegistry.entries[g_CodeRegistry.count] = codeIndex != -1 && gameHasCode ? new CCode(codeIndex, flag) : nullptr;
    return g_CodeRegistry.count++;
}

CCode* Code_GetByIndex(int32_t index) {
    if (index < 0 || index >= g_CodeRegistry.count) return nullptr;
    return g_CodeRegistry.entries[index];
}

void Code_Free() {
    // Each destructor also unlinks its unit from the global list; units created outside the
    // registry remain there.
    for (int32_t i = 0; i < g_CodeRegistry.count; ++i) delete g_CodeRegistry.entries[i];
    MemFree(g_CodeRegistry.entries);
    g_CodeRegistry = CodeRegistry{};
}

// A bound compiled routine takes precedence. A null unit, or bytecode of zero length, yields an
// empty result whose Run only clears the error flag.
RunnableCode RunnableCode::Of(CCode* code) {
    if (!code || code->kind < 1 || code->kind > 2) return {};
    if (code->native) return {code->native->routine, nullptr};
    return {nullptr, code->code && code->code->size > 0 ? code : nullptr};
}

void Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result) {
    // While execution is off, neither result nor the runtime-error flag is touched.
    if (g_CodeExecutionEnabled) RunnableCode::Of(code).Run(self, other, result);
}

void Code_RunBytecode(CInstance* self, CInstance* other, CCode* code, RValue* result) {
    // Read once so that Begin and End stay paired even if the profiler is switched during the run.
    const bool profiling = g_ProfilerActive;
    if (profiling) g_Profiler.Begin(PROFILE_KIND_CODE, code->index);
    VM_Execute(code, self, other, result, nullptr, 0, nullptr, nullptr);
    if (profiling) g_Profiler.End();
}
