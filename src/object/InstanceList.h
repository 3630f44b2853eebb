// A room's depth-ordered instance lists and the map from instance id to
// instance.
#pragma once
#include <cstdint>

#include "base/Hash.h"

class CInstance;

// What Remove, Dispose and Clear do with the instance.
enum InstanceDisposal : int {
    INSTANCE_KEEP = 0,
    INSTANCE_DELETE = 1,             // through its virtual destructor
    INSTANCE_FREE_BLOCK = 2,         // its memory only, no destructor
    INSTANCE_DESTRUCT_AND_FREE = 3,  // destructor, then its memory
};

// Linked through the instances' next and previous, ascending sort_depth:
// drawing walks it from the tail, the deepest first.
struct InstanceList {
    CInstance* head = nullptr;
    CInstance* tail = nullptr;
    int32_t count = 0;

    // After the last instance whose sort_depth <= its depth: equal depths
    // keep insertion order. sort_depth := depth.
    void InsertByDepth(CInstance* instance);
    // Takes the instance out of the list; it is not deleted.
    void Unlink(CInstance* instance);
    // Unlinks, then disposes of the instance as mode says (1 or 2; others keep it).
    bool Remove(CInstance* instance, int mode);
};

// The one map from instance id to instance (512 buckets).
class InstanceMap {
public:
    static constexpr int32_t BUCKETS = 512;

    void Insert(int32_t id, CInstance* instance);
    // Removes the node and disposes of its instance as mode says; false when absent.
    bool Dispose(int32_t id, int mode);
    // Removes the node and leaves the instance alone; false when absent.
    bool Delete(int32_t id);
    void Clear(int mode);
    CInstance* Find(int32_t id) const;
    int32_t Count() const { return m_table.Count(); }

    Hash<CInstance>& Table() { return m_table; }

private:
    Hash<CInstance> m_table{BUCKETS};
};
extern InstanceMap g_InstanceMap;

// Walks the map bucket by bucket; bucket is -1 when the walk is done.
struct InstanceMapIterator {
    int32_t bucket = -1;
    HashNode<CInstance>* node = nullptr;
    InstanceMap* map = nullptr;

    // Starts a walk: the first instance, or null for an empty map.
    CInstance* Begin(InstanceMap* m);
    CInstance* Next();
};

static_assert((int)INSTANCE_DELETE == (int)HASH_DELETE_VALUE && (int)INSTANCE_FREE_BLOCK == (int)HASH_FREE_VALUE_BLOCK &&
              (int)INSTANCE_DESTRUCT_AND_FREE == (int)HASH_DESTRUCT_AND_FREE);
