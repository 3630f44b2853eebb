// A run's physics records (fixtures, joints) by id, with the last id handed out.
#pragma once
#include <cstdint>

#include "base/Hash.h"

template <typename T, int32_t kBuckets>
struct PhysicsIdTable {
    Hash<T> table{kBuckets};
    int32_t lastId = 0;

    // Never destroyed: nothing may outlive it at the process's exit.
    static PhysicsIdTable& Get() {
        static auto* record = new PhysicsIdTable;
        return *record;
    }
    // Frees every record; the next run's ids count from 1 again.
    void FreeAll() {
        table.Clear(HASH_DELETE_VALUE);
        lastId = 0;
    }
};
