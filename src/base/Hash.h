// Hash: the chained table keyed by a 32-bit integer that holds a pointer per
// node. Its bucket count is fixed when it is made and it never rehashes;
// nodes with equal keys coexist in insertion order. HashIterator walks it
// bucket by bucket, each chain in insertion order — the order scripts see.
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
    }

    // The value of the oldest node with the key, or null.
    T* Find(int32_t key) const {
        HashNode<T>* n = FindNode(key);
        return n ? n->value : nullptr;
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
        Dispose(n->value, disposal);
        MemFree(n);
        --m_count;
    }

    // Empties the table, last bucket first; the bucket array stays.
    void Clear(int disposal) {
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
        for (HashNode<T>* n = ChainOf(key); n; n = n->next)
            if (n->key == key) return n;
        return nullptr;
    }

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
