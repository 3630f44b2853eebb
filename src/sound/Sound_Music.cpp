#include "sound/Sound_Music.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Console.h"
#include "base/Text.h"
#include "host/audio/MediaCommands.h"
#include "io/LoadSave.h"
#include "sound/Audio_Main.h"

namespace {

constexpr int32_t kErrorTextBytes = 1024;

// The piece the game plays and its fade.
struct MusicRun {
    int32_t alias = 0;  // the open piece is "MediaFile<alias>"; 0 when none
    float volume = 1.0f;
    float volumeStep = 0.0f;
    int32_t fadeFrames = 0;
};
MusicRun s_music;

// Sends the command; on failure prints the message, whose last %s is the
// service's error text (the first, when there are two, is `subject`).
bool Send(const std::string& command, const char* failure, const char* subject = nullptr, char* answer = nullptr,
          int32_t answerBytes = 0) {
    audio::MediaCommands& media = audio::Media();
    const int32_t error = media.Send(command.c_str(), answer, answerBytes);
    if (error == audio::kMediaOk) return true;
    char text[kErrorTextBytes] = "";
    media.ErrorText(error, text, sizeof text);
    if (subject)
        g_ReleaseConsole->Output(failure, subject, text);
    else
        g_ReleaseConsole->Output(failure, text);
    return false;
}

// "status MediaFile<n> mode"; "" when it fails.
std::string Mode() {
    char answer[kErrorTextBytes] = "";
    Send(StringPrintf("status MediaFile%d mode", s_music.alias), "error getting mp3 status - %s\n", nullptr, answer, sizeof answer);
    return answer;
}

// The file beside the game, by the read rule; an absolute name is tried as
// given (the rule still decides).
std::string MusicPath(const char* file) {
    char path[PATH_MAX];
    if (LoadSave_BundlePath(path, sizeof path, file)) return path;
    if (file[0] == '/' || file[0] == '\\') return file;
    return std::string(LoadSave_GetBundleDirectory()) + "/" + file;
}

}  // namespace

void Music_Play(const char* file, bool loop) {
    if (!file) return;
    const std::string path = MusicPath(file);
    if (std::strchr(path.c_str(), '"')) {
        // The name would end the quoted word of the command and add words.
        char text[kErrorTextBytes] = "";
        audio::Media().ErrorText(audio::kMediaBadName, text, sizeof text);
        g_ReleaseConsole->Output("error opening mp3 file %s - %s\n", path.c_str(), text);
        return;
    }
    ++s_music.alias;
    const char* name = path.c_str();
    Send(StringPrintf("open \"%s\" type mpegvideo alias MediaFile%d", name, s_music.alias), "error opening mp3 file %s - %s\n",
         name);
    Send(StringPrintf("set MediaFile%d time format milliseconds", s_music.alias), "error opening set file time format for %s - %s\n",
         name);
    Send(StringPrintf("set MediaFile%d seek exactly on", s_music.alias), "error opening set file seek exactly for %s - %s\n", name);
    Send(StringPrintf(loop ? "play MediaFile%d repeat" : "play MediaFile%d", s_music.alias), "error playing file for %s - %s\n",
         name);
    Music_SetVolume(s_music.volume);
}

bool Music_IsActive() {
    const std::string mode = Mode();
    return mode == "playing" || mode == "paused";
}

bool Music_IsPlaying() { return s_music.alias != 0 && Mode() == "playing"; }

void Music_Stop() {
    if (s_music.alias == 0) return;
    if (Music_IsActive()) {
        Send(StringPrintf("seek MediaFile%d to start", s_music.alias), "error stopping mp3 file seeking - %s\n");
        Send(StringPrintf("stop MediaFile%d", s_music.alias), "error stopping mp3 - %s\n");
    }
    // A piece that reached its end is closed too, giving its device back.
    Send(StringPrintf("close MediaFile%d", s_music.alias), "error closing mp3 - %s\n");
    s_music.alias = 0;
}

void Music_SetVolume(float volume) {
    if (s_music.alias == 0) return;
    volume = std::clamp(volume, 0.0f, 1.0f);
    const int32_t thousandths = (int32_t)(volume * 1000.0f);
    const std::string command = StringPrintf("setaudio MediaFile%d volume to %d", s_music.alias, thousandths);
    audio::MediaCommands& media = audio::Media();
    if (const int32_t error = media.Send(command.c_str(), nullptr, 0)) {
        char text[kErrorTextBytes] = "";
        media.ErrorText(error, text, sizeof text);
        g_ReleaseConsole->Output("error setting mp3 volume to %g(%d) - %s\n", (double)volume, thousandths, text);
    }
}

void Music_StartFade(float volume, int32_t frames) {
    s_music.fadeFrames = std::max(frames, 1);
    s_music.volumeStep = (volume - s_music.volume) / (float)s_music.fadeFrames;
}

void Music_Tick() {
    if (s_music.fadeFrames > 0) {
        --s_music.fadeFrames;
        s_music.volume = std::clamp(s_music.volume + s_music.volumeStep, 0.0f, 1.0f);
        Music_SetVolume(s_music.volume);
    }
    // A piece that ended is closed at once: its device and decoder go back.
    if (s_music.alias != 0 && !Music_IsActive()) Music_Stop();
}

void Music_Reset() {
    Music_Stop();
    s_music = MusicRun{};
}
