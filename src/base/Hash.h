// Hash: the chained table keyed by a 32-bit integer that holds a pointer per
// node. Its bucket count is fixed when it is made and it never rehashes;
// nodes with equal keys coexist in insertion order. HashIterator walks it
// bucket by bucket, each chain in insertion order — the order scripts see.
// Once the chains grow long a growable index of the nodes by key sits beside
// them, so lookups stay short while the walk order stays the chains'.
#pragma once
#include <cstdint>
#include <new>

#include "base/MemoryManager.h"

// What Delete and Clear do with a removed node's value.
enum HashDisposal : int {
    HASH_KEEP_VALUE = 0,
    HASH_DELETE_VALUE = 1,         // destructor, then the ordinary deletion
    HASH_FREE_VALUE_BLOCK = 2,     // allocator free, no destructor
    HASH_DESTRUCT_AND_FREE = 3,    // destructor, then allocator free
};

template <typename T>
struct HashNode {
    HashNode* prev;
    HashNode* next;
    int32_t key;
    T* value;
};

template <typename T>
struct HashBucket {
    HashNode<T>* first;
    HashNode<T>* last;
};

template <typename T>
class Hash;

template <typename T>
struct HashIterator {
    int32_t bucket = -1;  // -1 once the walk has ended
    HashNode<T>* current = nullptr;
    Hash<T>* table = nullptr;

    // From the current bucket on: the first node of the first non-empty one.
    T* NextBucket();
    T* Next();
};

template <typename T>
class Hash {
public:
    MEM_CLASS_ALLOCATOR
    // Until a table holds more than this many nodes, they live on one list in
    // walk order (bucket index, then insertion) and the bucket array is not
    // made: most tables are small, and their empty buckets would be most of
    // their memory. The walk order is the same either way.
    static constexpr int32_t kListLimit = 16;

    explicit Hash(int32_t bucketCount) : m_mask(bucketCount - 1), m_count(0) {}
    ~Hash() {
        Clear(HASH_KEEP_VALUE);
        m_index.Free();
        MemFree(m_buckets);
    }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    // Appends at the tail of the key's chain; equal keys are not looked for.
    void Insert(int32_t key, T* value) {
        if (!m_buckets && m_count >= kListLimit) MakeBuckets();
        auto* node = static_cast<HashNode<T>*>(MemAllocTagged(sizeof(HashNode<T>), __FILE__, __LINE__, false));
        node->key = key;
        node->value = value;
        if (m_buckets) {
            HashBucket<T>& b = BucketOf(key);
            node->prev = b.last;
            node->next = nullptr;
            if (b.last) b.last->next = node; else b.first = node;
            b.last = node;
        } else {
            ListInsert(node);
        }
        ++m_count;
        if (m_index.slots) m_index.Add(node);
        else if (m_count > kChainLimit * (m_mask + 1)) m_index.Build(*this);
    }

    // The value of the oldest node with the key, or null.
    T* Find(int32_t key) const {
        HashNode<T>* n = FindNode(key);
        return n ? n->value : nullptr;
    }

    // The oldest node with the key for which matches(node) holds, or null.
    template <typename Match>
    HashNode<T>* FindMatching(int32_t key, Match&& matches) const {
        // The index answers when one node has the key; with several, only
        // the chain knows which is oldest.
        if (m_index.slots) {
            HashNode<T>* only = nullptr;
            if (m_index.FindOnly(key, &only)) return only && matches(only) ? only : nullptr;
        }
        for (HashNode<T>* n = ChainOf(key); n; n = n->next)
            if (n->key == key && matches(n)) return n;
        return nullptr;
    }

    // Removes the oldest node with the key; false when there is none.
    bool Delete(int32_t key, int disposal) {
        HashNode<T>* n = FindNode(key);
        if (!n) return false;
        DeleteNode(n, disposal);
        return true;
    }

