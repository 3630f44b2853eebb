#include "debug/Debug_Expression.h"

#include <cstring>
#include <memory>
#include <vector>

#include "base/Error.h"
#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/Code_Variable.h"
#include "code/VMBuffer.h"
#include "code/VM_Debug.h"
#include "code/VM_Exec.h"
#include "debug/Debug_Values.h"
#include "world/object/Instance.h"

namespace {

// The word a string-push fix-up writes: a push of package string n, n in
// the operand word that follows.
constexpr uint32_t kPackageStringPush = 0xC0070000;

// A package as read: its words and what it names, freed with it.
struct Package {
    char* text = nullptr;
    uint32_t* words = nullptr;  // new[], handed to the block that runs
    uint32_t length = 0;  // bytes
    std::vector<char*> strings;

    ~Package() {
        MemFree(text);
        delete[] words;
        for (char* s : strings) MemFree(s);
    }

    // The word at byte offset + delta, when it lies inside the code.
    uint32_t* WordAt(uint32_t offset, int32_t delta) const {
        const int64_t at = (int64_t)offset + delta;
        if (at < 0 || (at & 3) || at + 4 > (int64_t)length) return nullptr;
        return &words[at / 4];
    }
};

class PackageReader {
public:
    explicit PackageReader(IBuffer* request) : m_request(request), m_in{request} {}

    bool Read(Package& p) {
        p.text = Debug_ReadString(m_request);
        p.length = m_in.U32();
        if (!m_in.ok || (p.length & 3) || !Fits(p.length)) return false;
        p.words = new uint32_t[p.length / 4 + 1];
        if (p.length) m_request->ReadRaw(p.words, 1, (int)p.length);
        const bool fixed = FixUps(p, [](const char* name, uint32_t* word) {
            const int32_t id = Code_Variable_Lookup(name);
            *word = (*word & 0xF0000000u) | ((uint32_t)id & 0x0FFFFFFFu);
        }, 4) && FixUps(p, [](const char* name, uint32_t* word) {
            int id = -1;
            Function_Find(name, &id);  // an unknown name calls nothing: the run reports it
            *word = (uint32_t)id;
        }, 4);
        if (!fixed) return false;
        const uint32_t count = Count();
        for (uint32_t i = 0; i < count && m_in.ok; ++i) p.strings.push_back(Debug_ReadString(m_request));
        const uint32_t pushes = Count();
        for (uint32_t i = 0; i < pushes && m_in.ok; ++i) {
            uint32_t* word = p.WordAt(m_in.U32(), -4);
            if (!word || !p.WordAt((uint32_t)((word - p.words) * 4), 4)) return false;
            *word = kPackageStringPush;
        }
        return m_in.ok;
    }

private:
    bool Fits(uint64_t bytes) const { return bytes <= (uint64_t)(m_request->size - m_request->position); }

    // A count of items of four bytes or more: no more than the request holds.
    uint32_t Count() {
        const uint32_t count = m_in.U32();
        if (!m_in.ok || !Fits((uint64_t)count * 4)) m_in.ok = false;
        return m_in.ok ? count : 0;
    }

    // Groups of {name; u32 m; m offsets}: each offset's word at + delta is
    // patched with the name; an offset outside the code refuses the package.
    template <typename Patch>
    bool FixUps(Package& p, Patch&& patch, int32_t delta) {
        const uint32_t groups = Count();
        for (uint32_t g = 0; g < groups && m_in.ok; ++g) {
            char* name = Debug_ReadString(m_request);
            const uint32_t offsets = Count();
            bool inside = true;
            for (uint32_t i = 0; i < offsets && m_in.ok && inside; ++i) {
                uint32_t* word = p.WordAt(m_in.U32(), delta);
                if (word) patch(name ? name : "", word);
                inside = word != nullptr;
            }
            MemFree(name);
            if (!inside) return false;
        }
        return m_in.ok;
    }

    IBuffer* m_request;
    BufferItemReader m_in;
};

CInstance* WatchInstance() {
    static CInstance* s_watch = new CInstance(0, 0, 0, 0, false);
    return s_watch;
}

void Unable(RValue& result) { ZZCreateString(result, DEBUG_UNABLE_TO_EVALUATE); }

}  // namespace

bool DebuggerEvaluateWatch(const char*, VMBuffer* block, RValue& result) {
    FreeAndClearRValue(result);
    result = RValue::Unset();
    const bool capture = g_ErrorCapture;
    g_ErrorCapture = true;
    g_ErrorAbort = false;
    g_VMRuntimeError = false;
    VMExec* run = g_pCurrentExec;
    CInstance* self = run ? run->self : WatchInstance();
    CInstance* other = run ? run->other : WatchInstance();
    CCode code(-1, 0);
    code.name = "watch";
    code.code = block;
    // The evaluation answers at once: a step under way must not end inside
    // the watch's own code and hold the game a second time within this
    // request (the held link would be served, and could go, beneath it).
    const VMStepState step = g_VMStep;
    g_VMStep.mode = VM_STEP_NONE;
    VM_Execute(&code, self, other, &result, run ? VM_Locals(run) : nullptr, 0, nullptr, nullptr);
    g_VMStep = step;
    g_pCurrentExec = run;
    const bool failed = g_VMRuntimeError || g_ErrorAbort;
    if (failed) Unable(result);
    g_VMRuntimeError = false;
    g_ErrorAbort = false;
    g_ErrorCapture = capture;
    return !failed;
}

DebugEvaluation DebuggerEvaluatePackage(IBuffer* request, RValue& result) {
    Package package;
    if (!PackageReader(request).Read(package)) {
        Unable(result);
        return DebugEvaluation::Unreadable;
    }
    auto* block = new VMBuffer();
    block->words = package.words;
    block->size = (int32_t)package.length;
    block->ownsWords = true;
    package.words = nullptr;
    std::vector<const char*> texts;
    for (char* s : package.strings) texts.push_back(s ? s : "");
    g_VMPackageStrings = {texts.data(), (int32_t)texts.size()};
    const bool done = DebuggerEvaluateWatch(package.text, block, result);
    g_VMPackageStrings = {};
    return done ? DebugEvaluation::Done : DebugEvaluation::Failed;
}

bool DebuggerConditionHolds(const uint8_t* package, uint32_t length) {
    std::unique_ptr<IBuffer> request(
        Buffer_Standard_FromData(const_cast<uint8_t*>(package), (int)length, buffer_fixed, 1, false));
    RValue value;
    if (DebuggerEvaluatePackage(request.get(), value) != DebugEvaluation::Done) return true;
    return RValueToReal(value) > 0.5;
}

void Debug_WriteWatches(IBuffer* request, IBuffer* reply) {
    BufferItemReader in{request};
    const int32_t count = in.S32();
    reply->WriteUInt32((uint32_t)count);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t id = in.U32();
        if (!in.ok) break;  // the request ends before its count
        RValue value;
        const DebugEvaluation evaluation = DebuggerEvaluatePackage(request, value);
        reply->WriteUInt32(id);
        Debug_WriteValue(value, reply);
        // A package that cannot be read leaves the rest of the request unread.
        if (evaluation == DebugEvaluation::Unreadable) break;
    }
}
