#include "code/VM_LoopResources.h"

#include <vector>

#include "code/VM_Exception.h"
#include "code/VM_Exec.h"

namespace {

struct LoopResource {
    void* resource;
    VMLoopResourceFree release;
    VMExec* run;
    int32_t depth;
    int32_t tries;  // try records open on the frame when it was made
};

// In the order made. Runs nest and a try's code runs to its end or its
// throw before the code around it goes on, so what one run, or one try of
// the running frame, made is always at the end.
std::vector<LoopResource> s_resources;

int32_t OpenTries(const VMExec* run) {
    int32_t count = 0;
    for (const VMTryRecord* record = run->tries; record; record = record->next) ++count;
    return count;
}

// Frees from the end while the record matches.
template <typename Matches>
void FreeTrailing(Matches matches) {
    while (!s_resources.empty() && matches(s_resources.back())) {
        const LoopResource last = s_resources.back();
        s_resources.pop_back();
        last.release(last.resource);
    }
}

}  // namespace

void VM_AdoptLoopResource(void* resource, VMLoopResourceFree release) {
    VMExec* run = g_pCurrentExec;
    s_resources.push_back({resource, release, run, run ? run->depth : 0, run ? OpenTries(run) : 0});
}

bool VM_LoopResourceAlive(const void* resource) {
    for (auto r = s_resources.rbegin(); r != s_resources.rend(); ++r)
        if (r->resource == resource) return true;
    return false;
}

bool VM_TakeBackLoopResource(void* resource) {
    for (auto r = s_resources.rbegin(); r != s_resources.rend(); ++r) {
        if (r->resource != resource) continue;
        s_resources.erase(std::next(r).base());
        return true;
    }
    return false;
}

void VM_FreeLoopResourcesOfCaughtTry(VMExec* run) {
    const int32_t depth = run->depth;
    const int32_t tries = OpenTries(run);
    FreeTrailing([&](const LoopResource& r) {
        return r.run == run && (r.depth > depth || (r.depth == depth && r.tries >= tries));
    });
}

void VM_FreeLoopResourcesOfRun(VMExec* run) {
    FreeTrailing([&](const LoopResource& r) { return r.run == run; });
}
