// Animations: keyed values eased between keys and applied toward the pose by
// a share alpha, attachment switches, keyed events; tracks whose entries
// cross-fade from the animation they replace over the mix time.
#include <algorithm>
#include <cmath>

#include "sprite/skeleton/SkeletonTimelines.h"

namespace skel {

namespace {

// An angle difference brought into -180 .. 180.
float WrapAngle(float degrees) { return degrees - std::ceil(degrees / 360.0f - 0.5f) * 360.0f; }

// One coordinate of a cubic Bezier whose end points are fixed at 0 and 1. The first end point's
// term is zero and drops out, so s = 0 gives 0 and s = 1 gives 1.
float CubicAt(float p1, float p2, float s) {
    const float inv = 1 - s;
    return 3 * inv * inv * s * p1 + 3 * inv * s * s * p2 + s * s * s;
}

// The time wrapped into 0 .. duration.
float Wrapped(float time, float duration) {
    // fmod keeps the sign of time: -0.25 in a duration of 1 stays -0.25 and is lifted to 0.75. An
    // exact multiple gives 0, not duration. The duration must not be 0; Animation::Apply checks
    // that before calling.
    float t = std::fmod(time, duration);
    return t < 0 ? t + duration : t;
}

}  // namespace

// For a Bezier, x is the share of time and y the share of the way. The curve parameter whose x
// equals t is searched for first, then y is taken at that parameter.
float Curve::Ease(float t) const {
    if (kind == Linear) return t;
    if (kind == Stepped) return t >= 1 ? 1.0f : 0.0f;
    float low = 0, high = 1;
    // Each pass halves the bracket, so 24 passes leave it 2^-24 wide, about the precision of a
    // float. The search relies on x rising with the parameter, which holds while cx1 and cx2 lie
    // in 0 .. 1.
    for (int i = 0; i < 24; ++i) {
        const float mid = (low + high) / 2;
        (CubicAt(cx1, cx2, mid) < t ? low : high) = mid;
    }
    return CubicAt(cy1, cy2, (low + high) / 2);
}

// ---- Keyed values ----

void CurveTimeline::AddKey(float time, const float* values, const Curve& curve) {
    // Keys are stored in the order given, without sorting, and ValuesAt relies on rising times.
    // values must point to at least m_values floats.
    Key key{time, {}, curve};
    std::copy(values, values + m_values, key.values);
    m_keys.push_back(key);
}

// False before the first key, so the caller leaves the pose as it is until the timeline begins.
bool CurveTimeline::ValuesAt(float time, float* out) const {
    if (m_keys.empty() || time < m_keys.front().time) return false;
    // Ends as the index of the first key later than time: with keys at 0, 1 and 2, a time of 1
    // gives 2, so the key at 1 is the one eased from.
    size_t next = 1;
    while (next < m_keys.size() && m_keys[next].time <= time) ++next;
    const Key& from = m_keys[next - 1];
    // Past the last key its values are held. The second test keeps the divisor below above zero.
    if (next == m_keys.size() || m_keys[next].time <= from.time) {
        std::copy(from.values, from.values + m_values, out);
        return true;
    }
    const Key& to = m_keys[next];
    const float share = from.curve.Ease((time - from.time) / (to.time - from.time));
    for (int32_t i = 0; i < m_values; ++i) {
        // Rotation takes the short way round: from 170 to -170 the plain difference is -340, which
        // wraps to 20, so halfway is 180 rather than 0.
        const float span = m_target == Rotate ? WrapAngle(to.values[i] - from.values[i]) : to.values[i] - from.values[i];
        out[i] = from.values[i] + span * share;
    }
    return true;
}

// Bone keys are relative to the setup pose (added, or multiplied for scale), while slot colours
// are absolute. Each value moves from whatever the pose holds now, so timelines applied earlier
// show through when alpha is below 1: from 10 toward 20 at alpha 0.25 gives 12.5.
void CurveTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<Event>*, float alpha) const {
    float v[4];
    if (!ValuesAt(time, v)) return;
    auto toward = [alpha](float& value, float target) { value = alpha >= 1 ? target : value + (target - value) * alpha; };
    if (m_target == Colour) {
        if (m_index < 0 || (size_t)m_index >= skeleton.slots.size()) return;
        // Qualified because the plain name Colour means the target constant inside this class.
        skel::Colour& c = skeleton.slots[(size_t)m_index]->colour;
        toward(c.r, v[0]), toward(c.g, v[1]), toward(c.b, v[2]), toward(c.a, v[3]);
        return;
    }
    if (m_index < 0 || (size_t)m_index >= skeleton.bones.size()) return;
    Bone& bone = *skeleton.bones[(size_t)m_index];
    const BoneData& setup = *bone.data;
    switch (m_target) {
        case Rotate: {
            const float target = setup.rotation + v[0];
            // The difference is wrapped, not the result: from 350 toward 10 at alpha 0.5 gives
            // 360, not 180.
            bone.rotation = alpha >= 1 ? target : bone.rotation + WrapAngle(target - bone.rotation) * alpha;
            break;
        }
        case Translate:
            toward(bone.x, setup.x + v[0]), toward(bone.y, setup.y + v[1]);
            break;
        case Scale:
            toward(bone.scaleX, setup.scaleX * v[0]), toward(bone.scaleY, setup.scaleY * v[1]);
            break;
        case Shear:
            toward(bone.shearX, setup.shearX + v[0]), toward(bone.shearY, setup.shearY + v[1]);
            break;
        case Colour:
            break;
    }
}

