// The built-in media-command service: "mpegvideo" devices over MP3 files and
// a "cdaudio" drive without a disc. Commands are words separated by spaces,
// a quoted word keeping its spaces; verbs, device types and keywords compare
// without case, "wait" and "notify" are accepted anywhere and change nothing.
#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/MediaCommands.h"
#include "host/audio/media/Mp3Stream.h"

namespace audio {

namespace {

using Words = std::vector<std::string>;

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
// 127 become where char is signed.
std::string Lower(std::string text) {
    for (char& c : text) c = (char)std::tolower((unsigned char)c);
    return text;
}

// The command's words; false for a quote left open.
bool Split(const char* command, Words& words) {
    for (const char* at = command; *at;) {
        if (*at == ' ' || *at == '\t') {
            ++at;
            continue;
        }
        std::string word;
        // A quote opens a quoted word only at a word's start; inside a word it is an ordinary
        // character. An empty pair of quotes yields an empty word, which Open later has to deal
        // with.
        if (*at == '"') {
            const char* end = std::strchr(at + 1, '"');
            if (!end) return false;
            word.assign(at + 1, end);
            at = end + 1;
        } else {
            while (*at && *at != ' ' && *at != '\t') word += *at++;
        }
        // Dropping these two here lets the later code rely on word positions: "play wait a repeat"
        // becomes play, a, repeat, with the device name at index 1.
        if (!Same(word, "wait") && !Same(word, "notify")) words.push_back(word);
    }
    return true;
}

bool ReadNumber(const std::string& word, int64_t& number) {
    if (word.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error would otherwise reject a
    // good number.
    errno = 0;
    long long value = std::strtoll(word.c_str(), &end, 10);
    // The whole word must be used up: "12x" stops at the x and fails. On failure number keeps its
    // old value.
    if (*end || errno) return false;
    number = value;
    return true;
}

void Answer(char* answer, int32_t size, const std::string& text) {
    if (!answer || size <= 0) return;
    // One byte is kept for the NUL: "false" into a buffer of size 4 arrives as "fal". Longer
    // answers are cut without an error.
    const size_t n = std::min(text.size(), (size_t)size - 1);
    std::memcpy(answer, text.data(), n);
    answer[n] = '\0';
}

// The words from `from` on, as one text with single spaces ("media present").
std::string Rest(const Words& words, size_t from) {
    std::string text;
    for (size_t i = from; i < words.size(); ++i) text.append(text.empty() ? "" : " ").append(Lower(words[i]));
    return text;
}

// A drive that holds no disc: it opens and closes, its door moves and its
// time format is kept; everything that needs a disc answers "not ready".
struct CdDrive {
    bool open = false;
    bool doorOpen = false;
    std::string timeFormat = "msf";

    // Run in BuiltInMedia calls this only while the drive is open. The verb comes in lower case
    // and Rest lowers the other words, so plain comparisons are enough.
    int32_t Run(const std::string& verb, const Words& words, std::string& answer) {
        const std::string rest = Rest(words, 2);
        if (verb == "status") {
            if (rest == "media present" || rest == "ready") return answer = "false", kMediaOk;
            if (rest == "mode") return answer = doorOpen ? "open" : "not ready", kMediaOk;
            if (rest == "time format") return answer = timeFormat, kMediaOk;
            // The two rfind calls are prefix tests, so "length track 3" matches whatever follows
            // the prefix.
            if (rest == "number of tracks" || rest == "position" || rest == "length" || rest == "current track" ||
                rest.rfind("length track ", 0) == 0 || rest.rfind("position track ", 0) == 0)
                return kMediaNotReady;
            return kMediaUnknownKeyword;
        }
        if (verb == "set") {
            // The comma expression stores the comparison's result first, then returns success:
            // "door closed" stores false.
            if (rest == "door open" || rest == "door closed") return doorOpen = rest == "door open", kMediaOk;
            static const char* const kFormats[] = {"tmsf", "msf", "ms", "milliseconds"};
            // The format is kept in the spelling it was set with, so after "ms" the status query
            // answers "ms" and not "milliseconds".
            for (const char* format : kFormats)
                if (rest == std::string("time format ") + format) return timeFormat = format, kMediaOk;
            return kMediaUnknownKeyword;
        }
        if (verb == "play" || verb == "seek" || verb == "stop" || verb == "pause" || verb == "resume")
            return kMediaNotReady;
        return kMediaUnknownCommand;
    }
};

// Owns the stream, so erasing the device from the map destroys its decoder too. The id is only
// reported by open; commands find a device by its alias.
struct FileDevice {
    int32_t id = 0;
    std::unique_ptr<Mp3Stream> stream;
};

// play [from n] [repeat], stop, pause, resume, seek to start|end|n, set time
// format / seek exactly, status mode|length|position|volume|ready|time
// format, setaudio volume to n (0 ... 1000).
int32_t RunFile(Mp3Stream& stream, const std::string& verb, const Words& words, std::string& answer) {
    const std::string rest = Rest(words, 2);
    int64_t number = 0;
    if (verb == "play") {
        bool repeat = false;
        // Options may come in either order. With "play a from 1500 repeat" the step at "from"
        // moves i on to 1500, and the loop then goes on to "repeat".
        for (size_t i = 2; i < words.size(); ++i) {
            if (Same(words[i], "repeat")) {
                repeat = true;
            } else if (Same(words[i], "from")) {
                if (++i >= words.size()) return kMediaMissingArgument;
                if (!ReadNumber(words[i], number)) return kMediaBadInteger;
                // The end itself is a valid position: in a stream of 3000 ms, 3000 passes and 3001
                // does not.
                if (number < 0 || number > stream.LengthMilliseconds()) return kMediaOutOfRange;
                stream.Seek(number);
            } else {
                return kMediaUnknownKeyword;
            }
        }
        stream.Play(repeat);
        return kMediaOk;
    }
    if (verb == "stop" || verb == "pause" || verb == "resume") {
        if (!rest.empty()) return kMediaUnknownKeyword;
        verb == "stop" ? stream.Stop() : verb == "pause" ? stream.Pause() : stream.Resume();
        return kMediaOk;
    }
    if (verb == "seek") {
        // The form is exactly four words: seek, device, to, target. Too few is a missing argument;
        // a fifth word or another word in place of "to" is an unknown keyword.
        if (words.size() != 4 || !Same(words[2], "to")) return words.size() < 4 ? kMediaMissingArgument : kMediaUnknownKeyword;
        if (Same(words[3], "start")) return stream.Seek(0), kMediaOk;
        if (Same(words[3], "end")) return stream.Seek(stream.LengthMilliseconds()), kMediaOk;
        if (!ReadNumber(words[3], number)) return kMediaBadInteger;
        if (number < 0 || number > stream.LengthMilliseconds()) return kMediaOutOfRange;
        return stream.Seek(number), kMediaOk;
    }
    if (verb == "set") {
        // Positions and lengths are already in milliseconds, so there is nothing to change.
        if (rest == "time format milliseconds" || rest == "time format ms") return kMediaOk;
        if (rest == "seek exactly on" || rest == "seek exactly off") return kMediaOk;
        // A time format of another kind, such as "time format tmsf", is understood but
        // unsupported; anything else is an unknown keyword.
        return rest.rfind("time format ", 0) == 0 ? kMediaUnsupported : kMediaUnknownKeyword;
    }
    if (verb == "status") {
        if (rest == "mode") return answer = stream.Mode(), kMediaOk;
        if (rest == "length") return answer = std::to_string(stream.LengthMilliseconds()), kMediaOk;
        if (rest == "position") return answer = std::to_string(stream.PositionMilliseconds()), kMediaOk;
        if (rest == "volume") return answer = std::to_string(stream.Volume()), kMediaOk;
        if (rest == "ready") return answer = "true", kMediaOk;
        if (rest == "time format") return answer = "milliseconds", kMediaOk;
        return kMediaUnknownKeyword;
    }
    if (verb == "setaudio") {
        if (words.size() < 5) return kMediaMissingArgument;
        if (!Same(words[2], "volume") || !Same(words[3], "to") || words.size() != 5) return kMediaUnknownKeyword;
        if (!ReadNumber(words[4], number)) return kMediaBadInteger;
        // Checking the 64-bit value before the cast below means narrowing cannot turn a huge
        // number into a valid volume.
        if (number < 0 || number > 1000) return kMediaOutOfRange;
        return stream.SetVolume((int32_t)number), kMediaOk;
    }
    return kMediaUnknownCommand;
}

// Holds the open devices and routes each command: Send passes the text to Run, which splits it,
// handles open and close itself and hands other verbs to the drive or to the file device of that
// alias.
class BuiltInMedia : public MediaCommands {
public:
    int32_t Send(const char* command, char* answer, int32_t size) override {
        std::string text;
        const int32_t error = Run(command ? command : "", text);
        // On an error the caller's buffer gets an empty text, so no stale answer is left in it.
        Answer(answer, size, error == kMediaOk ? text : "");
        return error;
    }

    void ErrorText(int32_t error, char* text, int32_t size) override { Answer(text, size, TextOf(error)); }

    void CloseAll() {
        // Clearing the map destroys every stream. The drive returns to its defaults, door and time
        // format included, while m_nextId runs on, so ids are not reused.
        m_files.clear();
        m_cd = CdDrive();
    }

private:
    static const char* TextOf(int32_t error) {
        switch (error) {
        case kMediaOk: return "The command completed.";
        case kMediaBadDevice: return "The device is not open or is not known.";
        case kMediaUnknownKeyword: return "The command holds a word the device does not take.";
        case kMediaUnknownCommand: return "The command is not known.";
        case kMediaBadInteger: return "A number in the command is not a whole number.";
        case kMediaMissingArgument: return "The command lacks a value it needs.";
        case kMediaUnsupported: return "The device cannot do that.";
        case kMediaFileNotFound: return "The file cannot be found or is not an MP3 file.";
        case kMediaNotReady: return "The device is not ready: there is no disc in the drive.";
        case kMediaOutOfRange: return "A value in the command is out of range.";
        case kMediaDuplicateAlias: return "The alias names a device that is open already.";
        case kMediaBadName: return "The file name is empty or holds a quote.";
        default: return "Unknown error.";
        }
    }

    int32_t Run(const char* command, std::string& answer) {
        Words words;
        // An open quote is reported before the verb is even looked at.
        if (!Split(command, words)) return kMediaBadName;
        if (words.empty()) return kMediaUnknownCommand;
        const std::string verb = Lower(words[0]);
        if (words.size() < 2) return kMediaMissingArgument;
        if (verb == "open") return Open(words, answer);
        if (verb == "close") return Close(words[1]);
        // The drive is matched before the map; Open refuses its name as an alias, so no file
        // device can be hidden behind it.
        if (Same(words[1], "cdaudio")) return m_cd.open ? m_cd.Run(verb, words, answer) : kMediaBadDevice;
        auto found = m_files.find(Lower(words[1]));
        if (found == m_files.end()) return kMediaBadDevice;
        return RunFile(*found->second.stream, verb, words, answer);
    }

    int32_t Open(const Words& words, std::string& answer) {
        if (Same(words[1], "cdaudio")) {
            if (words.size() > 2) return kMediaUnknownKeyword;
            m_cd.open = true;
            return answer = '1', kMediaOk;
        }
        // Without an alias the file name serves as one: after "open song.mp3" the device is
        // addressed as song.mp3.
        std::string alias = words[1], type;
        for (size_t i = 2; i < words.size(); ++i) {
            if (Same(words[i], "shareable")) continue;
            if (!Same(words[i], "type") && !Same(words[i], "alias")) return kMediaUnknownKeyword;
            if (i + 1 >= words.size()) return kMediaMissingArgument;
            (Same(words[i], "type") ? type : alias) = words[i + 1];
            ++i;
        }
        const std::string& file = words[1];
        // The length test comes first because size() - 4 would wrap around for a shorter name.
        const bool mp3Name = file.size() >= 4 && Same(file.substr(file.size() - 4), ".mp3");
        // The extension counts only when no type is given; with an accepted type any file name
        // passes.
        if (type.empty() ? !mp3Name : !Same(type, "mpegvideo") && !Same(type, "mpegaudio")) return kMediaUnsupported;
        if (file.empty() || alias.empty()) return kMediaBadName;
        // "all" and "cdaudio" have meanings of their own in the other commands. Ruling out an
        // existing alias here also guarantees that the map insertion below makes a new entry and
        // never replaces a playing stream.
        if (Same(alias, "cdaudio") || Same(alias, "all") || m_files.count(Lower(alias))) return kMediaDuplicateAlias;
        // A path refused by the rule comes back empty and is answered just like a missing file.
        const std::string path = g_MediaPathRule ? g_MediaPathRule(file.c_str()) : file;
        std::unique_ptr<Mp3Stream> stream = path.empty() ? nullptr : Mp3Stream::Open(path.c_str());
        if (!stream) return kMediaFileNotFound;
        // The entry is made only once the stream exists, since Run dereferences the stream of any
        // device it finds.
        FileDevice& device = m_files[Lower(alias)];
        device.id = m_nextId++;
        device.stream = std::move(stream);
        return answer = std::to_string(device.id), kMediaOk;
    }

    int32_t Close(const std::string& name) {
        // Closes the drive as well and succeeds even when nothing is open.
        if (Same(name, "all")) return CloseAll(), kMediaOk;
        if (Same(name, "cdaudio")) {
            if (!m_cd.open) return kMediaBadDevice;
            // Only the flag is cleared: door state and time format last until the next open,
            // unlike after "close all".
            m_cd.open = false;
            return kMediaOk;
        }
        return m_files.erase(Lower(name)) ? kMediaOk : kMediaBadDevice;
    }

    std::map<std::string, FileDevice> m_files;  // by alias, lower case
    CdDrive m_cd;
    int32_t m_nextId = 2;  // 1 is the drive's
};

// Never destroyed: devices still open at exit keep their threads joinable
// only until Media_CloseAll, which the audio shut-down calls.
BuiltInMedia& BuiltIn() {
    static BuiltInMedia* const media = new BuiltInMedia;
    return *media;
}
// Null stands for the built-in service. An installed one is borrowed and must outlive its use
// here.
MediaCommands* g_media = nullptr;

}  // namespace

std::string (*g_MediaPathRule)(const char* path) = nullptr;

MediaCommands& Media() { return g_media ? *g_media : BuiltIn(); }
void SetMedia(MediaCommands* media) { g_media = media; }
// Goes to the built-in service directly, so its devices are closed even while another service is
// installed.
void Media_CloseAll() { BuiltIn().CloseAll(); }

}  // namespace audio
