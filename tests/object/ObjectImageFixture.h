// Game images holding objects, loaded as the running game's object table,
// with event bodies bound to native routines that record each run.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "code/GameImageFixture.h"
#include "code/EventState.h"
#include "world/object/Instance.h"
#include "code/ObjectBase.h"
#include "world/object/Object_Lists.h"
#include "world/object/Object_Main.h"
#include "run/LoadGame.h"

// One run of an event body: which body, for whom, under which event state.
struct EventRun {
    int body;
    CInstance* self;
    CInstance* other;
    int32_t object;
    int32_t type;
    int32_t number;
    int32_t depth;
};

inline std::vector<EventRun> g_runs;
// Optional action of a body after it is recorded.
inline std::function<void(int body, CInstance* self, CInstance* other)> g_bodyAction;

// The bodies and the selves of the recorded runs, in order.
inline std::vector<int> RecordedBodies() {
    std::vector<int> bodies;
    for (const EventRun& r : g_runs) bodies.push_back(r.body);
    return bodies;
}
inline std::vector<CInstance*> RecordedSelves() {
    std::vector<CInstance*> selves;
    for (const EventRun& r : g_runs) selves.push_back(r.self);
    return selves;
}

template <int N>
void RecordingBody(CInstance* self, CInstance* other) {
    g_runs.push_back({N, self, other, g_CurrentEvent.object, g_CurrentEvent.type, g_CurrentEvent.number,
                      g_EventNestingDepth});
    if (g_bodyAction) g_bodyAction(N, self, other);
}

constexpr int kBodyCount = 8;
inline NativeEntry g_bodies[kBodyCount] = {
    {"kvl_Object_0", RecordingBody<0>}, {"kvl_Object_1", RecordingBody<1>}, {"kvl_Object_2", RecordingBody<2>},
    {"kvl_Object_3", RecordingBody<3>}, {"kvl_Object_4", RecordingBody<4>}, {"kvl_Object_5", RecordingBody<5>},
    {"kvl_Object_6", RecordingBody<6>}, {"kvl_Object_7", RecordingBody<7>},
};

class ObjectImage : public GameImageFixture {
protected:
    void SetUp() override {
        UseCodeTable(g_bodies, kBodyCount);
        Object_Init();
        g_runs.clear();
        g_bodyAction = nullptr;
        m_savedVersion = g_LoadedImage.bytecodeVersion;
        g_LoadedImage.instanceVariableCount = 0;
    }
    void TearDown() override {
        for (CInstance* instance : m_instances) delete instance;
        m_instances.clear();
        Object_Free();
        ObjectLists_Free();
        FreeObjectBasePool();
        g_bodyAction = nullptr;
        g_LoadedImage.bytecodeVersion = m_savedVersion;
        GameImageFixture::TearDown();
    }

    // Writes an image whose OBJT chunk holds the objects and loads it.
    bool LoadObjects(const std::vector<ObjectRecord>& objects, int32_t version = 17) {
        g_LoadedImage.bytecodeVersion = version;
        m_owned = std::make_unique<ImageWriter>();
        WriteChunk_OBJT(*m_owned, objects, version);
        Install(*m_owned);
        uint32_t length = 0;
        const uint8_t* payload = Payload("OBJT", &length);
        return Object_Load(payload, length);
    }

    // A live instance bound to the object and entered in its lists.
    CInstance* Spawn(int32_t object) {
        auto* instance = new CInstance(0, 0, 100000 + (int32_t)m_instances.size(), object, true);
        m_instances.push_back(instance);
        return instance;
    }

    std::unique_ptr<ImageWriter> m_owned;
    std::vector<CInstance*> m_instances;
    int32_t m_savedVersion = 0;
};

// An event handler record with the body for its code index.
inline ObjectEventRecord On(int32_t type, int32_t subtype, uint32_t body) { return {type, subtype, body}; }

// An object with a parent and handlers.
inline ObjectRecord Obj(const char* name, int32_t parent, std::vector<ObjectEventRecord> events = {}) {
    ObjectRecord o;
    o.name = name;
    o.parent = parent;
    o.events = std::move(events);
    return o;
}