// An attachment cannot be blended, so alpha is ignored: the latest key at or before time switches
// the slot even at the start of a fade.
void AttachmentTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<Event>*, float) const {
    if (m_keys.empty() || time < m_keys.front().time) return;
    if (m_slot < 0 || (size_t)m_slot >= skeleton.slots.size()) return;
    size_t at = 0;
    while (at + 1 < m_keys.size() && m_keys[at + 1].time <= time) ++at;
    const std::string& name = m_keys[at].name;
    // A key with an empty name clears the slot.
    skeleton.slots[(size_t)m_slot]->attachment = name.empty() ? nullptr : skeleton.GetAttachment(m_slot, name);
}

// Keys after lastTime up to time; a lastTime past time means the animation
// wrapped, so the keys after lastTime and those up to time both fire.
void EventTimeline::Apply(Skeleton&, float lastTime, float time, std::vector<Event>* events, float) const {
    if (!events) return;
    const bool wrapped = lastTime > time;
    for (const Event& key : m_keys) {
        // The window excludes lastTime and includes time, so a key landing exactly on a step fires
        // once. After a wrap from 0.9 to 0.1, keys at 0.95 and 0.05 fire but one at 0.5 does not.
        const bool fires = wrapped ? (key.time > lastTime || key.time <= time) : (key.time > lastTime && key.time <= time);
        if (fires) events->push_back(key);
    }
}

void Animation::Apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<Event>* events,
                      float alpha) const {
    if (loop && duration > 0) {
        time = Wrapped(time, duration);
        // A negative lastTime marks an entry not applied yet and must stay negative. Wrapped into
        // a duration of 1.5, -1 would become 0.5, and a first step to 0.1 would look like a
        // finished loop and fire the late keys.
        if (lastTime >= 0) lastTime = Wrapped(lastTime, duration);
    }
    for (const auto& timeline : timelines) timeline->Apply(skeleton, lastTime, time, events, alpha);
}

// ---- Tracks ----

bool AnimationStateData::SetMix(const std::string& from, const std::string& to, float seconds) {
    const Animation* a = data.FindAnimation(from);
    const Animation* b = data.FindAnimation(to);
    if (!a || !b) return false;
    // Mixes are directional: this leaves the time for going from b back to a unchanged.
    SetMix(a, b, seconds);
    return true;
}

// An explicit time of 0 still overrides defaultMix and makes the switch immediate.
float AnimationStateData::GetMix(const Animation* from, const Animation* to) const {
    auto found = mixes.find({from, to});
    return found == mixes.end() ? defaultMix : found->second;
}