    // Removes one node of this table, found by a walk from ChainOf.
    void DeleteNode(HashNode<T>* n, int disposal) {
        HashNode<T>*& first = m_buckets ? BucketOf(n->key).first : m_head;
        HashNode<T>*& last = m_buckets ? BucketOf(n->key).last : m_tail;
        if (n->prev) n->prev->next = n->next; else first = n->next;
        if (n->next) n->next->prev = n->prev; else last = n->prev;
        if (m_index.slots) m_index.Remove(n);
        Dispose(n->value, disposal);
        MemFree(n);
        --m_count;
    }

    // Empties the table, last bucket first; the bucket array stays.
    void Clear(int disposal) {
        m_index.Free();
        if (!m_buckets) {
            HashNode<T>* n = m_head;
            m_head = m_tail = nullptr;
            DisposeChain(n, disposal);
            return;
        }
        for (int32_t i = m_mask; i >= 0; --i) {
            HashNode<T>* n = m_buckets[i].first;
            m_buckets[i].first = m_buckets[i].last = nullptr;
            DisposeChain(n, disposal);
        }
    }

    void GetIterator(HashIterator<T>* it) {
        it->table = this;
        if (m_buckets) {
            it->bucket = 0;
            it->current = nullptr;
            it->NextBucket();
        } else {
            it->current = m_head;
            it->bucket = m_head ? (m_head->key & m_mask) : -1;
        }
    }

    int32_t Count() const { return m_count; }
    int32_t Mask() const { return m_mask; }
    bool Listed() const { return m_buckets == nullptr; }
    // The chain of bucket i (0 to Mask()) once the buckets are made.
    HashNode<T>* BucketFirst(int32_t i) const { return m_buckets ? m_buckets[i].first : nullptr; }
    // Where a walk for a key starts; it meets nodes of other keys too, so the
    // walker compares keys as it goes.
    HashNode<T>* ChainOf(int32_t key) const { return m_buckets ? BucketOf(key).first : m_head; }
    // The last node in walk order, or null.
    HashNode<T>* Last() const {
        if (!m_buckets) return m_tail;
        for (int32_t i = m_mask; i >= 0; --i)
            if (m_buckets[i].last) return m_buckets[i].last;
        return nullptr;
    }

private:
    HashBucket<T>& BucketOf(int32_t key) const { return m_buckets[key & m_mask]; }
    int32_t BucketIndex(int32_t key) const { return key & m_mask; }

    HashNode<T>* FindNode(int32_t key) const {
        return FindMatching(key, [](HashNode<T>*) { return true; });
    }

    // Chains average at most this many nodes before the index is made.
    static constexpr int32_t kChainLimit = 2;

    // Open addressing with linear probing over the nodes, at most half
    // full; deletion shifts the probe run back, so no tombstones.
    struct NodeIndex {
        struct Slot {
            int32_t key;
            HashNode<T>* node;  // null: empty
        };
        Slot* slots = nullptr;
        uint32_t mask = 0;
        int32_t used = 0;

        uint32_t Home(int32_t key) const { return ((uint32_t)key * 0x9E3779B1u >> 7) & mask; }

