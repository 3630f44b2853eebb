// CVariableList: a small hash table of script values keyed by a variable id,
// a name or any value. It holds the variables of objects without slots and
// the properties of script objects (attributes in each value's flags word).
// Its walk order is bucket 0 to 63 (the low six bits of each key's hash),
// newest node first within a bucket. Most lists hold a handful of nodes, so
// up to LISTED_LIMIT nodes share one chain, newest first, and the 64 buckets
// are made only when the list grows past that: the walk order is the same.
#pragma once
#include <cstdint>

#include "base/RValue.h"

class IBuffer;

class CVariableList {
public:
    static constexpr int32_t BUCKET_COUNT = 64;

    struct Node {
        Node* next;      // next node of the same bucket
        Node* freeLink;  // next node of the shared free list while free
        RValue key;      // int32 id, string name or any value
        RValue value;
        uint32_t hash;
    };

    static constexpr int32_t LISTED_LIMIT = 8;

    int32_t count = 0;

    CVariableList() = default;
    CVariableList(const CVariableList&) = delete;
    CVariableList& operator=(const CVariableList&) = delete;
    virtual ~CVariableList();

    // Node makers: recycled from the shared free list when it has one; the
    // value starts as the number 0. Not yet linked.
    static Node* NewNodeById(int32_t id);
    static Node* NewNodeByName(const char* name);
    static Node* NewNodeByValue(const RValue& key);
    // A node under a string key whose hash (Crc32String of its text) is
    // known; the key is shared, not copied.
    static Node* NewNodeByName(const RValue& name, uint32_t hash);
    static Node* CopyNode(const Node* node);

    // The nodes in walk order: the first, and the one after node (null at
    // the end).
    Node* First() const;
    Node* Next(const Node* node) const;
    // Visits every node in walk order.
    template <class Visit>
    void ForEach(Visit visit) const {
        for (Node* node = First(); node; node = Next(node)) visit(node);
    }
    static int32_t BucketOf(uint32_t hash) { return (int32_t)(hash & (BUCKET_COUNT - 1)); }

    // Links at the head of the node's bucket; does not look for an equal key.
    void Add(Node* node);
    Node* FindById(int32_t id) const;
    bool ContainsId(int32_t id) const { return FindById(id) != nullptr; }
    // Only string keys with equal text match.
    Node* FindByName(const char* name) const;
    // The same with the name's hash (Crc32String) worked out beforehand.
    Node* FindByName(const char* name, uint32_t hash) const;
    // Keys equal to the value within the math epsilon.
    Node* FindByValue(const RValue& key) const;

    // A missing id is the number 0 and true, or, with the missing-variable
    // option, 12345678.9 and false.
    bool GetById(int32_t id, int32_t arrayIndex, RValue& out);
    void SetById(int32_t id, int32_t arrayIndex, const RValue& value);

    // Unlinks (when linked) and releases the node.
    void Remove(Node* node);
    void Clear();
    // Copies every node of other; each bucket's order comes out reversed.
    void Assign(const CVariableList& other);

    // Saved-game form: a count, then per node its variable name and value.
    void Serialise(IBuffer* buffer) const;
    // False, with "Save game format has changed" reported, when the stored
    // form is truncated or claims more than the buffer holds.
    bool Deserialise(IBuffer* buffer);

private:
    // The chain a hash belongs to: its bucket, or the one shared chain.
    Node* ChainOf(uint32_t hash) const { return buckets_ ? buckets_[BucketOf(hash)] : listed_; }
    Node*& ChainOf(uint32_t hash) { return buckets_ ? buckets_[BucketOf(hash)] : listed_; }
    // The first node of bucket b or a later one, in walk order.
    Node* FirstFrom(int32_t b) const;
    void MakeBuckets();

    Node** buckets_ = nullptr;  // made once the list outgrows LISTED_LIMIT
    Node* listed_ = nullptr;    // every node, newest first, until then

    static Node* TakeNode();
    static void ReleaseNode(Node* node);
};

// The value a by-id read of a missing variable gives with the option set.
constexpr double MISSING_VARIABLE_MARK = 12345678.9;
