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
    explicit Hash(int32_t bucketCount) : m_mask(bucketCount - 1), m_count(0) {
        m_buckets = static_cast<HashBucket<T>*>(
            MemAllocTagged(sizeof(HashBucket<T>) * (size_t)bucketCount, __FILE__, __LINE__, true));
    }
    ~Hash() {
        Clear(HASH_KEEP_VALUE);
        MemFree(m_buckets);
    }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    // Appends at the tail of the key's chain; equal keys are not looked for.
    void Insert(int32_t key, T* value) {
        auto* node = static_cast<HashNode<T>*>(MemAllocTagged(sizeof(HashNode<T>), __FILE__, __LINE__, false));
        HashBucket<T>& b = BucketOf(key);
        node->prev = b.last;
        node->next = nullptr;
        node->key = key;
        node->value = value;
        if (b.last) b.last->next = node; else b.first = node;
        b.last = node;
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

    // Removes one node of this table, found by a walk of its chain.
    void DeleteNode(HashNode<T>* n, int disposal) {
        HashBucket<T>& b = BucketOf(n->key);
        if (n->prev) n->prev->next = n->next; else b.first = n->next;
        if (n->next) n->next->prev = n->prev; else b.last = n->prev;
        Dispose(n->value, disposal);
        MemFree(n);
        --m_count;
    }

    // Empties every bucket, last bucket first; the bucket array stays.
    void Clear(int disposal) {
        for (int32_t i = m_mask; i >= 0; --i) {
            HashNode<T>* n = m_buckets[i].first;
            m_buckets[i].first = m_buckets[i].last = nullptr;
            while (n) {
                HashNode<T>* next = n->next;
                Dispose(n->value, disposal);
                MemFree(n);
                --m_count;
                n = next;
            }
        }
    }

    void GetIterator(HashIterator<T>* it) {
        it->bucket = 0;
        it->current = nullptr;
        it->table = this;
        it->NextBucket();
    }

    int32_t Count() const { return m_count; }
    int32_t Mask() const { return m_mask; }
    // The chain of bucket i (0 to Mask()), for walkers that need the nodes.
    HashNode<T>* BucketFirst(int32_t i) const { return m_buckets[i].first; }
    HashNode<T>* BucketLast(int32_t i) const { return m_buckets[i].last; }
    // The chain a key lands in.
    HashNode<T>* ChainOf(int32_t key) const { return BucketOf(key).first; }

private:
    HashBucket<T>& BucketOf(int32_t key) const { return m_buckets[key & m_mask]; }

    HashNode<T>* FindNode(int32_t key) const {
        for (HashNode<T>* n = BucketOf(key).first; n; n = n->next)
            if (n->key == key) return n;
        return nullptr;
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

    HashBucket<T>* m_buckets;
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
    if (current->next) {
        current = current->next;
        return current->value;
    }
    ++bucket;
    return NextBucket();
}
