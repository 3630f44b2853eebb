#include "code/Variable_List.h"

#include <cstring>
#include <new>
#include <utility>

#include "base/Buffer_Values.h"
#include "base/Checked.h"
#include "base/Console.h"
#include "base/Error.h"
#include "base/FixedBlocks.h"
#include "base/Hashes.h"
#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "base/Support_Data_Structures.h"
#include "code/Code_Variable.h"
#include "code/Function_Math.h"
#include "code/Option.h"
#include "code/Variable_Access.h"

namespace {

// Released nodes wait here for reuse; they are never given back.
CVariableList::Node* s_FreeNodes = nullptr;

// Nodes are carved out of blocks of this many, each block starting with a
// link to the one made before; the blocks are never given back either.
constexpr size_t NODES_PER_BLOCK = 1024;
struct NodeBlock {
    NodeBlock* previous;
    CVariableList::Node nodes[NODES_PER_BLOCK];
};
NodeBlock* s_NodeBlocks = nullptr;
size_t s_NodesCarved = NODES_PER_BLOCK;

// A node never used. Checked builds take each from the standard heap, so a
// list that is never cleared shows as a leak.
CVariableList::Node* FreshNode() {
    if (MemPool_SlotsFromHeap()) return new CVariableList::Node();
    if (s_NodesCarved == NODES_PER_BLOCK) {
        auto* block = static_cast<NodeBlock*>(MEM_ALLOC(sizeof(NodeBlock)));
        block->previous = s_NodeBlocks;
        s_NodeBlocks = block;
        s_NodesCarved = 0;
    }
    return new (&s_NodeBlocks->nodes[s_NodesCarved++]) CVariableList::Node();
}

CVariableList::Node*& FreeLinkOf(CVariableList::Node* node) {
    return reinterpret_cast<CVariableList::Node*&>(node->key.ptr);
}

void ClearToUndefined(RValue& v) {
    FreeRValue(v);
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    v.v64 = 0;
}

// Whether a string key holds exactly name. Only keys whose hash matched get
// here, so one compare that stops at either text's end beats measuring the
// name first; a counted string's text always ends within its buffer.
bool KeyIsName(const RefString* key, const char* name) { return key && key->text && strcmp(key->text, name) == 0; }

// Lists come in their thousands, one per script object. Never destroyed:
// lists may be deleted at exit.
FixedBlocks& ListBlocks() {
    static FixedBlocks* const blocks = new FixedBlocks(sizeof(CVariableList), FIXED_BLOCK_SLOTS);
    return *blocks;
}

}  // namespace

void* CVariableList::operator new(size_t size) {
    return size == sizeof(CVariableList) ? ListBlocks().Take() : MEM_ALLOC(size);
}

void CVariableList::operator delete(void* list) { ListBlocks().Give(list); }

CVariableList::~CVariableList() {
    Clear();
    if (bucketed_) MemFree(buckets_);
}

CVariableList::Node* CVariableList::TakeNode() {
    Node* node = s_FreeNodes;
    if (node) {
        s_FreeNodes = FreeLinkOf(node);
        node->key.v64 = 0;
    } else {
        node = FreshNode();
    }
    node->next = nullptr;
    node->value.flags = 0;
    node->value.kind = VALUE_REAL;
    node->value.val = 0.0;
    return node;
}

void CVariableList::ReleaseNode(Node* node) {
    // Released before the node is free: releasing a value may run an
    // object's destructor, which may reach lists again and take nodes.
    ClearToUndefined(node->key);
    ClearToUndefined(node->value);
    FreeLinkOf(node) = s_FreeNodes;
    s_FreeNodes = node;
}

CVariableList::Node* CVariableList::NewNodeById(int32_t id) {
    Node* node = TakeNode();
    node->key.flags = 0;
    node->key.kind = VALUE_INT32;
    node->key.v64 = 0;
    node->key.v32 = id;
    node->key.flags = (uint32_t)id & (BUCKET_COUNT - 1);
    return node;
}

CVariableList::Node* CVariableList::NewNodeByName(const char* name) {
    Node* node = TakeNode();
    ZZInitString(node->key, name);
    node->key.flags = Crc32String(name);
    return node;
}

CVariableList::Node* CVariableList::NewNodeByName(const RValue& name, uint32_t hash) {
    Node* node = TakeNode();
    node->key = name;
    node->key.flags = hash;
    return node;
}

CVariableList::Node* CVariableList::NewNodeByValue(const RValue& key) {
    Node* node = TakeNode();
    node->key = key;
    node->key.flags = (uint32_t)RValueHash(key);
    return node;
}

CVariableList::Node* CVariableList::CopyNode(const Node* from) {
    Node* node = TakeNode();
    node->key = from->key;
    node->value = from->value;
    return node;
}

const CVariableList::Node* CVariableList::FirstOwnIn(int32_t b) const {
    if (bucketed_) return buckets_[b];
    for (const Node* node = listed_; node; node = node->next)
        if (BucketOf(node->Hash()) == b) return node;
    return nullptr;
}

