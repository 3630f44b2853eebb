// The first 42 rows of the sound group: the older layer's sound_* rows, the
// cd_* rows over the media service's "cdaudio" drive, and MCI_command.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Error.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "base/RunFlags.h"
#include "code/Option.h"
#include "host/audio/MediaCommands.h"
#include "sound/BuiltinTables.h"
#include "sound/SoundHardware.h"
#include "sound/Sound_Main.h"

namespace {

using Args = RValue*;

// ---- Sounds ----

bool LegacyLayerInUse() { return !g_SoundOff && !g_Options.newAudio; }

// The sound of the first argument, or null after reporting that it does not
// exist.
CSound* SoundOrError(int argc, Args args) {
    // Sound_Data gives null for an index without a sound. The error is shown with false as its
    // second argument, and the caller then has to return on the null itself.
    CSound* sound = Sound_Data(ArgInt32(argc, args, 0));
    if (!sound) ShowRuntimeError("Sound does not exist.", false);
    return sound;
}

// Turns a missing file name into "", which ends in none of the music extensions, so such a sound
// is played through its handle.
const char* NameOf(const CSound* sound) { return sound->fileName ? sound->fileName : ""; }

template <bool Loop>
void F_SoundPlay(RValue&, CInstance*, CInstance*, int argc, Args args) {
    // When the layer is not in use the call does nothing at all, so a bad sound index is not
    // reported either.
    if (!LegacyLayerInUse()) return;
    CSound* sound = SoundOrError(argc, args);
    if (!sound) return;
    // GetSoundId loads the sound if it has no handle yet, so a sound without preload is decoded at
    // its first play.
    const int32_t handle = sound->GetSoundId();
    Sound_PlayHandle(NameOf(sound), handle, Loop);
    // An earlier sound_fade may have left the sample at another volume. This brings it back to the
    // sound's own volume by a one-frame fade, so the play starts at the old gain and the next tick
    // corrects it.
    Sound_SetHandleVolume(handle, sound->volume, 1);
}

void F_SoundStop(RValue&, CInstance*, CInstance*, int argc, Args args) {
    if (!LegacyLayerInUse()) return;
    // The file name goes along with the handle because music is stopped by name and only a sample
    // by handle. A sound never loaded before gets loaded here, as GetSoundId needs a handle to
    // return.
    if (CSound* sound = SoundOrError(argc, args)) Sound_StopHandle(NameOf(sound), sound->GetSoundId());
}

void F_SoundStopAll(RValue&, CInstance*, CInstance*, int, Args) {
    // Takes no sound and so reports none: it stops the samples of the whole handle table and then
    // the music.
    if (LegacyLayerInUse()) Sound_StopAllHandles();
}

void F_SoundIsPlaying(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (!LegacyLayerInUse()) return;
    // Uses Sound_Data directly, not SoundOrError, so asking about a sound that does not exist
    // answers 0 without an error message.
    CSound* sound = Sound_Data(ArgInt32(argc, args, 0));
    SetReal(result, sound && Sound_IsPlayingHandle(NameOf(sound), sound->GetSoundId()) ? 1.0 : 0.0);
}

// sound_volume keeps the volume for later plays; sound_fade does not.
void F_SoundVolume(RValue&, CInstance*, CInstance*, int argc, Args args) {
    if (!LegacyLayerInUse()) return;
    CSound* sound = SoundOrError(argc, args);
    if (!sound) return;
    // Stored before GetSoundId runs, because a first load applies the stored volume to the new
    // handle.
    sound->volume = ArgReal(argc, args, 1);
    // One millisecond is always rounded up to one frame, so the change arrives at the next tick
    // and not at once.
    Sound_SetHandleVolume(sound->GetSoundId(), sound->volume, 1);
}

void F_SoundFade(RValue&, CInstance*, CInstance*, int argc, Args args) {
    if (!LegacyLayerInUse()) return;
    // The third argument is the length in milliseconds. The stored volume is left alone, so the
    // next F_SoundPlay returns the sound to it.
    if (CSound* sound = SoundOrError(argc, args))
        Sound_SetHandleVolume(sound->GetSoundId(), ArgReal(argc, args, 1), ArgInt32(argc, args, 2));
}

void F_SoundGlobalVolume(RValue&, CInstance*, CInstance*, int argc, Args args) {
    // Only the factor is stored by this call. It reaches a sample when that sample is next played
    // or takes its next fade step.
    if (LegacyLayerInUse()) Sound_SetMasterVolume(ArgFloat(argc, args, 0));
}

// Pan, effects and 3D settings are not mixed: the sound is loaded and
// nothing changes.
void F_SoundLoadOnly(RValue&, CInstance*, CInstance*, int argc, Args args) {
    if (!LegacyLayerInUse()) return;
    // Called only for its side effect of loading; the handle is dropped. A sound that does not
    // exist is still reported.
    if (CSound* sound = SoundOrError(argc, args)) sound->GetSoundId();
}

// The 3D velocity, distance and cone rows answer in either sound layer.
void F_Sound3DLoadOnly(RValue&, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    if (CSound* sound = SoundOrError(argc, args)) sound->GetSoundId();
}

void F_SoundNothing(RValue&, CInstance*, CInstance*, int, Args) {}

// ---- The CD drive ----

// One answer buffer for every CD routine: a failing command leaves what it
// left there, and the routine answers from it.
char s_cdAnswer[20];

// A call without values picks this overload over the template, so its text is sent as it stands
// and never goes through snprintf.
void Cd(const char* command) { audio::Media().Send(command, s_cdAnswer, sizeof s_cdAnswer); }

// Builds the command in a local buffer of 256 bytes, which snprintf cuts off rather than overruns,
// and hands it to the plain overload.
template <typename... Values>
void Cd(const char* format, Values... values) {
    char command[256];
    snprintf(command, sizeof command, format, values...);
    Cd(command);
}

// Compares the whole answer with case, so it holds only for the exact word and must be asked
// before another command replaces the buffer.
bool Answered(const char* text) { return std::strcmp(s_cdAnswer, text) == 0; }
// The length test keeps atoi inside the text, so an empty answer gives 0. Reading stops at the
// first character that is not a digit: "12" gives 12, and a word gives 0.
int32_t AnswerNumber(size_t from = 0) {
    return std::strlen(s_cdAnswer) > from ? (int32_t)std::atoi(s_cdAnswer + from) : 0;
}

// Opens the drive first because the status command is addressed to the open device. The answer
// buffer holds the media status afterwards, so callers must send their own query before they read
// a number.
bool CD_Present() {
    Cd("open cdaudio");
    Cd("status cdaudio media present");
    return Answered("true");
}

// Without a disc the result is 0, which makes the range test in F_CdTrackLength reject every
// track.
int32_t CD_Number() {
    Cd("open cdaudio");
    if (!CD_Present()) return 0;
    Cd("status cdaudio number of tracks");
    return AnswerNumber();
}

bool CD_Playing() {
    Cd("open cdaudio");
    if (!CD_Present()) return false;
    Cd("status cdaudio mode");
    return Answered("playing");
}

// A stopped disc counts as paused too, so this is not the same as a disc that cd_pause has halted.
bool CD_Paused() {
    Cd("open cdaudio");
    if (!CD_Present()) return false;
    Cd("status cdaudio mode");
    return Answered("paused") || Answered("stopped");
}

// In the tmsf format the position starts with the track, so only the first two characters are
// read: "03:01:20:00" gives track 3. The second character is looked at only when the first is not
// the end of the text.
int32_t CD_Track() {
    Cd("open cdaudio");
    Cd("set cdaudio time format tmsf wait");
    if (!CD_Present()) return 0;
    Cd("status cdaudio position");
    char track[3] = {s_cdAnswer[0], s_cdAnswer[0] ? s_cdAnswer[1] : '\0', '\0'};
    return (int32_t)std::atoi(track);
}

// A number of milliseconds read (when a disc is present) with the time format
// set to `format`, put back to tmsf afterwards.
int32_t CD_Milliseconds(const char* format, const std::string& status) {
    Cd(format);
    int32_t result = 0;
    if (CD_Present()) {
        Cd(status.c_str());
        result = AnswerNumber();
    }
    // Sent whether or not a disc was found, because the format was changed before that test and
    // the track routines count on tmsf.
    Cd("set cdaudio time format tmsf wait");
    return result;
}

// The two-digit field at `at` of an answer longer than `longer`, else 0.
int32_t Field(size_t at, size_t longer) {
    // The caller passes the index of the field's second digit as `longer`, so both characters are
    // known to exist. Field(3, 4) reads characters 3 and 4 and needs at least five.
    if (std::strlen(s_cdAnswer) <= longer) return 0;
    char digits[3] = {s_cdAnswer[at], s_cdAnswer[at + 1], '\0'};
    return (int32_t)std::atoi(digits);
}

void SetCdResult(RValue& result, double value) { SetReal(result, value); }

void F_CdInit(RValue&, CInstance*, CInstance*, int, Args) {
    // Closing first drops a drive that is already open, so the open that follows starts afresh.
    Cd("close cdaudio");
    Cd("open cdaudio");
}
void F_CdPresent(RValue& result, CInstance*, CInstance*, int, Args) { SetCdResult(result, CD_Present()); }
void F_CdNumber(RValue& result, CInstance*, CInstance*, int, Args) { SetCdResult(result, CD_Number()); }
void F_CdPlaying(RValue& result, CInstance*, CInstance*, int, Args) { SetCdResult(result, CD_Playing()); }
void F_CdPaused(RValue& result, CInstance*, CInstance*, int, Args) { SetCdResult(result, CD_Paused()); }
void F_CdTrack(RValue& result, CInstance*, CInstance*, int, Args) { SetCdResult(result, CD_Track()); }

void F_CdLength(RValue& result, CInstance*, CInstance*, int, Args) {
    Cd("open cdaudio");
    SetCdResult(result, CD_Milliseconds("set cdaudio time format ms wait", "status cdaudio length wait"));
}

void F_CdTrackLength(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    const int32_t track = ArgInt32(argc, args, 0);
    Cd("open cdaudio");
    // Tracks count from 1. The test comes before any change of time format, so a rejected track
    // leaves the format as it was.
    if (track < 1 || track > CD_Number()) return SetCdResult(result, 0);
    SetCdResult(result, CD_Milliseconds("set cdaudio time format milliseconds wait",
                                        "status cdaudio length track " + std::to_string(track)));
}

void F_CdPosition(RValue& result, CInstance*, CInstance*, int, Args) {
    Cd("open cdaudio");
    SetCdResult(result, CD_Milliseconds("set cdaudio time format milliseconds wait", "status cdaudio position"));
}

void F_CdTrackPosition(RValue& result, CInstance*, CInstance*, int, Args) {
    Cd("open cdaudio");
    Cd("set cdaudio time format tmsf wait");
    if (!CD_Present()) return SetCdResult(result, 0);
    Cd("status cdaudio position");
    // A tmsf answer is track, minutes, seconds and frames, two digits each: "02:01:30:00" gives 1
    // minute and 30 seconds, hence 90000. The frames are ignored, so the result is in whole
    // seconds.
    const int32_t minutes = Field(3, 4), seconds = Field(6, 7);
    SetCdResult(result, (minutes * 60.0 + seconds) * 1000.0);
}

void F_CdPlay(RValue&, CInstance*, CInstance*, int argc, Args args) {
    int32_t first = ArgInt32(argc, args, 0);
    const int32_t last = ArgInt32(argc, args, 1);
    if (!CD_Present()) return;
    Cd("set cdaudio time format tmsf wait");
    // An empty range plays nothing. It is tested before `first` is raised to 1, so a range such as
    // 0 to 0 passes here and goes on with first at 1 and last at 0.
    if (last < first) return;
    if (first < 1) first = 1;
    // In tmsf a bare number is the start of a track, so tracks 2 to 3 are sent as "from 2 to 4".
    // After the disc's last track there is no next start to name, and the end is left out.
    if (last >= CD_Number())
        Cd("play cdaudio from %d", first);
    else
        Cd("play cdaudio from %d to %d", first, last + 1);  // to the end of the last track
}

// The command is a template argument, so one handler serves stop, pause and resume. Such an
// argument must be a named array and not a string literal, hence the constants below.
template <const char* Command>
void F_CdWhenPresent(RValue&, CInstance*, CInstance*, int, Args) {
    if (CD_Present()) Cd(Command);
}
constexpr char kStop[] = "stop cdaudio", kPause[] = "pause cdaudio", kResume[] = "play cdaudio";

void F_CdSetPosition(RValue&, CInstance*, CInstance*, int argc, Args args) {
    const int32_t milliseconds = ArgInt32(argc, args, 0);
    if (!CD_Present()) return;
    Cd("set cdaudio time format milliseconds wait");
    // A playing disc goes on from the new place, while one that is not playing is only moved
    // there. CD_Playing sends queries of its own but leaves the time format alone.
    Cd(CD_Playing() ? "play cdaudio from %d" : "seek cdaudio to %d", milliseconds);
    Cd("set cdaudio time format tmsf");
}

void F_CdSetTrackPosition(RValue&, CInstance*, CInstance*, int argc, Args args) {
    const int32_t milliseconds = ArgInt32(argc, args, 0);
    if (!CD_Present()) return;
    const int32_t track = CD_Track();
    // Track 0 means that the position gave no usable number, so there is no track to build a place
    // from.
    if (track <= 0) return;
    char place[64];
    // Splits the time into minutes and seconds behind the current track: 95000 ms in track 3 gives
    // "3:1:35". What is left below one second is dropped.
    snprintf(place, sizeof place, "%d:%d:%d", track, milliseconds / 60000, (milliseconds % 60000) / 1000);
    Cd("set cdaudio time format tmsf wait");
    Cd(CD_Playing() ? "play cdaudio from %s" : "seek cdaudio to %s", place);
    Cd("set cdaudio time format tmsf");
}

template <bool Open>
void F_CdDoor(RValue&, CInstance*, CInstance*, int, Args) {
    Cd("open cdaudio");
    Cd(Open ? "set cdaudio door open" : "set cdaudio door closed");
}

// The service's answer text; a command that answers nothing, or fails,
// gives "".
void F_MciCommand(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    // A buffer of its own, larger than the CD one, so a raw command does not disturb the answer
    // that the CD routines share.
    char answer[256] = {};
    const char* command = ArgString(argc, args, 0);
    audio::Media().Send(command ? command : "", answer, sizeof answer);
    ZZCreateString(result, answer);
}

}  // namespace

