// What the sprite built-ins ask of the instances, which live above them: an
// instance's frame (image_index) where a negative subimage names it, and the
// refresh of the instances that show a sprite whose origin or bounds changed.
// The application installs them.
#pragma once
#include <cstdint>

class CInstance;

struct SpriteHooks {
    float (*instanceFrame)(CInstance* instance) = nullptr;
    void (*refreshShowing)(int32_t sprite) = nullptr;
};
extern SpriteHooks g_SpriteHooks;

inline float InstanceFrame(CInstance* instance) {
    return g_SpriteHooks.instanceFrame ? g_SpriteHooks.instanceFrame(instance) : 0.0f;
}
