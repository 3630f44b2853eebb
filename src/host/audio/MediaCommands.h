// The media-command service: devices driven by text commands ("open \"x.mp3\"
// type mpegvideo alias MediaFile1", "play MediaFile1 repeat", "status
// MediaFile1 mode", ...) that answer with text and an error code. The older
// sound layer plays its music through it and scripts reach it with
// MCI_command. Its own backend (media/) plays MP3 files through the audio
// device and has a "cdaudio" device of a machine whose drive holds no disc;
// another can be installed to record or script the commands.
#pragma once
#include <cstdint>
#include <string>

namespace audio {

// Error codes of the service; 0 is success.
enum MediaError : int32_t {
    kMediaOk = 0,
    kMediaBadDevice = 257,        // no open device of that name
    kMediaUnknownKeyword = 259,   // a word the command does not take
    kMediaUnknownCommand = 261,   // a verb no device knows
    kMediaBadInteger = 270,       // a number that is not one
    kMediaMissingArgument = 273,  // a keyword without its value
    kMediaUnsupported = 274,      // the device cannot do that
    kMediaFileNotFound = 275,     // the file is missing or cannot be decoded
    kMediaNotReady = 276,         // no disc in the drive
    kMediaOutOfRange = 282,       // a number beyond the device's range
    kMediaDuplicateAlias = 289,   // the alias names an open device already
    kMediaBadName = 290,          // a name holding a quote, or empty
};

class MediaCommands {
public:
    virtual ~MediaCommands() = default;
    // Runs one command; its answer goes into answer (at most size - 1
    // characters and a NUL; "" when it has none). The error code.
    virtual int32_t Send(const char* command, char* answer, int32_t size) = 0;
    // The text of an error code into text (size bytes, NUL-terminated).
    virtual void ErrorText(int32_t error, char* text, int32_t size) = 0;
};

// The service in use: the built-in one unless another was installed.
MediaCommands& Media();
// Installs another service (null restores the built-in one); the caller keeps it.
void SetMedia(MediaCommands* media);
// The rule a file must pass before the built-in service opens it: the path
// to open, or "" to refuse (the game bundle's, which the application
// installs). Without one, paths are used as given.
extern std::string (*g_MediaPathRule)(const char* path);
// Closes every device of the built-in service (music stops, sources and
// decoders are given back).
void Media_CloseAll();

}  // namespace audio
