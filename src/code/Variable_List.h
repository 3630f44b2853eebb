// CVariableList: a small hash table of script values keyed by a variable id,
// a name or any value. It holds the variables of objects without slots and
// the properties of script objects (attributes in each value's flags word).
// Its walk order is bucket 0 to 63 (the low six bits of each key's hash),
// newest node first within a bucket. Most lists hold a handful of nodes, so
// up to LISTED_LIMIT nodes share one chain, newest first, and the 64 buckets
// are made only when the list grows past that: the walk order is the same.
//
// Many lists start with the same few nodes (every script object's internal
// routine entries). Such a list can share them with a list of entries made
// once (ShareEntries) instead of holding copies: lookups and walks see the
// shared nodes as the list's oldest ones, and a changing lookup that would
// hand one out first gives the list its own copies, in their places.
#pragma once
#include <cstdint>

#include "base/MemoryManager.h"
#include "base/RValue.h"

class IBuffer;

class CVariableList {
public:
    static constexpr int32_t BUCKET_COUNT = 64;

    struct Node {
        Node* next;  // next node of the same bucket
        // Int32 id, string name or any value; while the node is free,
        // undefined with the next free node in its payload (next keeps its
        // old link, so a walk that stood on a removed node goes on). Its
        // flags word, which a key has no use for, holds the key's hash: a
        // node takes 40 bytes instead of 48.
        RValue key;
        RValue value;
        uint32_t Hash() const { return key.flags; }
    };

    static constexpr int32_t LISTED_LIMIT = 8;

    int32_t count = 0;

private:
    // Beside count, so a list takes 24 bytes: whether the own nodes stand in
    // buckets_ rather than listed_.
    bool bucketed_ = false;

public:
    CVariableList() = default;
    CVariableList(const CVariableList&) = delete;
    CVariableList& operator=(const CVariableList&) = delete;
    ~CVariableList();
    // Every script object has a list: from blocks of lists, without the
    // rounding up of the size classes.
    static void* operator new(size_t size);
    static void operator delete(void* list);

    // Node makers: recycled from the shared free list when it has one; the
    // value starts as the number 0. Not yet linked.
    static Node* NewNodeById(int32_t id);
    static Node* NewNodeByName(const char* name);
    static Node* NewNodeByValue(const RValue& key);
    // A node under a string key whose hash (Crc32String of its text) is
    // known; the key is shared, not copied.
    static Node* NewNodeByName(const RValue& name, uint32_t hash);
    static Node* CopyNode(const Node* node);

    // The nodes in walk order, shared ones included: the first, and the
    // one after node (null at the end). Walks only read.
    const Node* First() const;
    const Node* Next(const Node* node) const;
    // Visits every node in walk order.
    template <class Visit>
    void ForEach(Visit visit) const {
        for (const Node* node = First(); node; node = Next(node)) visit(node);
    }
    // Visits every node, shared ones included, in no set order: for walks
    // that only gather, such as the collector's marking. A walk in order
    // looks for each bucket's nodes in turn, 64 buckets a walk; this one
    // follows the chains as they stand.
    template <class Visit>
    void ForEachInAnyOrder(Visit visit) const {
        if (bucketed_) {
            for (int32_t b = 0; b < BUCKET_COUNT; ++b)
                for (const Node* node = buckets_[b]; node; node = node->next) visit(node);
        } else {
            for (const Node* node = listed_; node; node = node->next) visit(node);
        }
        if (shared_) shared_->ForEachInAnyOrder(visit);
    }
    static int32_t BucketOf(uint32_t hash) { return (int32_t)(hash & (BUCKET_COUNT - 1)); }

