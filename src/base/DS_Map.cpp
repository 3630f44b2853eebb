#include "base/DS_Map.h"

#include <cstring>
#include <utility>

#include "base/DS_List.h"
#include "base/Hashes.h"
#include "base/PendingStack.h"
#include "base/Support_Data_Structures.h"
#include "base/Support_Stream.h"
#include "base/LayerHooks.h"

namespace {
constexpr int32_t kMapHeader = 402;
constexpr int32_t kMapOldHeader = 401;

uint32_t CrcOfDouble(double d) { return Crc32Of8Bytes(&d); }
}  // namespace

int32_t DsKeyHash(const RValue& key) {
    switch (key.Kind()) {
    case VALUE_UNSET:
    case VALUE_UNDEFINED: return 0;
    case VALUE_STRING: return (int32_t)Crc32String(key.str ? key.str->text : nullptr);
    case VALUE_REAL: return (int32_t)CrcOfDouble(key.val);
    case VALUE_ARRAY: case VALUE_PTR: case VALUE_VEC3: case VALUE_OBJECT:
    case VALUE_VEC4: case VALUE_VEC44: case VALUE_ACCESSOR:
        return (int32_t)Crc32Of8Bytes(&key.v64);
    default: {
        // int32, int64 and bool hash as the number they convert to; other
        // kinds report their type through the conversion and hash as 0.
        RValue copy = key;
        return (int32_t)CrcOfDouble(RValueToReal(copy));
    }
    }
}

// ---- Nested containers ----

bool DsNestedHandle(const RValue& value, uint32_t mark, int32_t* handle) {
    if (!(value.kind & mark)) return false;
    switch (value.Kind()) {
    case VALUE_REAL: *handle = TruncToInt32(value.val); return true;
    case VALUE_INT32: *handle = value.v32; return true;
    case VALUE_INT64:
        *handle = (value.v64 >= INT32_MIN && value.v64 <= INT32_MAX) ? (int32_t)value.v64 : -1;
        return true;
    default: return false;
    }
}

RValue DsNestedValue(int32_t handle, uint32_t mark) {
    RValue v = RValue::Real(handle);
    v.kind |= mark;
    return v;
}

namespace {

struct NestedHandle {
    bool map;
    int32_t handle;
};

// Containers met while another is being destroyed wait for the outermost
// call, so a chain of nested containers of any depth takes no more machine
// stack than one level.
thread_local PendingStack<NestedHandle> t_pendingDestroys;

void DestroyNestedNow(NestedHandle nested) {
    if (nested.map) {
        DestroyDsMap(nested.handle);
        return;
    }
    CDS_List* list = g_Ds.lists.Get(nested.handle);
    if (list && !DsBeingCleared(list)) DestroyDsList(nested.handle);
}

}  // namespace

void DsDestroyNested(const RValue& value) {
    NestedHandle nested{};
    if (DsNestedHandle(value, KIND_NESTED_MAP, &nested.handle)) nested.map = true;
    else if (!DsNestedHandle(value, KIND_NESTED_LIST, &nested.handle)) return;
    t_pendingDestroys.Run(nested, DestroyNestedNow);
}

// ---- CDS_Map ----

CDS_Map::CDS_Map(int32_t bucketCount) : m_table(new Hash<DsMapElement>(bucketCount < 1 ? 1 : bucketCount)) {}

CDS_Map::~CDS_Map() {
    Clear();
    delete m_table;
}

HashNode<DsMapElement>* CDS_Map::FindNode(const RValue& key, int32_t hash) const {
    return m_table->FindMatching(hash, [&key](HashNode<DsMapElement>* n) {
        return CompareRValues(&n->value->key, &key, g_Ds.precision) == 0;
    });
}

DsMapElement* CDS_Map::Find(const RValue& key) const {
    HashNode<DsMapElement>* n = FindNode(key, DsKeyHash(key));
    return n ? n->value : nullptr;
}

void CDS_Map::InsertNew(int32_t hash, const RValue& key, const RValue& value) {
    m_table->Insert(hash, new DsMapElement{key, value});
}

bool CDS_Map::Add(const RValue& key, const RValue& value) {
    int32_t hash = DsKeyHash(key);
    if (FindNode(key, hash)) return false;
    InsertNew(hash, key, value);
    return true;
}

