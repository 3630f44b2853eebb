// The 5 MB JSON document the JSON benchmarks parse (an object whose list
// "items" holds nested objects), and the count of items json_decode made.
#pragma once
#include <string>

#include "base/DS_List.h"
#include "base/DS_Map.h"
#include "base/Support_Data_Structures.h"

inline const std::string& Document() {
    static const std::string text = [] {
        std::string t = "{\"items\": [";
        for (int i = 0; t.size() < 5 * 1024 * 1024; ++i) {
            if (i) t += ", ";
            t += "{\"id\": " + std::to_string(i) + ", \"name\": \"item number " + std::to_string(i) +
                 "\", \"price\": " + std::to_string(i * 0.25) +
                 ", \"tags\": [\"red\", \"round\", \"light\"], \"pos\": {\"x\": 1.5, \"y\": -2.25, \"z\": 1e3}, "
                 "\"owner\": {\"name\": \"someone\", \"active\": true, \"level\": 7}}";
        }
        t += "]}";
        return t;
    }();
    return text;
}

// The length of the decoded document's list "items".
inline int64_t ItemsDecoded(int32_t handle) {
    const CDS_Map* map = DsMap_Get(handle);
    RValue key = RValue::String("items");
    const DsMapElement* items = map ? map->Find(key) : nullptr;
    FreeAndClearRValue(key);
    int32_t list = -1;
    if (!items || !DsNestedHandle(items->value, KIND_NESTED_LIST, &list)) return 0;
    const CDS_List* decoded = g_Ds.lists.Get(list);
    return decoded ? decoded->Size() : 0;
}