std::span<const BuiltinRow> SoundLegacyBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"sound_play", F_SoundPlay<false>, 1, 0},
        {"sound_loop", F_SoundPlay<true>, 1, 0},
        {"sound_stop", F_SoundStop, 1, 0},
        {"sound_stop_all", F_SoundStopAll, 0, 0},
        {"sound_isplaying", F_SoundIsPlaying, 1, 0},
        {"sound_volume", F_SoundVolume, 2, 0},
        {"sound_fade", F_SoundFade, 3, 0},
        {"sound_pan", F_SoundLoadOnly, 2, 0},
        {"sound_background_tempo", F_SoundNothing, 1, 0},
        {"sound_global_volume", F_SoundGlobalVolume, 1, 0},
        {"sound_set_search_directory", F_SoundNothing, 1, 0},
        {"sound_effect_set", F_SoundLoadOnly, 2, 1},
        {"sound_effect_chorus", F_SoundLoadOnly, 8, 1},
        {"sound_effect_compressor", F_SoundLoadOnly, 7, 1},
        {"sound_effect_echo", F_SoundLoadOnly, 6, 1},
        {"sound_effect_flanger", F_SoundLoadOnly, 8, 1},
        {"sound_effect_gargle", F_SoundLoadOnly, 3, 1},
        {"sound_effect_equalizer", F_SoundLoadOnly, 4, 1},
        {"sound_effect_reverb", F_SoundLoadOnly, 5, 1},
        {"sound_3d_set_sound_position", F_SoundLoadOnly, 4, 1},
        {"sound_3d_set_sound_velocity", F_Sound3DLoadOnly, 4, 1},
        {"sound_3d_set_sound_distance", F_Sound3DLoadOnly, 3, 1},
        {"sound_3d_set_sound_cone", F_Sound3DLoadOnly, 7, 1},
        {"cd_init", F_CdInit, 0, 1},
        {"cd_present", F_CdPresent, 0, 1},
        {"cd_number", F_CdNumber, 0, 1},
        {"cd_playing", F_CdPlaying, 0, 1},
        {"cd_paused", F_CdPaused, 0, 1},
        {"cd_track", F_CdTrack, 0, 1},
        {"cd_length", F_CdLength, 0, 1},
        {"cd_track_length", F_CdTrackLength, 1, 1},
        {"cd_position", F_CdPosition, 0, 1},
        {"cd_track_position", F_CdTrackPosition, 0, 1},
        {"cd_play", F_CdPlay, 2, 1},
        {"cd_stop", F_CdWhenPresent<kStop>, 0, 1},
        {"cd_pause", F_CdWhenPresent<kPause>, 0, 1},
        {"cd_resume", F_CdWhenPresent<kResume>, 0, 1},
        {"cd_set_position", F_CdSetPosition, 1, 1},
        {"cd_set_track_position", F_CdSetTrackPosition, 1, 1},
        {"cd_open_door", F_CdDoor<true>, 0, 1},
        {"cd_close_door", F_CdDoor<false>, 0, 1},
        {"MCI_command", F_MciCommand, 1, 1},
    };
    // The array is static, so the span stays valid after the return.
    return rows;
}
