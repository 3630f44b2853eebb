// Skeleton data from its JSON text: bones, slots, skins (an object of skins
// or a list of named skins), events and animations with their bone, slot and
// event timelines.
#include <json-c/json.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>

#include "sprite/skeleton/Skeleton.h"
#include "sprite/skeleton/SkeletonTimelines.h"

namespace skel {

namespace {

// Owns the parsed tree: json_object_put drops the root's reference on each way out of
// ReadSkeletonJson, early returns included.
struct JsonDoc {
    json_object* root = nullptr;
    ~JsonDoc() {
        if (root) json_object_put(root);
    }
};

// Null when the parent is not an object, when the key is absent and also when its value is JSON
// null, since json-c hands out null as a null pointer. Callers can therefore chain Member calls
// without testing the parent first.
json_object* Member(json_object* object, const char* key) {
    json_object* value = nullptr;
    if (!object || !json_object_is_type(object, json_type_object)) return nullptr;
    return json_object_object_get_ex(object, key, &value) ? value : nullptr;
}

// A number of the file held to the float range (1e308 reads as the largest
// float, not as a conversion out of range).
float Float(json_object* object, const char* key, float fallback) {
    json_object* value = Member(object, key);
    if (!value) return fallback;
    const double number = json_object_get_double(value);
    // NaN is the one number unequal to itself and would pass through clamp, so it takes the
    // fallback here. An infinity is cut to plus or minus FLT_MAX.
    return number != number ? fallback : (float)std::clamp<double>(number, -FLT_MAX, FLT_MAX);
}

// The fallback stands in for a missing or null member only; json-c converts other kinds itself and
// holds whole numbers to the 32-bit range.
int32_t Int(json_object* object, const char* key, int32_t fallback) {
    json_object* value = Member(object, key);
    return value ? (int32_t)json_object_get_int(value) : fallback;
}

// A value that is not a string comes back as its JSON text, so a bone named with the bare number 5
// is called "5".
std::string String(json_object* object, const char* key, const std::string& fallback = "") {
    json_object* value = Member(object, key);
    if (!value || json_object_is_type(value, json_type_null)) return fallback;
    return json_object_get_string(value);
}

// Zero for null and for anything but an array, so the loops over lists in this reader pass over a
// missing or mistyped list without a test of their own.
size_t Length(json_object* array) {
    return array && json_object_is_type(array, json_type_array) ? json_object_array_length(array) : 0;
}

// One channel from the two digits at the given position, as 0 to 1: "80" is 128 / 255, about
// 0.502. Text too short to hold both digits gives 1, which is how a colour without alpha becomes
// opaque.
float HexByte(const std::string& text, size_t at) {
    if (text.size() < at + 2) return 1.0f;
    return (float)std::strtol(text.substr(at, 2).c_str(), nullptr, 16) / 255.0f;
}

// "rrggbbaa" in hexadecimal.
Colour ReadColour(json_object* object, const char* key) {
    // With "ff8000" the channels are 1, 0.502 and 0, and alpha is 1 because the text ends before
    // position 6. A missing or empty member takes Colour's own defaults.
    const std::string text = String(object, key);
    if (text.empty()) return Colour{};
    return Colour{HexByte(text, 0), HexByte(text, 2), HexByte(text, 4), HexByte(text, 6)};
}

// One float for each array element, in order. An element json-c can't read as a number counts as 0
// instead of being dropped, so the later positions don't shift.
std::vector<float> Floats(json_object* array, float scale = 1) {
    std::vector<float> out;
    for (size_t i = 0; i < Length(array); ++i)
        out.push_back((float)json_object_get_double(json_object_array_get_idx(array, i)) * scale);
    return out;
}

// A curve: "stepped", [cx1, cy1, cx2, cy2], or cx1 as a number with "c2",
// "c3", "c4" beside it.
Curve ReadCurve(json_object* key) {
    Curve curve;
    json_object* value = Member(key, "curve");
    if (!value) return curve;
    // A string other than "stepped" is no error: the key keeps the default curve.
    if (json_object_is_type(value, json_type_string)) {
        if (std::string(json_object_get_string(value)) == "stepped") curve.kind = Curve::Stepped;
        return curve;
    }
    // Four numbers are needed because c[0] to c[3] are read unchecked. A shorter array falls
    // through to the default curve, and numbers after the fourth are ignored.
    if (json_object_is_type(value, json_type_array) && Length(value) >= 4) {
        std::vector<float> c = Floats(value);
        return Curve{Curve::Bezier, c[0], c[1], c[2], c[3]};
    }
    // Missing companions default to 0, 1 and 1: a key with "curve": 0.25 and "c3": 0.75 becomes
    // the control points (0.25, 0) and (0.75, 1).
    if (json_object_is_type(value, json_type_double) || json_object_is_type(value, json_type_int))
        return Curve{Curve::Bezier, (float)json_object_get_double(value), Float(key, "c2", 0), Float(key, "c3", 1),
                     Float(key, "c4", 1)};
    return curve;
}

// Builds a SkeletonData from the parsed tree in one pass. Errors travel as a false or null result
// with the reason in m_error; content that is left out sets skipped and reading goes on. The error
// text must be empty at the start, because ReadSkin takes any text in it as a failed attachment.
class Reader {
public:
    Reader(Atlas* atlas, std::string& error) : m_atlas(atlas), m_error(error) {}
    // Goes from false to true and is not reset during a read. It says nothing about success: a
    // skeleton can load with parts left out.
    bool skipped = false;