bool CDS_Map::Replace(const RValue& key, const RValue& value) {
    if (DsMapElement* e = Find(key)) {
        e->value = value;
        return true;
    }
    Add(key, value);
    return false;
}

void CDS_Map::Set(const RValue& key, const RValue& value, RValue* old) {
    int32_t hash = DsKeyHash(key);
    if (HashNode<DsMapElement>* n = FindNode(key, hash)) {
        if (old) *old = n->value->value;
        n->value->key = key;
        n->value->value = value;
        return;
    }
    if (old) *old = value;
    InsertNew(hash, key, value);
}

void CDS_Map::Delete(const RValue& key) {
    if (HashNode<DsMapElement>* n = FindNode(key, DsKeyHash(key))) m_table->DeleteNode(n, HASH_DELETE_VALUE);
}

DsMapElement* CDS_Map::FindFirst() const {
    HashIterator<DsMapElement> it;
    m_table->GetIterator(&it);
    return it.current ? it.current->value : nullptr;
}

DsMapElement* CDS_Map::FindLast() const {
    HashNode<DsMapElement>* n = m_table->Last();
    return n ? n->value : nullptr;
}

namespace {

// The node before n in walk order, or null. Only the first node of a bucket
// looks back, through the chain of the last bucket in use before it.
HashNode<DsMapElement>* Before(const Hash<DsMapElement>& table, const HashNode<DsMapElement>* n) {
    if (n->prev || table.Listed()) return n->prev;
    for (int32_t i = (n->key & table.Mask()) - 1; i >= 0; --i) {
        HashNode<DsMapElement>* last = table.BucketFirst(i);
        if (!last) continue;
        while (last->next) last = last->next;
        return last;
    }
    return nullptr;
}

}  // namespace

// A string key equals only keys of the same text, and so of the same hash:
// the first element a walk would find equal is the oldest of its chain, which
// the lookup gives without the walk. A number key may equal, within the
// container precision, keys of other hashes, so it walks.
DsMapElement* CDS_Map::FindNext(const RValue& key) const {
    HashIterator<DsMapElement> it;
    if (key.Kind() == VALUE_STRING) {
        HashNode<DsMapElement>* n = FindNode(key, DsKeyHash(key));
        if (!n) return nullptr;
        it.table = m_table;
        it.current = n;
        it.bucket = n->key & m_table->Mask();
        return it.Next();
    }
    m_table->GetIterator(&it);
    for (DsMapElement* e = it.current ? it.current->value : nullptr; e; e = it.Next())
        if (CompareRValues(&e->key, &key, g_Ds.precision) == 0) return it.Next();
    return nullptr;
}

DsMapElement* CDS_Map::FindPrevious(const RValue& key) const {
    if (key.Kind() == VALUE_STRING) {
        HashNode<DsMapElement>* n = FindNode(key, DsKeyHash(key));
        HashNode<DsMapElement>* before = n ? Before(*m_table, n) : nullptr;
        return before ? before->value : nullptr;
    }
    DsMapElement* previous = nullptr;
    HashIterator<DsMapElement> it;
    m_table->GetIterator(&it);
    for (DsMapElement* e = it.current ? it.current->value : nullptr; e; e = it.Next()) {
        if (CompareRValues(&e->key, &key, g_Ds.precision) == 0) return previous;
        previous = e;
    }
    return nullptr;
}

void CDS_Map::Clear() {
    DsMutexLock lock;
    // A map reached again through its own nested containers while it is
    // being cleared is not destroyed from inside.
    if (m_clearing) return;
    m_clearing = true;
    ForEach([](DsMapElement& e) { DsDestroyNested(e.value); });
    m_table->Clear(HASH_DELETE_VALUE);
    m_clearing = false;
}

void CDS_Map::Copy(const CDS_Map* source) {
    if (!source || source == this) return;
    m_table->Clear(HASH_DELETE_VALUE);
    HashIterator<DsMapElement> it;
    source->m_table->GetIterator(&it);
    for (HashNode<DsMapElement>* n = it.current; n; it.Next(), n = it.current)
        InsertNew(n->key, n->value->key, n->value->value);
}

bool CDS_Map::AddRealOrString(const char* keyText, double number, const char* text) {
    RValue key = RValue::String(keyText);
    RValue value = text ? RValue::String(text) : RValue::Real(number);
    return Add(key, value);
}