const CVariableList::Node* CVariableList::FirstFrom(int32_t b) const {
    for (; b < BUCKET_COUNT; ++b) {
        if (const Node* node = FirstOwnIn(b)) return node;
        if (shared_) {
            if (const Node* node = shared_->FirstOwnIn(b)) return node;
        }
    }
    return nullptr;
}

const CVariableList::Node* CVariableList::First() const { return FirstFrom(0); }

const CVariableList::Node* CVariableList::Next(const Node* node) const {
    // Own nodes of a bucket come before its shared ones, the oldest. A
    // node's chain holds only its bucket's nodes or also others (a short
    // list's one chain), so the bucket is tested either way.
    const int32_t b = BucketOf(node->Hash());
    for (const Node* next = node->next; next; next = next->next)
        if (BucketOf(next->Hash()) == b) return next;
    if (shared_ && !IsShared(node)) {
        if (const Node* first = shared_->FirstOwnIn(b)) return first;
    }
    return FirstFrom(b + 1);
}

void CVariableList::MakeBuckets() {
    auto* buckets = static_cast<Node**>(MEM_ALLOC_CLEAR(sizeof(Node*) * BUCKET_COUNT));
    // Each node goes to the tail of its bucket, so a bucket keeps the
    // newest-first order the shared chain had.
    Node* tails[BUCKET_COUNT] = {};
    for (Node* node = listed_; node;) {
        Node* next = node->next;
        const int32_t b = BucketOf(node->Hash());
        node->next = nullptr;
        (tails[b] ? tails[b]->next : buckets[b]) = node;
        tails[b] = node;
        node = next;
    }
    buckets_ = buckets;
    bucketed_ = true;
}

void CVariableList::Add(Node* node) {
    if (!bucketed_ && count >= LISTED_LIMIT) MakeBuckets();
    Node*& head = ChainOf(node->Hash());
    node->next = head;
    head = node;
    ++count;
}

bool CVariableList::ShareEntries(const CVariableList& entries) {
    if (count > 0 || &entries == this) return false;
    shared_ = &entries;
    count = entries.count;
    return true;
}

bool CVariableList::IsShared(const Node* node) const {
    if (!shared_) return false;
    for (const Node* entry = shared_->ChainOf(node->Hash()); entry; entry = entry->next)
        if (entry == node) return true;
    return false;
}

void CVariableList::OwnSharedEntries() {
    const CVariableList* entries = shared_;
    if (!entries) return;
    shared_ = nullptr;
    // In walk order, each copy behind the own nodes of its chain: a
    // bucket's shared nodes stay behind its own ones in the same order.
    for (const Node* node = entries->First(); node; node = entries->Next(node)) {
        Node* copy = CopyNode(node);
        Node** link = &ChainOf(copy->Hash());
        while (*link) link = &(*link)->next;
        *link = copy;
    }
    KORVANE_CHECKED_WALK(count, CheckInvariants());
}

const CVariableList::Node* CVariableList::FindById(int32_t id) const {
    return Find((uint32_t)id, [id](const Node* node) { return node->key.v32 == id && node->key.Kind() == VALUE_INT32; });
}

CVariableList::Node* CVariableList::FindById(int32_t id) {
    return Changeable([&] { return std::as_const(*this).FindById(id); });
}

const CVariableList::Node* CVariableList::FindByName(const char* name) const {
    if (name == nullptr) return nullptr;
    return FindByName(name, Crc32String(name));
}

CVariableList::Node* CVariableList::FindByName(const char* name) {
    if (name == nullptr) return nullptr;
    return FindByName(name, Crc32String(name));
}

const CVariableList::Node* CVariableList::FindByName(const char* name, uint32_t h) const {
    if (name == nullptr) return nullptr;
    return Find(h, [name, h](const Node* node) {
        return node->Hash() == h && node->key.kind == VALUE_STRING && KeyIsName(node->key.str, name);
    });
}

CVariableList::Node* CVariableList::FindByName(const char* name, uint32_t h) {
    return Changeable([&] { return std::as_const(*this).FindByName(name, h); });
}

const CVariableList::Node* CVariableList::FindByValue(const RValue& key) const {
    const uint32_t h = (uint32_t)RValueHash(key);
    return Find(h, [&key, h](const Node* node) {
        return node->Hash() == h && CompareRValues(&node->key, &key, g_MathEpsilon) == 0;
    });
}

CVariableList::Node* CVariableList::FindByValue(const RValue& key) {
    return Changeable([&] { return std::as_const(*this).FindByValue(key); });
}

bool CVariableList::GetById(int32_t id, int32_t arrayIndex, RValue& out) {
    ArrayIndexError.set = false;
    g_VariableTargetNotFound = false;
    if (Node* node = FindById(id)) return GetArrayValue(out, node->value, arrayIndex);
    FreeRValue(out);
    out.flags = 0;
    out.kind = VALUE_REAL;
    if (g_Options.missingVariablesFail) {
        out.val = MISSING_VARIABLE_MARK;
        return false;
    }
    out.val = 0.0;
    return true;
}