    // The order of the sections matters, because each looks up names from those before it: slots
    // need bones, skins need slots, and animations need bones, slots and events. On failure the
    // half-filled data is released with its unique_ptr and null is returned.
    std::unique_ptr<SkeletonData> Read(json_object* root) {
        auto data = std::make_unique<SkeletonData>();
        // A missing "bones" or "slots" member reads as an empty list, not as an error.
        if (!ReadBones(*data, Member(root, "bones")) || !ReadSlots(*data, Member(root, "slots"))) return nullptr;
        for (const char* constraint : {"ik", "transform", "path"})
            if (Length(Member(root, constraint)) > 0) skipped = true;
        if (!ReadSkins(*data, Member(root, "skins"))) return nullptr;
        if (!ReadEvents(*data, Member(root, "events"))) return nullptr;
        json_object* animations = nullptr;
        if (!ObjectOrNone(Member(root, "animations"), "\"animations\"", &animations)) return nullptr;
        if (animations) {
            // json-c walks an object in insertion order, so animations keep the order they have in
            // the file.
            json_object_object_foreach(animations, name, animation) {
                if (!ReadAnimation(*data, name, animation)) return nullptr;
            }
        }
        return data;
    }

private:
    Atlas* m_atlas;
    // The caller's string, not a copy, so a reason set here is seen by ReadSkeletonJson's caller.
    std::string& m_error;

    // Gives back false so that a reader can store the reason and leave in one statement.
    bool Fail(const std::string& reason) {
        m_error = reason;
        return false;
    }

    // A member that must be an object when present: out is it, or null when
    // absent; any other kind of value refuses the file.
    bool ObjectOrNone(json_object* value, const std::string& what, json_object** out) {
        *out = nullptr;
        if (!value || json_object_is_type(value, json_type_null)) return true;
        if (!json_object_is_type(value, json_type_object)) return Fail(what + " is not an object");
        *out = value;
        return true;
    }

    // Parents must come before their children. A bone is added to data only at the end of its
    // turn, so a parent listed later, or the bone itself, isn't found and the file is refused. As
    // a result a parent has a lower index than its child, and the chain of parents can't loop.
    bool ReadBones(SkeletonData& data, json_object* bones) {
        for (size_t i = 0; i < Length(bones); ++i) {
            json_object* json = json_object_array_get_idx(bones, i);
            auto bone = std::make_unique<BoneData>();
            // Equals the position in data.bones, since each turn adds one bone or fails. Timelines
            // refer to bones by this number.
            bone->index = (int32_t)i;
            bone->name = String(json, "name");
            const std::string parent = String(json, "parent");
            if (!parent.empty()) {
                // Points at a BoneData held by its own unique_ptr, so the pointer stays good when
                // the vector grows.
                bone->parent = data.FindBone(parent);
                if (!bone->parent) return Fail("Parent bone not found: " + parent);
            }
            bone->length = Float(json, "length", 0);
            bone->x = Float(json, "x", 0);
            bone->y = Float(json, "y", 0);
            bone->rotation = Float(json, "rotation", 0);
            // Scale falls back to 1 and the other values to 0, so an omitted member leaves the
            // bone unchanged in that respect.
            bone->scaleX = Float(json, "scaleX", 1);
            bone->scaleY = Float(json, "scaleY", 1);
            bone->shearX = Float(json, "shearX", 0);
            bone->shearY = Float(json, "shearY", 0);
            data.bones.push_back(std::move(bone));
        }
        return true;
    }