TrackEntry* AnimationState::SetAnimation(int32_t track, const Animation* animation, bool loop) {
    if (track < 0 || !animation) return nullptr;
    // Tracks skipped over are filled with null entries, which Update and Apply pass by.
    if ((size_t)track >= tracks.size()) tracks.resize((size_t)track + 1);
    auto entry = std::make_unique<TrackEntry>();
    entry->index = track;
    entry->animation = animation;
    entry->loop = loop;
    std::unique_ptr<TrackEntry>& slot = tracks[(size_t)track];
    if (slot && slot->animation) {
        const float mix = data.GetMix(slot->animation, animation);
        if (mix > 0) {
            // Only one fade is kept per track: what the current entry was itself fading from is
            // dropped here, so the chain never grows past two.
            slot->mixingFrom.reset();
            entry->mixDuration = mix;
            entry->mixingFrom = std::move(slot);
        }
    }
    slot = std::move(entry);
    if (listener) listener(track, EventKind::Start, nullptr, 0);
    return slot.get();
}

void AnimationState::ClearTrack(int32_t track) {
    if (track < 0 || (size_t)track >= tracks.size() || !tracks[(size_t)track]) return;
    // The position stays in the list as null, so other tracks keep their numbers. An entry being
    // mixed out is freed with it.
    tracks[(size_t)track].reset();
    if (listener) listener(track, EventKind::End, nullptr, 0);
}

TrackEntry* AnimationState::Track(int32_t track) const {
    return track >= 0 && (size_t)track < tracks.size() ? tracks[(size_t)track].get() : nullptr;
}

// Only moves the clocks; the pose changes in the next Apply.
void AnimationState::Update(float delta) {
    for (const auto& entry : tracks) {
        if (!entry) continue;
        entry->time += delta;
        if (!entry->mixingFrom) continue;
        entry->mixingFrom->time += delta;
        entry->mixTime += delta;
        // Once the fade is over the old entry is freed, and Apply then uses the full alpha of 1.
        if (entry->mixTime >= entry->mixDuration) entry->mixingFrom.reset();
    }
}

void AnimationState::Apply(Skeleton& skeleton) {
    struct Pending {
        int32_t track;
        EventKind kind;
        Event event;
        int32_t loops;
    };
    std::vector<Pending> pending;
    std::vector<Event> events;
    for (const auto& entry : tracks) {
        if (!entry || !entry->animation) continue;
        float alpha = 1;
        if (TrackEntry* from = entry->mixingFrom.get()) {
            // The outgoing animation is posed in full and without events, then the new one is laid
            // over it by alpha: 0.1 s into a 0.4 s mix gives 0.25. Reversing the two would let the
            // old pose overwrite the new.
            from->animation->Apply(skeleton, from->lastTime, from->time, from->loop, nullptr, 1);
            from->lastTime = from->time;
            alpha = entry->mixDuration > 0 ? std::clamp(entry->mixTime / entry->mixDuration, 0.0f, 1.0f) : 1.0f;
        }
        // Stepping backwards fires nothing.
        const bool forward = entry->time >= std::max(entry->lastTime, 0.0f);
        // The list is shared by the tracks, so without this an earlier track's events would be
        // reported again under this one.
        events.clear();
        entry->animation->Apply(skeleton, entry->lastTime, entry->time, entry->loop, forward ? &events : nullptr,
                                alpha);
        const float duration = entry->animation->duration;
        // Finished loops: a time of 5 in a duration of 2 gives 2. A duration of 0 counts none,
        // which avoids the division.
        const int32_t loops = duration > 0 ? WholeCount(std::floor(double(entry->time) / duration)) : 0;
        for (const Event& event : events) pending.push_back({entry->index, EventKind::Event, event, loops});
        // Complete is due when the step crosses a loop end: from 3.9 to 4.1 with duration 2, 1 < 2
        // holds. A step across several ends reports once, with the latest count.
        if (forward && entry->loop && duration > 0 && entry->lastTime >= 0 &&
            std::floor(entry->lastTime / duration) < (float)loops)
            pending.push_back({entry->index, EventKind::Complete, Event{}, loops});
        // Updated after backward steps too, so the next event window starts from where the entry
        // now stands.
        entry->lastTime = entry->time;
    }
    // Listeners may change the tracks, so they hear only after the walk.
    if (!listener) return;
    // The event pointer refers to the local copy and is valid only during the call.
    for (const Pending& p : pending) listener(p.track, p.kind, p.kind == EventKind::Event ? &p.event : nullptr, p.loops);
}

}  // namespace skel