void CVariableList::SetById(int32_t id, int32_t arrayIndex, const RValue& value) {
    ArrayIndexError.set = false;
    Node* node = FindById(id);
    if (node == nullptr) {
        node = NewNodeById(id);
        Add(node);
        KORVANE_CHECKED_WALK(count, CheckInvariants());
    }
    AssignArrayValue(node->value, value, arrayIndex);
}

namespace {

bool SameKey(const RValue& a, const RValue& b) {
    if (a.Kind() != b.Kind()) return false;
    if (a.Kind() == VALUE_INT32) return a.v32 == b.v32;
    return a.str == b.str || (a.str && b.str && KeyIsName(a.str, b.str->text));
}

}  // namespace

// Whether a lookup by the node's key finds a node of that key; only names
// under their text's hash and ids in their own bucket are looked up so.
bool CVariableList::FoundByOwnKey(const Node* node) const {
    const RValue& key = node->key;
    const Node* found = nullptr;
    if (key.Kind() == VALUE_STRING && key.str && key.str->text && node->Hash() == Crc32String(key.str->text))
        found = FindByName(key.str->text, node->Hash());
    else if (key.Kind() == VALUE_INT32 && BucketOf(node->Hash()) == BucketOf((uint32_t)key.v32))
        found = FindById(key.v32);
    else
        return true;
    return found && SameKey(found->key, key);
}

void CVariableList::CheckInvariants() const {
    int32_t nodes = 0;
    for (int32_t b = 0; b < (bucketed_ ? BUCKET_COUNT : 1); ++b) {
        for (const Node* node = bucketed_ ? buckets_[b] : listed_; node; node = node->next) {
            // More nodes than count can only be a cycle.
            ++nodes;
            KORVANE_INVARIANT(nodes <= count);
            KORVANE_INVARIANT(!bucketed_ || BucketOf(node->Hash()) == b);
            KORVANE_INVARIANT(FoundByOwnKey(node));
        }
    }
    if (shared_) nodes += shared_->count;
    KORVANE_INVARIANT(nodes == count);
}

void CVariableList::Remove(Node* node) {
    if (IsShared(node)) return;
    Node** link = &ChainOf(node->Hash());
    while (*link && *link != node) link = &(*link)->next;
    if (*link == node) {
        *link = node->next;
        --count;
    }
    ReleaseNode(node);
    KORVANE_CHECKED_WALK(count, CheckInvariants());
}

void CVariableList::Clear() {
    const auto release = [](Node*& head) {
        Node* node = head;
        head = nullptr;
        while (node) {
            Node* next = node->next;
            ReleaseNode(node);
            node = next;
        }
    };
    shared_ = nullptr;
    if (!bucketed_) release(listed_);
    for (int32_t b = 0; bucketed_ && b < BUCKET_COUNT; ++b) release(buckets_[b]);
    count = 0;
}

void CVariableList::Assign(const CVariableList& other) {
    if (&other == this) return;
    Clear();
    other.ForEach([this](const Node* node) { Add(CopyNode(node)); });
}

void CVariableList::Serialise(IBuffer* buffer) const {
    buffer->WriteInt32(count);
    ForEach([buffer](const Node* node) {
        // A property added by name is saved under that name; its key holds no id.
        const char* name = node->key.Kind() == VALUE_STRING
                               ? ValueStringText(node->key)
                               : Code_Variable_GetName(nullptr, VARIABLE_SCOPE_SELF, node->key.v32);
        buffer->WriteString(name ? name : "");
        WriteValueToBuffer(node->value, buffer);
    });
}

namespace {

bool SaveFormatChanged() {
    ZZError("Save game format has changed");
    return false;
}

}  // namespace

bool CVariableList::Deserialise(IBuffer* buffer) {
    Clear();
    RValue item;
    if (buffer->Read(buffer_s32, &item) != 0) return SaveFormatChanged();
    const int32_t stored = (int32_t)item.val;
    // Each node takes at least a one-byte name and a four-byte kind word.
    const int64_t remaining = (int64_t)buffer->size - buffer->position;
    if (stored < 0 || stored > remaining / 5) return SaveFormatChanged();
    for (int32_t k = 0; k < stored; ++k) {
        if (!ReadStringItem(buffer, item)) return SaveFormatChanged();
        const char* name = ValueStringText(item);
        const int32_t id = name ? Code_Variable_FindName(name) : -1;
        if (id < 0) {
            Console_LoadWarning("WARNING: Load game failed to find variable \"%s\"\n", name ? name : "");
            RValue discarded;
            if (!ReadValueFromBuffer(discarded, buffer)) return SaveFormatChanged();
            continue;
        }
        Node* node = NewNodeById(id);
        node->key.flags = (uint32_t)id;
        Add(node);
        if (!ReadValueFromBuffer(node->value, buffer)) return SaveFormatChanged();
    }
    return true;
}