    // As with bones, the index matches the position in data.slots, and skins and slot timelines
    // store that index.
    bool ReadSlots(SkeletonData& data, json_object* slots) {
        for (size_t i = 0; i < Length(slots); ++i) {
            json_object* json = json_object_array_get_idx(slots, i);
            auto slot = std::make_unique<SlotData>();
            slot->index = (int32_t)i;
            slot->name = String(json, "name");
            slot->bone = data.FindBone(String(json, "bone"));
            // A slot must hang on a known bone. Skeleton_ListSlots relies on this when it reads
            // slot->bone->name without a test.
            if (!slot->bone) return Fail("Slot bone not found: " + String(json, "bone"));
            slot->colour = ReadColour(json, "color");
            // Kept as a name and not looked up, because the skins that hold the attachments are
            // read later.
            slot->attachmentName = String(json, "attachment");
            data.slots.push_back(std::move(slot));
        }
        return true;
    }

    // Two layouts lead to the same ReadSkin: [{"name": "red", "attachments": {...}}] and {"red":
    // {...}}. With no "skins" member neither branch runs and the skeleton simply has no skins.
    bool ReadSkins(SkeletonData& data, json_object* skins) {
        if (json_object_is_type(skins, json_type_array)) {
            for (size_t i = 0; i < Length(skins); ++i) {
                json_object* json = json_object_array_get_idx(skins, i);
                if (!ReadSkin(data, String(json, "name"), Member(json, "attachments"))) return false;
            }
        } else if (skins) {
            // Passing the same variable in and out works because ObjectOrNone takes the value by
            // copy before it clears the output. Other calls here lean on the same thing.
            if (!ObjectOrNone(skins, "\"skins\"", &skins)) return false;
            json_object_object_foreach(skins, name, slots) {
                if (!ReadSkin(data, name, slots)) return false;
            }
        }
        return true;
    }

    // The object nests slot name, then attachment key, then attachment. A skin without slots is
    // still added, empty, so that its name exists.
    bool ReadSkin(SkeletonData& data, const std::string& name, json_object* slots) {
        auto skin = std::make_unique<Skin>(name);
        if (!ObjectOrNone(slots, "Skin " + name, &slots)) return false;
        if (slots) {
            json_object_object_foreach(slots, slotName, attachments) {
                SlotData* slot = data.FindSlot(slotName);
                if (!slot) return Fail(std::string("Skin slot not found: ") + slotName);
                if (!ObjectOrNone(attachments, std::string("Skin slot ") + slotName, &attachments)) return false;
                if (!attachments) continue;
                json_object_object_foreach(attachments, key, json) {
                    std::unique_ptr<Attachment> attachment = ReadAttachment(data, key, json);
                    // ReadAttachment returns null both for a failure and for a kind that isn't
                    // read. The error text tells them apart: with text the whole file is refused,
                    // without it the entry is passed over.
                    if (!m_error.empty()) return false;
                    // Filed under the key, not under the attachment's own name: "head": {"name":
                    // "head-2"} is stored as "head" although the attachment is called "head-2".
                    if (attachment) skin->Add(slot->index, key, std::move(attachment));
                }
            }
        }
        // Taken before the move, which hands over ownership but leaves the Skin where it is. If a
        // list holds two skins with this name, the later one wins.
        if (name == "default") data.defaultSkin = skin.get();
        data.skins.push_back(std::move(skin));
        return true;
    }

