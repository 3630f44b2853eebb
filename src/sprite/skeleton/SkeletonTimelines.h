// The timelines an animation holds: keyed values of a bone or slot that
// ease from key to key, attachment switches and keyed events.
#pragma once
#include "sprite/skeleton/Skeleton.h"

namespace skel {

// One to four values per key: a bone's rotation (1), translation, scale or
// shear (2), or a slot's colour (4).
class CurveTimeline : public Timeline {
public:
    enum Target { Rotate, Translate, Scale, Shear, Colour };
    CurveTimeline(Target target, int32_t index, int32_t values) : m_target(target), m_index(index), m_values(values) {}

    void AddKey(float time, const float* values, const Curve& curve);
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events,
               float alpha) const override;
    float Duration() const override { return m_keys.empty() ? 0.0f : m_keys.back().time; }

private:
    struct Key {
        float time;
        float values[4];
        Curve curve;
    };
    // The keyed values at time; false before the first key.
    bool ValuesAt(float time, float* out) const;

    Target m_target;
    int32_t m_index;
    int32_t m_values;
    std::vector<Key> m_keys;
};

class AttachmentTimeline : public Timeline {
public:
    explicit AttachmentTimeline(int32_t slot) : m_slot(slot) {}
    void AddKey(float time, const std::string& name) { m_keys.push_back({time, name}); }
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events,
               float alpha) const override;
    float Duration() const override { return m_keys.empty() ? 0.0f : m_keys.back().time; }

private:
    struct Key {
        float time;
        std::string name;  // empty: no attachment
    };
    int32_t m_slot;
    std::vector<Key> m_keys;
};

class EventTimeline : public Timeline {
public:
    void AddKey(float time, const EventData* event) { m_keys.push_back({event, time}); }
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events,
               float alpha) const override;
    float Duration() const override { return m_keys.empty() ? 0.0f : m_keys.back().time; }

private:
    std::vector<Event> m_keys;
};

}  // namespace skel
