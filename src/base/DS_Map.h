// CDS_Map: the script map, values under keys of any kind in a Hash of fixed
// bucket count keyed by the key's hash. The int32 5, the int64 5 and the
// number 5.0 are one key; a string key and a number key never are. A value
// marked as the handle of a nested list or map is owned by the map.
#pragma once
#include <cstdint>

#include "base/Hash.h"
#include "base/RValue.h"

// One map entry: copies of the key and the value, released with it.
struct DsMapElement {
    MEM_CLASS_ALLOCATOR
    RValue key;
    RValue value;
};

// The hash a key is filed under (CRC-32 of its text or of its double).
int32_t DsKeyHash(const RValue& key);

class CDS_Map {
public:
    MEM_CLASS_ALLOCATOR
    static constexpr int32_t kDefaultBuckets = 256;

    // Fewer than one bucket is taken as one.
    explicit CDS_Map(int32_t bucketCount = kDefaultBuckets);
    // Destroys the nested containers and every element.
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    // The element whose key has the same hash and compares equal, or null.
    DsMapElement* Find(const RValue& key) const;
    bool Exists(const RValue& key) const { return Find(key) != nullptr; }
    // False, storing nothing, when the key is present.
    bool Add(const RValue& key, const RValue& value);
    // True when the key existed and its value was replaced; false when added.
    bool Replace(const RValue& key, const RValue& value);
    // Stores under the key, the key argument replacing the stored key; old
    // receives the previous value, or the new one when the key was new.
    void Set(const RValue& key, const RValue& value, RValue* old = nullptr);
    // Removes the element whose key is equal, not merely of the same hash.
    void Delete(const RValue& key);
    int32_t Size() const { return m_table->Count(); }
    bool Empty() const { return m_table->Count() == 0; }
    int32_t BucketCount() const { return m_table->Mask() + 1; }

    // The walk in iteration order: bucket by bucket, each in insertion order.
    DsMapElement* FindFirst() const;
    DsMapElement* FindLast() const;
    DsMapElement* FindNext(const RValue& key) const;
    DsMapElement* FindPrevious(const RValue& key) const;
    template <typename F>
    void ForEach(F&& visit) const {
        HashIterator<DsMapElement> it;
        m_table->GetIterator(&it);
        for (DsMapElement* e = it.current ? it.current->value : nullptr; e; e = it.Next()) visit(*e);
    }

    // Destroys the nested containers, then every element; buckets stay.
    void Clear();
    // Becomes a copy of the source; this map's nested containers survive.
    void Copy(const CDS_Map* source);

    // Adds a string key with the text as a string value, or the number.
    bool AddRealOrString(const char* keyText, double number, const char* text);

    // The map text (header 402); the caller frees the text.
    char* WriteToString() const;
    // Headers 401 and 402, and the older F:KEY:VALUE form. A missing text or
    // a wrong header empties the map and gives false; a damaged body gives
    // false and leaves the map as it was.
    bool ReadFromString(const char* text);

    void Mark(uint8_t* marks, int32_t markCount);
    bool BeingCleared() const { return m_clearing; }

private:
    HashNode<DsMapElement>* FindNode(const RValue& key, int32_t hash) const;
    void InsertNew(int32_t hash, const RValue& key, const RValue& value);
    void ReadOldForm(const char* text);
    void TakeElements(CDS_Map& other);

    Hash<DsMapElement>* m_table;
    bool m_clearing = false;
};

// Stores a new map in the lowest free slot of the map table under "DsMutex"
// (taking the slot and filling it in one step, so two threads never share a
// handle); its handle.
int32_t AllocDsMapIndex(CDS_Map* map);
// A new empty map in the table; its handle.
int32_t CreateDsMap(int32_t bucketCount = CDS_Map::kDefaultBuckets);
// The map of a handle, read under "DsMutex"; null when there is none.
CDS_Map* DsMap_Get(int32_t handle);
// Destroys the map of a live handle with its nested containers, emptying its
// slot first so a cycle of nested containers ends.
void DestroyDsMap(int32_t handle);
// Runs ds_map_destroy on the handle.
void DsMap_Destroy(int32_t handle);

// The handle a value marked as nested (mark KIND_NESTED_MAP or
// KIND_NESTED_LIST) holds; false for an unmarked value or one that is not a
// number.
bool DsNestedHandle(const RValue& value, uint32_t mark, int32_t* handle);
// The value a holder stores for a nested container: the handle, marked.
RValue DsNestedValue(int32_t handle, uint32_t mark);
// Destroys the list or map a marked value names, when it is live and not
// being cleared further up the call chain.
void DsDestroyNested(const RValue& value);