    // Plain vertices when there are as many floats as the vertex count
    // asks, else weighted ones.
    static void ReadVertices(json_object* json, VertexAttachment& attachment, size_t floats) {
        std::vector<float> values = Floats(Member(json, "vertices"));
        // Every vertex takes at least two numbers of the array: a count the
        // file claims beyond that would size every later pose's scratch.
        floats = std::min(floats, values.size());
        // Counts floats, two for each vertex, and not vertices.
        attachment.worldVerticesLength = (int32_t)floats;
        // A mesh with 8 uv numbers and 8 vertex numbers is plain; with the same uvs and 40 vertex
        // numbers it is weighted.
        if (values.size() == floats) {
            attachment.vertices = std::move(values);
            return;
        }
        // Weighted data is a run of groups: a count, then four numbers for each bone. The count
        // and the bone numbers go to bones, the other three to vertices. For [1, 2, 10, 20, 1]
        // that gives bones {1, 2} and vertices {10, 20, 1}. The test on i + 3 keeps the last group
        // from reading past the array.
        for (size_t i = 0; i < values.size();) {
            const int32_t count = WholeCount(values[i++]);
            attachment.bones.push_back(count);
            for (int32_t k = 0; k < count && i + 3 < values.size(); ++k, i += 4) {
                attachment.bones.push_back(WholeCount(values[i]));
                attachment.vertices.insert(attachment.vertices.end(), {values[i + 1], values[i + 2], values[i + 3]});
            }
        }
    }

    std::unique_ptr<Attachment> ReadAttachment(SkeletonData& data, const std::string& key, json_object* json) {
        // Names fall back in a chain: the key stands in for a missing "name", and that name for a
        // missing "path". The key "head" alone therefore looks for the atlas region "head".
        const std::string name = String(json, "name", key);
        const std::string type = String(json, "type", "region");
        if (type == "region") {
            auto region = std::make_unique<RegionAttachment>(name);
            region->path = String(json, "path", name);
            region->x = Float(json, "x", 0);
            region->y = Float(json, "y", 0);
            region->scaleX = Float(json, "scaleX", 1);
            region->scaleY = Float(json, "scaleY", 1);
            region->rotation = Float(json, "rotation", 0);
            region->width = Float(json, "width", 32);
            region->height = Float(json, "height", 32);
            region->colour = ReadColour(json, "color");
            // Searched by path, not by name. Without an atlas any region or mesh attachment
            // refuses the file, while bounding boxes still load.
            region->region = m_atlas ? m_atlas->FindRegion(region->path) : nullptr;
            if (!region->region) {
                m_error = "Region not found: " + region->path;
                return nullptr;
            }
            region->UpdateOffset();
            return region;
        }
        if (type == "mesh" || type == "skinnedmesh" || type == "weightedmesh") {
            auto mesh = std::make_unique<MeshAttachment>(name);
            mesh->path = String(json, "path", name);
            mesh->colour = ReadColour(json, "color");
            // Read before the triangles, whose indices are checked against its size.
            mesh->regionUVs = Floats(Member(json, "uvs"));
            // An index is checked as the number the file holds: converted
            // first, a negative, huge or non-finite one would be undefined or
            // wrap into the valid range.
            json_object* triangles = Member(json, "triangles");
            for (size_t i = 0; i < Length(triangles); ++i) {
                const double index = json_object_get_double(json_object_array_get_idx(triangles, i));
                // Vertex n uses floats 2n and 2n + 1, so with 8 uv numbers index 3 passes (6 < 8)
                // and index 4 is refused (8 >= 8). Writing the range as a negated test also
                // catches NaN, for which both comparisons are false. The upper bound makes the
                // later cast to uint16_t fit.
                if (!(index >= 0.0 && index < 65536.0) || (size_t)index * 2 >= mesh->regionUVs.size()) {
                    m_error = "Mesh triangle out of range: " + name;
                    return nullptr;
                }
                mesh->triangles.push_back((uint16_t)index);
            }
            ReadVertices(json, *mesh, mesh->regionUVs.size());
            mesh->region = m_atlas ? m_atlas->FindRegion(mesh->path) : nullptr;
            if (!mesh->region) {
                m_error = "Region not found: " + mesh->path;
                return nullptr;
            }
            mesh->UpdateUVs();
            return mesh;
        }
        if (type == "boundingbox") {
            auto box = std::make_unique<BoundingBoxAttachment>(name);
            // Without "vertexCount" the numbers are taken as plain pairs: 8 of them make 4
            // vertices. A negative count is raised to 0 before it becomes a size_t, where it would
            // turn huge.
            const int32_t count = Int(json, "vertexCount", (int32_t)Length(Member(json, "vertices")) / 2);
            ReadVertices(json, *box, (size_t)std::max(count, 0) * 2);
            return box;
        }
        // Linked meshes, paths, points and clipping are not posed here.
        skipped = true;
        // m_error stays empty, which tells ReadSkin to carry on with the next attachment.
        return nullptr;
    }

