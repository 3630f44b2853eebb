// The sound group of the built-in registry: the older layer's sound_*, cd_*
// and MCI rows, then the audio engine's audio_* rows.
#pragma once