    // Links at the head of the node's bucket; does not look for an equal key.
    void Add(Node* node);
    // Links the node where it would stand had it been added after the own
    // nodes `older` accepts and before all the others: in front of the first
    // of them in its bucket, else behind the bucket's own nodes. A node made
    // late thus keeps the walk order it would have had. The nodes `older`
    // accepts must be the oldest of their bucket.
    template <class Older>
    void AddBehindNewer(Node* node, Older older) {
        if (!bucketed_ && count >= LISTED_LIMIT) MakeBuckets();
        const int32_t b = BucketOf(node->Hash());
        // A short list's one chain holds every bucket: only this bucket's
        // nodes place the new one.
        Node** link = &ChainOf(node->Hash());
        while (*link && !(BucketOf((*link)->Hash()) == b && older(*link))) link = &(*link)->next;
        node->next = *link;
        *link = node;
        ++count;
    }
    // Lookups. The const ones may answer a shared node; the others, which
    // let the caller change the node, copy the shared nodes into the list
    // first when the answer is one of them.
    const Node* FindById(int32_t id) const;
    Node* FindById(int32_t id);
    bool ContainsId(int32_t id) const { return FindById(id) != nullptr; }
    // Only string keys with equal text match.
    const Node* FindByName(const char* name) const;
    Node* FindByName(const char* name);
    // The same with the name's hash (Crc32String) worked out beforehand.
    const Node* FindByName(const char* name, uint32_t hash) const;
    Node* FindByName(const char* name, uint32_t hash);
    // Keys equal to the value within the math epsilon.
    const Node* FindByValue(const RValue& key) const;
    Node* FindByValue(const RValue& key);

    // Makes entries' nodes the shared ones of an empty list (false, with
    // nothing changed, when the list holds nodes). entries holds no shared
    // nodes of its own and must outlive every list that shares it; its
    // nodes must not change while it is shared.
    bool ShareEntries(const CVariableList& entries);
    // Whether node is one of the entries this list shares.
    bool IsShared(const Node* node) const;

    // A missing id is the number 0 and true, or, with the missing-variable
    // option, 12345678.9 and false.
    bool GetById(int32_t id, int32_t arrayIndex, RValue& out);
    void SetById(int32_t id, int32_t arrayIndex, const RValue& value);

    // Unlinks (when linked) and releases the node; a shared node is left
    // alone (no changing lookup hands one out).
    void Remove(Node* node);
    void Clear();
    // Copies every node of other; each bucket's order comes out reversed.
    void Assign(const CVariableList& other);

    // Checked build: count is the number of nodes, each own node stands in
    // its bucket's chain, and a lookup by a name's or an id's key finds a
    // node of that key. A key may be there twice (the newer found first):
    // some makers add without looking.
    void CheckInvariants() const;

    // Saved-game form: a count, then per node its variable name and value.
    void Serialise(IBuffer* buffer) const;
    // False, with "Save game format has changed" reported, when the stored
    // form is truncated or claims more than the buffer holds.
    bool Deserialise(IBuffer* buffer);

private:
    // The chain of this list's own nodes a hash belongs to: its bucket, or
    // the one chain of a short list.
    Node* ChainOf(uint32_t hash) const { return bucketed_ ? buckets_[BucketOf(hash)] : listed_; }
    Node*& ChainOf(uint32_t hash) { return bucketed_ ? buckets_[BucketOf(hash)] : listed_; }
    // The first own node of bucket b, or null.
    const Node* FirstOwnIn(int32_t b) const;
    // The first node of bucket b or a later one, in walk order.
    const Node* FirstFrom(int32_t b) const;
    void MakeBuckets();
    // The first node with the hash that matches, among the own nodes and
    // then the shared ones.
    template <class Match>
    const Node* Find(uint32_t hash, Match match) const {
        for (const Node* node = ChainOf(hash); node; node = node->next)
            if (match(node)) return node;
        if (shared_) return shared_->Find(hash, match);
        return nullptr;
    }
    // What a changing lookup answers: find's node, made the list's own when
    // it was a shared one.
    template <class FindNode>
    Node* Changeable(FindNode find) {
        const Node* found = find();
        if (found && IsShared(found)) {
            OwnSharedEntries();
            found = find();
        }
        return const_cast<Node*>(found);
    }
    // Copies the shared nodes into the list behind its own (they are the
    // oldest) and stops sharing them.
    void OwnSharedEntries();
    bool FoundByOwnKey(const Node* node) const;

    union {
        Node* listed_ = nullptr;  // every own node, newest first, until
        Node** buckets_;          // made once the list outgrows LISTED_LIMIT
    };
    const CVariableList* shared_ = nullptr;  // the entries this list shares

    static Node* TakeNode();
    static void ReleaseNode(Node* node);
};

// The value a by-id read of a missing variable gives with the option set.
constexpr double MISSING_VARIABLE_MARK = 12345678.9;