        void Free() {
            MemFree(slots);
            slots = nullptr;
            mask = 0;
            used = 0;
        }
        void Build(Hash& table) {
            Allocate((uint32_t)table.m_count * 4);
            HashIterator<T> it;
            table.GetIterator(&it);
            for (HashNode<T>* n = it.current; n; it.Next(), n = it.current) Place(n);
        }
        void Allocate(uint32_t capacity) {
            uint32_t size = 16;
            while (size < capacity) size *= 2;
            slots = static_cast<Slot*>(MemAllocTagged(sizeof(Slot) * size, __FILE__, __LINE__, true));
            mask = size - 1;
            used = 0;
        }
        void Place(HashNode<T>* node) {
            uint32_t i = Home(node->key);
            while (slots[i].node) i = (i + 1) & mask;
            slots[i] = Slot{node->key, node};
            ++used;
        }
        void Add(HashNode<T>* node) {
            if ((uint32_t)(used + 1) * 2 > mask + 1) Grow();
            Place(node);
        }
        void Grow() {
            Slot* old = slots;
            const uint32_t oldSize = mask + 1;
            Allocate(oldSize * 2);
            for (uint32_t i = 0; i < oldSize; ++i)
                if (old[i].node) Place(old[i].node);
            MemFree(old);
        }
        void Remove(HashNode<T>* node) {
            uint32_t i = Home(node->key);
            while (slots[i].node != node) i = (i + 1) & mask;
            // Pull back each later slot of the run that may sit at i.
            for (uint32_t j = (i + 1) & mask; slots[j].node; j = (j + 1) & mask) {
                const uint32_t home = Home(slots[j].key);
                if (((j - home) & mask) >= ((j - i) & mask)) {
                    slots[i] = slots[j];
                    i = j;
                }
            }
            slots[i].node = nullptr;
            --used;
        }
        // True when at most one node has the key (*only gets it, or null).
        bool FindOnly(int32_t key, HashNode<T>** only) const {
            *only = nullptr;
            for (uint32_t i = Home(key); slots[i].node; i = (i + 1) & mask) {
                if (slots[i].key != key) continue;
                if (*only) return false;
                *only = slots[i].node;
            }
            return true;
        }
    };

    // After the last node whose bucket is not above the new node's.
    void ListInsert(HashNode<T>* node) {
        const int32_t bucket = BucketIndex(node->key);
        HashNode<T>* after = m_tail;
        while (after && BucketIndex(after->key) > bucket) after = after->prev;
        node->prev = after;
        node->next = after ? after->next : m_head;
        if (node->next) node->next->prev = node; else m_tail = node;
        if (after) after->next = node; else m_head = node;
    }

    // Moves the listed nodes, in walk order, to the tails of their buckets.
    void MakeBuckets() {
        m_buckets = static_cast<HashBucket<T>*>(
            MemAllocTagged(sizeof(HashBucket<T>) * ((size_t)m_mask + 1), __FILE__, __LINE__, true));
        HashNode<T>* n = m_head;
        m_head = m_tail = nullptr;
        while (n) {
            HashNode<T>* next = n->next;
            HashBucket<T>& b = BucketOf(n->key);
            n->prev = b.last;
            n->next = nullptr;
            if (b.last) b.last->next = n; else b.first = n;
            b.last = n;
            n = next;
        }
    }

    void DisposeChain(HashNode<T>* n, int disposal) {
        while (n) {
            HashNode<T>* next = n->next;
            Dispose(n->value, disposal);
            MemFree(n);
            --m_count;
            n = next;
        }
    }

    static void Dispose(T* value, int disposal) {
        switch (disposal) {
        case HASH_DELETE_VALUE: delete value; break;
        case HASH_FREE_VALUE_BLOCK: MemFree(value); break;
        case HASH_DESTRUCT_AND_FREE:
            if (value) { value->~T(); MemFree(value); }
            break;
        default: break;
        }
    }

    HashBucket<T>* m_buckets = nullptr;  // made once the table outgrows its list
    HashNode<T>* m_head = nullptr;       // the list, while there are no buckets
    HashNode<T>* m_tail = nullptr;
    NodeIndex m_index;
    int32_t m_mask;
    int32_t m_count;
};

template <typename T>
T* HashIterator<T>::NextBucket() {
    const int32_t mask = table->Mask();
    while (bucket <= mask) {
        HashNode<T>* first = table->BucketFirst(bucket);
        if (first) {
            current = first;
            return first->value;
        }
        ++bucket;
    }
    bucket = -1;
    current = nullptr;
    return nullptr;
}

template <typename T>
T* HashIterator<T>::Next() {
    if (!current) return nullptr;
    if (table->Listed()) {
        current = current->next;
        bucket = current ? (current->key & table->Mask()) : -1;
        return current ? current->value : nullptr;
    }
    if (current->next) {
        current = current->next;
        return current->value;
    }
    ++bucket;
    return NextBucket();
}