char* CDS_Map::WriteToString() const {
    CStream s(0);
    s.WriteInteger(kMapHeader);
    s.WriteInteger(Size());
    ForEach([&s](DsMapElement& e) {
        WriteValue(&s, &e.key);
        WriteValue(&s, &e.value);
    });
    char* text = nullptr;
    s.ToHexString(text);
    return text;
}

// Moves the other map's elements in, the bucket arrays changing places.
void CDS_Map::TakeElements(CDS_Map& other) { std::swap(m_table, other.m_table); }

bool CDS_Map::ReadFromString(const char* text) {
    if (!text || !text[0] || !text[1]) { Clear(); return false; }
    if (text[1] == ':') {
        Clear();
        ReadOldForm(text);
        return true;
    }
    CStream s(0);
    s.FromHexString(text);
    int32_t header = s.ReadInteger();
    if (header != kMapHeader && header != kMapOldHeader) { Clear(); return false; }
    int32_t count = s.ReadInteger();
    if (s.Overran()) return false;
    if (count <= 0) { Clear(); return true; }
    if (!CountFits(&s, count, 2 * MinRecordBytes(DS_READ_CURRENT))) return false;
    // Read aside so a damaged text leaves the map as it was.
    CDS_Map read(BucketCount());
    RValue key, value;
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadValue(&key, &s, DS_READ_CURRENT) || !ReadValue(&value, &s, DS_READ_CURRENT)) return false;
        read.Add(key, value);
    }
    Clear();
    TakeElements(read);
    return true;
}

// ---- The older text form: F:KEY:VALUE records joined by ',' ----

namespace {

int HexNibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

bool EndsField(char c) { return c == '\0' || c == ':' || c == ','; }

// A field of hex pairs: the text's bytes, or a double's bytes high first.
const char* ReadOldField(const char* p, bool isString, RValue& out) {
    const char* start = p;
    while (!EndsField(*p)) ++p;
    size_t pairs = (size_t)(p - start) / 2;
    if (isString) {
        char* bytes = static_cast<char*>(MemAllocTagged(pairs + 1, __FILE__, __LINE__, true));
        for (size_t i = 0; i < pairs; ++i) bytes[i] = (char)(HexNibble(start[2 * i]) << 4 | HexNibble(start[2 * i + 1]));
        out = RValue::String(bytes);
        MemFree(bytes);
    } else {
        uint8_t bytes[8] = {};
        for (size_t i = 0; i < pairs && i < 8; ++i)
            bytes[7 - i] = (uint8_t)(HexNibble(start[2 * i]) << 4 | HexNibble(start[2 * i + 1]));
        double d;
        memcpy(&d, bytes, sizeof d);
        out = RValue::Real(d);
    }
    return p;
}

}  // namespace

void CDS_Map::ReadOldForm(const char* p) {
    while (*p) {
        int flags = (*p >= '0' && *p <= '9') ? *p - '0' : 0;
        ++p;
        if (*p) ++p;  // the ':' after the flag digit
        RValue key, value;
        p = ReadOldField(p, (flags & 1) != 0, key);
        if (*p) ++p;
        p = ReadOldField(p, (flags & 2) != 0, value);
        InsertNew(DsKeyHash(key), key, value);
        if (!*p) break;
        ++p;
    }
}

void CDS_Map::Mark(uint8_t* marks, int32_t markCount) {
    ForEach([&](DsMapElement& e) {
        g_BaseHooks.markValue(e.key, marks, markCount);
        g_BaseHooks.markValue(e.value, marks, markCount);
    });
}

// ---- The map table ----

int32_t AllocDsMapIndex(CDS_Map* map) {
    DsMutexLock lock;
    int32_t handle = g_Ds.maps.AllocIndex();
    g_Ds.maps.items[handle] = map;
    return handle;
}

int32_t CreateDsMap(int32_t bucketCount) { return AllocDsMapIndex(new CDS_Map(bucketCount)); }

CDS_Map* DsMap_Get(int32_t handle) {
    DsMutexLock lock;
    return g_Ds.maps.Get(handle);
}

void DestroyDsMap(int32_t handle) {
    DsMutexLock lock;
    CDS_Map* map = g_Ds.maps.Get(handle);
    if (!map || map->BeingCleared()) return;
    g_Ds.maps.Release(handle);
    delete map;
}
