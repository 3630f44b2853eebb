// Open-addressing hash map with Robin Hood displacement. Slots live in one
// block from the standard heap (not the runtime allocator, which itself keeps
// one of these for its log). A slot's hash word tells its state: 0 never used,
// bit 31 set removed, otherwise the key's hash with bit 31 cleared.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "base/Checked.h"
#include "base/MemoryManager.h"

constexpr uint32_t OPENHASH_REMOVED = 0x80000000u;

// Key policies: Hash gives the key's hash (bit 31 is cleared by the map);
// Same tells whether two keys are the same key.
struct OpenHashTextKey {
    static uint32_t Hash(const char* text);
    static bool Same(const char* a, const char* b) { return a == b; }
};
struct OpenHashIntKey {
    static uint32_t Hash(int32_t key) { return (uint32_t)key + 1u; }
    static bool Same(int32_t a, int32_t b) { return a == b; }
};

template <typename K, typename V, typename KeyPolicy>
struct OpenHashMap {
    // The hash sits beside the key: with a 32-bit key and a pointer value a
    // slot takes 16 bytes instead of 24.
    struct Slot {
        K key;
        uint32_t hash;
        V value;
    };

    int32_t m_size = 0;
    int32_t m_count = 0;
    int32_t m_mask = 0;
    int32_t m_threshold = 0;
    Slot* m_slots = nullptr;

    static uint32_t HashOf(K key) { return KeyPolicy::Hash(key) & ~OPENHASH_REMOVED; }
    static bool InUse(const Slot& s) { return s.hash != 0 && (s.hash & OPENHASH_REMOVED) == 0; }

    // size must be a power of two.
    void Init(int32_t size) {
        m_size = size;
        m_count = 0;
        m_mask = size - 1;
        m_threshold = (int32_t)((float)size * 0.8f);
        m_slots = AllocSlots(size);
    }

    void Free() {
        free(m_slots);
        m_slots = nullptr;
        m_size = m_count = m_mask = m_threshold = 0;
    }

    // Adds the key or, when the same key is already present, replaces its value.
    void Insert(K key, V value) {
        if (m_count > m_threshold) Grow();
        if (Place(key, value, HashOf(key))) ++m_count;
        KORVANE_CHECKED_WALK(m_size, CheckInvariants());
    }

    // Slot index of the first entry on the key's probe path whose hash
    // matches, or -1.
    int32_t Find(K key) const {
        if (!m_slots) return -1;
        uint32_t hash = HashOf(key);
        int32_t index = (int32_t)(hash & (uint32_t)m_mask);
        for (int32_t dist = 0; dist <= m_size; ++dist) {
            const Slot& s = m_slots[index];
            if (s.hash == 0) return -1;
            if (s.hash == hash) return index;
            if (dist > DistanceFromHome(s.hash, index)) return -1;
            index = (index + 1) & m_mask;
        }
        return -1;
    }

    // Removes the entry Find gives for the key: the slot is emptied and each
    // following entry moves back by one until an empty slot or an entry that
    // stands in its home slot. False when there is none.
    bool Delete(K key) {
        int32_t index = Find(key);
        if (index < 0) return false;
        for (;;) {
            int32_t following = (index + 1) & m_mask;
            const Slot& s = m_slots[following];
            if (s.hash == 0 || DistanceFromHome(s.hash, following) == 0) break;
            m_slots[index] = s;
            index = following;
        }
        m_slots[index] = Slot{};
        --m_count;
        KORVANE_CHECKED_WALK(m_size, CheckInvariants());
        return true;
    }

    // Checked build: count is the number of entries, each entry's hash is
    // its key's, and a probe for its key reaches it without passing the
    // same key (so none is lost and none is there twice).
    void CheckInvariants() const {
        int32_t entries = 0;
        for (int32_t i = 0; i < m_size; ++i) {
            const Slot& s = m_slots[i];
            if (!InUse(s)) continue;
            ++entries;
            KORVANE_INVARIANT(s.hash == HashOf(s.key));
            KORVANE_INVARIANT(ProbeReachesAlone(i));
        }
        KORVANE_INVARIANT(entries == m_count);
    }

private:
    static Slot* AllocSlots(int32_t size) {
        size_t bytes = sizeof(Slot) * (size_t)size;
        Slot* slots = (Slot*)calloc((size_t)size, sizeof(Slot));
        if (!slots) OutOfMemory(bytes);
        return slots;
    }

    // Whether every slot from the entry's home up to it holds an entry no
    // nearer its own home than the probe has come (as Find needs to go on)
    // and none of them holds the same key.
    bool ProbeReachesAlone(int32_t at) const {
        const Slot& entry = m_slots[at];
        const int32_t distance = DistanceFromHome(entry.hash, at);
        for (int32_t d = 0; d < distance; ++d) {
            const Slot& s = m_slots[(int32_t)(entry.hash + (uint32_t)d) & m_mask];
            if (s.hash == 0 || DistanceFromHome(s.hash, (int32_t)(entry.hash + (uint32_t)d) & m_mask) < d) return false;
            if (s.hash == entry.hash && KeyPolicy::Same(s.key, entry.key)) return false;
        }
        return true;
    }

    int32_t DistanceFromHome(uint32_t hash, int32_t index) const {
        int32_t home = (int32_t)(hash & (uint32_t)m_mask);
        return (m_size - home + index) & m_mask;
    }

    // Robin Hood placement; true when a new entry took a slot, false when an
    // existing entry of the same key had its value replaced.
    bool Place(K key, V value, uint32_t hash) {
        int32_t index = (int32_t)(hash & (uint32_t)m_mask);
        int32_t dist = 0;
        for (;;) {
            Slot& s = m_slots[index];
            if (s.hash == 0) {
                s.key = key;
                s.value = value;
                s.hash = hash;
                return true;
            }
            int32_t residentDist = DistanceFromHome(s.hash, index);
            if (residentDist < dist) {
                Slot carried = s;
                s.key = key;
                s.value = value;
                s.hash = hash;
                key = carried.key;
                value = carried.value;
                hash = carried.hash;
                dist = residentDist;
            } else if (residentDist == dist && s.hash == hash && KeyPolicy::Same(s.key, key)) {
                s.value = value;
                return false;
            }
            index = (index + 1) & m_mask;
            ++dist;
        }
    }

    void Grow() {
        Slot* old = m_slots;
        int32_t oldSize = m_size;
        Init(oldSize * 2);
        for (int32_t i = 0; i < oldSize; ++i) {
            if (InUse(old[i]) && Place(old[i].key, old[i].value, old[i].hash)) ++m_count;
        }
        free(old);
    }
};
