// Counted strings and the routines that make string values.
#include <cstring>

#include "base/MemoryManager.h"
#include "base/RValue.h"

RefString::RefString(const char* s)
    : text(DuplicateString(s)), refcount(1), length(s ? (int32_t)strlen(s) : 0) {}

// The text is asked for without zeroing and nothing is written to it here, so the caller fills all
// n characters and the terminator.
RefString::RefString(int n)
    : text((char*)MemAllocTagged((size_t)n + 1, __FILE__, __LINE__, false)), refcount(1), length(n) {}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the records come from the global heap, which the sanitizer watches.
void* RefString::operator new(size_t bytes) { return ::operator new(bytes); }
void RefString::operator delete(void* record) { ::operator delete(record); }
#else
void* RefString::operator new(size_t bytes) { return MemAlloc(bytes, __FILE__, __LINE__, false); }
void RefString::operator delete(void* record) { MemFree(record); }
#endif

RefString::~RefString() {
    // The dying record has nothing left once Release freed it.
    MemFree(text);
    text = nullptr;
    length = 0;
}

// The holder that brings the count to 0 frees the text, then the record. Nulling text first
// matters because delete this runs the destructor, which frees text again and must find null.
void RefString::Release() {
    if (--refcount > 0) return;
    MemFree(text);
    text = nullptr;
    length = 0;
    delete this;
}

RefString* ReleaseRefString(RefString* s) {
    if (s) s->Release();
    return nullptr;
}

// Only n characters are copied; the terminator comes from the extra byte of a zeroed block.
char* DuplicateString(const char* s) {
    if (!s) return nullptr;
    size_t n = strlen(s);
    MemTagPush("string copy");
    char* copy = (char*)MemAllocTagged(n + 1, __FILE__, __LINE__, true);
    MemTagPop();
    memcpy(copy, s, n);
    return copy;
}

// The copy is made before the old text goes, so text may point into slot itself.
void ReplaceText(char*& slot, const char* text) {
    char* copy = DuplicateString(text);
    MemFree(slot);
    slot = copy;
}

void FreeText(char*& slot) {
    MemFree(slot);
    slot = nullptr;
}

char* ConcatenateStrings(const char* a, const char* b) {
    if (!a) return DuplicateString(b);
    if (!b) return DuplicateString(a);
    size_t na = strlen(a), nb = strlen(b);
    char* out = (char*)MemAllocTagged(na + nb + 1, __FILE__, __LINE__, false);
    memcpy(out, a, na);
    memcpy(out + na, b, nb + 1);
    return out;
}

size_t StrLenBounded(const char* bytes, size_t bound) {
    const void* nul = memchr(bytes, 0, bound);
    return nul ? (size_t)((const char*)nul - bytes) : bound;
}

// Does not release what v held, so it suits a fresh or already emptied value; ZZCreateString is
// for one in use.
void ZZInitString(RValue& v, const char* s) {
    v.flags = 0;
    v.kind = VALUE_STRING;
    v.str = new RefString(s);
}

void ZZCreateString(RValue& v, const char* s) {
    FreeRValue(v);
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    v.v64 = 0;
    ZZInitString(v, s);
}

void ZZCreateStringFromRef(RValue& v, RefString* r) {
    FreeRValue(v);
    v.flags = 0;
    v.kind = VALUE_STRING;
    v.str = r;
    if (r) r->AddRef();
}
