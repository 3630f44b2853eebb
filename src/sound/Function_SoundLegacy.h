// The sound group's rows for the older sound layer, the CD drive and raw
// media commands; InitSoundFunctions enters them ahead of the audio_* rows.
#pragma once
#include <cstddef>

#include "base/Builtin.h"

constexpr size_t kLegacySoundRowCount = 42;
extern const BuiltinRow kLegacySoundRows[kLegacySoundRowCount];
