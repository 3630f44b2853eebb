// Audio groups: sets of sounds kept in their own files, loaded on a worker
// thread on request and unloaded once silent. Group 0 is the default group:
// it needs no record and is always loaded.
#pragma once
#include <cstdint>

class CAudioGroupTable {
public:
    // audio_group_load: starts loading the group's file; false when refused.
    static bool Load(int32_t group);
    // audio_group_unload: soft-stops the group's voices; its buffers go once
    // it is silent.
    static bool Unload(int32_t group);
    static bool IsLoaded(int32_t group);
    // Percent loaded.
    static double GetProgress(int32_t group);
    static const char* GetName(int32_t group);
    // Once a frame, first step of the engine's tick: finishes loads and
    // unloads.
    static void Tick();
    // Counts and lists every group's sounds of the asset table.
    static void CollectSounds();
    // Frees every group (waiting for loader threads).
    static void Clear();
};

// audio_group_set_gain: the gain of every sound of the group.
void Audio_GroupSetGain(int32_t group, double gain, int32_t milliseconds);
// audio_group_stop_all: soft-stops every voice of the group's sounds.
void Audio_StopGroup(int32_t group);
// No active voice plays a sound of the group.
bool Audio_GroupIsSilent(int32_t group);