    bool ReadEvents(SkeletonData& data, json_object* events) {
        if (!ObjectOrNone(events, "\"events\"", &events)) return false;
        if (!events) return true;
        json_object_object_foreach(events, name, json) {
            auto event = std::make_unique<EventData>();
            event->name = name;
            // Missing members fall back to 0, 0 and an empty string, so an event may be declared
            // by its name alone.
            event->intValue = Int(json, "int", 0);
            event->floatValue = Float(json, "float", 0);
            event->stringValue = String(json, "string");
            data.events.push_back(std::move(event));
        }
        return true;
    }

    // Turns an array of keys into timeline keys. Time and curve are read alike for every kind, and
    // the callback supplies what differs by writing the key's values into v. Keys are added in
    // file order, without sorting.
    template <typename T>
    static void ReadKeys(json_object* keys, T& timeline, const std::function<void(json_object*, float*)>& values) {
        for (size_t i = 0; i < Length(keys); ++i) {
            json_object* key = json_object_array_get_idx(keys, i);
            // Four floats is the widest key, used by colour, and a callback must not write more.
            // Narrower kinds leave the rest at 0.
            float v[4] = {};
            values(key, v);
            timeline.AddKey(Float(key, "time", 0), v, ReadCurve(key));
        }
    }

    // A bone, slot or event that doesn't exist refuses the whole file, but an unknown kind of
    // timeline only sets skipped. The animation joins data at the end, once its duration is known.
    bool ReadAnimation(SkeletonData& data, const std::string& name, json_object* json) {
        auto animation = std::make_unique<Animation>();
        animation->name = name;
        if (!ObjectOrNone(json, "Animation " + name, &json)) return false;
        json_object *bones = nullptr, *slots = nullptr;
        if (!ObjectOrNone(Member(json, "bones"), "\"bones\" of animation " + name, &bones) ||
            !ObjectOrNone(Member(json, "slots"), "\"slots\" of animation " + name, &slots))
            return false;
        if (bones) {
            json_object_object_foreach(bones, boneName, timelines) {
                BoneData* bone = data.FindBone(boneName);
                if (!bone) return Fail(std::string("Bone not found: ") + boneName);
                if (!ObjectOrNone(timelines, std::string("Timelines of bone ") + boneName, &timelines)) return false;
                if (!timelines) continue;
                json_object_object_foreach(timelines, kind, keys) {
                    const std::string type = kind;
                    std::unique_ptr<CurveTimeline> timeline;
                    if (type == "rotate") {
                        // The last argument is the number of values in a key: 1 for an angle, 2
                        // for x and y, 4 for a colour.
                        timeline = std::make_unique<CurveTimeline>(CurveTimeline::Rotate, bone->index, 1);
                        ReadKeys(keys, *timeline, [](json_object* k, float* v) { v[0] = Float(k, "angle", 0); });
                    } else if (type == "translate" || type == "scale" || type == "shear") {
                        const auto target = type == "translate" ? CurveTimeline::Translate
                                            : type == "scale"   ? CurveTimeline::Scale
                                                                : CurveTimeline::Shear;
                        // An omitted axis has to mean no change, which is 1 for scale and 0 for
                        // the rest: a scale key {"time": 0.5, "y": 2} gives x 1 and y 2.
                        const float fallback = type == "scale" ? 1.0f : 0.0f;
                        timeline = std::make_unique<CurveTimeline>(target, bone->index, 2);
                        ReadKeys(keys, *timeline, [fallback](json_object* k, float* v) {
                            v[0] = Float(k, "x", fallback);
                            v[1] = Float(k, "y", fallback);
                        });
                    } else {
                        skipped = true;
                        // The timeline is still null here, so the push below must be passed over.
                        continue;
                    }
                    animation->timelines.push_back(std::move(timeline));
                }
            }
        }
        if (slots) {
            json_object_object_foreach(slots, slotName, timelines) {
                SlotData* slot = data.FindSlot(slotName);
                if (!slot) return Fail(std::string("Slot not found: ") + slotName);
                if (!ObjectOrNone(timelines, std::string("Timelines of slot ") + slotName, &timelines)) return false;
                if (!timelines) continue;
                json_object_object_foreach(timelines, kind, keys) {
                    const std::string type = kind;
                    if (type == "attachment") {
                        auto timeline = std::make_unique<AttachmentTimeline>(slot->index);
                        for (size_t i = 0; i < Length(keys); ++i) {
                            json_object* key = json_object_array_get_idx(keys, i);
                            // A null or missing "name" is stored as an empty string and not
                            // rejected.
                            timeline->AddKey(Float(key, "time", 0), String(key, "name"));
                        }
                        animation->timelines.push_back(std::move(timeline));
                    } else if (type == "color") {
                        // For this target the index is a slot's, while the bone targets above
                        // carry a bone's.
                        auto timeline = std::make_unique<CurveTimeline>(CurveTimeline::Colour, slot->index, 4);
                        ReadKeys(keys, *timeline, [](json_object* k, float* v) {
                            Colour c = ReadColour(k, "color");
                            v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
                        });
                        animation->timelines.push_back(std::move(timeline));
                    } else {
                        skipped = true;
                    }
                }
            }
        }
        json_object* events = Member(json, "events");
        // Tested first so that an animation without events gets no empty event timeline.
        if (Length(events) > 0) {
            auto timeline = std::make_unique<EventTimeline>();
            for (size_t i = 0; i < Length(events); ++i) {
                json_object* key = json_object_array_get_idx(events, i);
                EventData* event = data.FindEvent(String(key, "name"));
                if (!event) return Fail("Event not found: " + String(key, "name"));
                timeline->AddKey(Float(key, "time", 0), event);
            }
            animation->timelines.push_back(std::move(timeline));
        }
        // Being present is enough here, even with nothing inside, whereas the constraint lists in
        // Read count only when they have entries.
        for (const char* other : {"deform", "ffd", "drawOrder", "draworder", "ik", "transform", "paths"})
            if (Member(json, other)) skipped = true;
        // The animation lasts as long as its longest timeline: durations of 0.5, 2 and 1.2 give 2.
        for (const auto& timeline : animation->timelines)
            animation->duration = std::max(animation->duration, timeline->Duration());
        data.animations.push_back(std::move(animation));
        return true;
    }
};

}  // namespace

// Returns null with a reason in error when the text can't be used. The atlas may be null and isn't
// owned; skipped may be null if the caller doesn't care.
std::unique_ptr<SkeletonData> ReadSkeletonJson(const char* text, size_t length, Atlas* atlas, std::string& error,
                                               bool* skipped) {
    // Old text left by the caller would make ReadSkin treat its first attachment as failed.
    error.clear();
    JsonDoc doc;
    json_tokener* tokener = json_tokener_new();
    // The parser takes an int length, hence the cap. Text that stops inside the object ends with
    // json_tokener_continue, which isn't success, so the check below refuses it.
    doc.root = json_tokener_parse_ex(tokener, text, (int)std::min(length, (size_t)INT32_MAX));
    // The state has to be read before the tokener is freed on the next line.
    const bool parsed = json_tokener_get_error(tokener) == json_tokener_success && doc.root;
    json_tokener_free(tokener);
    if (!parsed || !json_object_is_type(doc.root, json_type_object)) {
        error = "Invalid skeleton JSON.";
        return nullptr;
    }
    Reader reader(atlas, error);
    std::unique_ptr<SkeletonData> data = reader.Read(doc.root);
    // Not reached when parsing fails, so callers set their flag to false beforehand.
    if (skipped) *skipped = reader.skipped;
    if (!data && error.empty()) error = "Invalid skeleton JSON.";
    return data;
}

}  // namespace skel
