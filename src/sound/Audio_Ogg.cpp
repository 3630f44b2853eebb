#include "sound/Audio_Ogg.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Console.h"
#include "base/RValue.h"
#include "host/Clock.h"
#include "host/OpenFile.h"
#include "host/audio/AudioDevice.h"
#include "io/LoadSave.h"
#include "sound/Audio_Class.h"
#include "sound/Audio_Main.h"
#include "sound/Audio_OggCheck.h"

COggAudio g_OggAudio;

namespace {

constexpr int32_t kCycleMilliseconds = 16;
constexpr size_t kMessageRoom = 2047;
constexpr size_t kMessageLine = 255;
constexpr int32_t kOvEinval = -131;

audio::AudioDevice& Device() { return audio::Device(); }

// ---- Reading Ogg bytes held in memory ----
// The data source is the channel: its asset's compressed bytes and its own
// read position.

size_t MemoryRead(void* destination, size_t itemSize, size_t itemCount, void* source) {
    auto* channel = static_cast<SOggChannel*>(source);
    const CAudioAsset* asset = channel->asset;
    int64_t left = (int64_t)asset->compressedLength - (int64_t)channel->readPosition;
    int64_t wanted = (int64_t)(itemSize * itemCount);
    int64_t n = wanted < left ? wanted : left;
    if (n <= 0) return 0;
    memcpy(destination, asset->compressedData + channel->readPosition, (size_t)n);
    channel->readPosition += (uint32_t)n;
    return (size_t)n;
}

int MemorySeek(void* source, ogg_int64_t offset, int origin) {
    auto* channel = static_cast<SOggChannel*>(source);
    uint32_t length = channel->asset->compressedLength;
    uint32_t low = (uint32_t)offset;
    uint32_t position = 0;
    switch (origin) {
    case SEEK_SET: position = low; break;
    case SEEK_CUR: position = channel->readPosition + low; break;
    case SEEK_END: position = length - low; break;
    default: return -1;
    }
    // Unsigned, so a move before the start lands past the end too.
    if (position > length) {
        channel->readPosition = length;
        return -1;
    }
    channel->readPosition = position;
    return 0;
}

int MemoryClose(void*) { return 0; }

long MemoryTell(void* source) { return (long)static_cast<SOggChannel*>(source)->readPosition; }

const ov_callbacks kMemoryCallbacks = {MemoryRead, MemorySeek, MemoryClose, MemoryTell};

// Headers the decoder could not survive are refused as it refuses a bad
// header.
bool MemoryHeadersSafe(const CAudioAsset& asset) {
    size_t at = 0;
    return Ogg_HeadersSafe([&](uint8_t* into, size_t room) {
        const size_t n = std::min<size_t>(room, asset.compressedLength - at);
        memcpy(into, asset.compressedData + at, n);
        at += n;
        return n;
    });
}

// Decoded bytes of one sample frame.
int32_t FrameBytes(const vorbis_info* info) { return info && info->channels == 1 ? 2 : 4; }

}  // namespace

bool Ogg_ResolvePath(CAudioAsset* asset, char* path, int32_t room) {
    if (!LoadSave_BundlePath(path, room, asset->fileName.c_str())) return false;
    if (!LoadSave_BundleFileExists(asset->fileName.c_str())) return false;
    asset->resolvedPath = path;
    return true;
}

// ---- Channels ----

SOggChannel::SOggChannel() { memset(&vf, 0, sizeof vf); }

void SOggChannel::Init(int32_t sourceName) {
    source = (uint32_t)sourceName;
    Audio_CheckError("SOggChannel before alGenBuffers");
    Device().GenBuffers(2, buffers);
    Audio_CheckError("SOggChannel alGenBuffers");
    buffersMade = 1;
    pcmBlock = new uint8_t[2 * OGG_CHUNK_BYTES];
    pcm[0] = pcmBlock;
    pcm[1] = pcmBlock + OGG_CHUNK_BYTES;
}

void SOggChannel::Free() {
    if (buffersMade) {
        Device().DeleteBuffer(buffers[0]);
        Device().DeleteBuffer(buffers[1]);
        buffersMade = 0;
    }
    delete[] pcmBlock;
    pcmBlock = nullptr;
    pcm[0] = pcm[1] = nullptr;
    Close();
}

void SOggChannel::Close() {
    if (opened) ov_clear(&vf);
    memset(&vf, 0, sizeof vf);
    opened = false;
    info = nullptr;
}

bool SOggChannel::Open(COggThread* messages) {
    Close();
    if (asset->streamed) {
        FILE* file = OpenFileUTF8(asset->resolvedPath.c_str(), "rb");
        if (!file) {
            if (messages) messages->QueueMessage("Could not open Ogg file %s\n", asset->resolvedPath.c_str());
            return false;
        }
        const bool safe = Ogg_HeadersSafe([file](uint8_t* into, size_t room) { return fread(into, 1, room, file); });
        // From here the decoder owns the file, unless it refuses it.
        int result = safe && fseek(file, 0, SEEK_SET) == 0 ? ov_open(file, &vf, nullptr, 0) : OV_EBADHEADER;
        if (result != 0) {
            fclose(file);
            memset(&vf, 0, sizeof vf);
            if (messages) messages->QueueMessage("ov_open error %d\n", result);
            return false;
        }
    } else {
        readPosition = 0;
        if (!asset->compressedData) return false;
        int result = MemoryHeadersSafe(*asset) ? ov_open_callbacks(this, &vf, nullptr, 0, kMemoryCallbacks)
                                               : OV_EBADHEADER;
        if (result != 0) {
            memset(&vf, 0, sizeof vf);
            if (messages) messages->QueueMessage("ov_open_callbacks error %d\n", result);
            return false;
        }
    }
    opened = true;
    return true;
}

int32_t Ogg_DecodeChunk(SOggChannel& channel, bool loop, std::string* failure) {
    uint8_t* destination = channel.pcm[channel.currentHalf];
    channel.currentHalf ^= 1;
    int32_t filled = 0;
    char text[kMessageLine + 1];
    // Set by a rewind, cleared by the samples after it: a second end with
    // nothing between is a stream that has no samples to loop over.
    bool rewoundWithoutSamples = false;
    while (filled < OGG_CHUNK_BYTES) {
        int bitstream = 0;
        long got = ov_read(&channel.vf, (char*)destination + filled, OGG_CHUNK_BYTES - filled, &bitstream);
        if (got > 0) {
            filled += (int32_t)got;
            rewoundWithoutSamples = false;
        } else if (got < 0) {
            snprintf(text, sizeof text, "ov_read error: %ld\n", got);
            *failure += text;
            return 0;
        } else if (!loop || rewoundWithoutSamples) {
            break;
        } else if (int result = ov_raw_seek(&channel.vf, 0); result != 0) {
            snprintf(text, sizeof text, "ov_raw_seek error %d\n", result);
            *failure += text;
            break;
        } else {
            rewoundWithoutSamples = true;
        }
    }
    return filled;
}

// The decoder's own sample seek searches the pages and then walks their
// packets in loops that a damaged page can make endless (an unknown page
// version was seen to); its raw seek reads on through the data and ends
// with it. So a seek halves a byte range with raw seeks, a bounded number
// of times, and decodes on to the frame, each read taking data or ending
// the seek.
bool Ogg_SeekFrame(SOggChannel& channel, int64_t frame) {
    OggVorbis_File* vf = &channel.vf;
    const vorbis_info* info = ov_info(vf, -1);
    if (!channel.opened || !info || info->channels < 1) return false;
    const int64_t frameBytes = 2 * (int64_t)info->channels;
    // Beyond the stream's length the decoder refuses to move.
    const int64_t total = ov_pcm_total(vf, -1);
    if (frame < 0 || (total >= 0 && frame > total)) return false;
    int64_t low = 0, high = ov_raw_total(vf, -1);
    // Close enough that decoding on costs less than halving further.
    constexpr int64_t kNearBytes = 8192;
    for (int step = 0; step < 64 && high - low > kNearBytes; ++step) {
        const int64_t middle = low + (high - low) / 2;
        const int64_t at = ov_raw_seek(vf, middle) == 0 ? ov_pcm_tell(vf) : -1;
        if (at >= 0 && at <= frame) low = middle;
        else high = middle;
    }
    if (low > 0 && (ov_raw_seek(vf, low) != 0 || ov_pcm_tell(vf) < 0 || ov_pcm_tell(vf) > frame)) low = 0;
    if (low == 0 && ov_raw_seek(vf, 0) != 0) return false;
    uint8_t* scratch = channel.pcm[channel.currentHalf];
    for (int64_t at = ov_pcm_tell(vf); at < frame; at = ov_pcm_tell(vf)) {
        if (at < 0) return false;
        const int64_t want = std::min<int64_t>((frame - at) * frameBytes, OGG_CHUNK_BYTES);
        int bitstream = 0;
        if (ov_read(vf, (char*)scratch, (int)want, &bitstream) <= 0) return false;
    }
    return true;
}

// ---- The stream thread's steps ----

namespace {

void UnqueueAll(SOggChannel& channel) {
    int32_t queued = Device().QuerySource(channel.source, audio::SourceQuery::BuffersQueued);
    for (int32_t i = 0; i < queued; ++i) Device().UnqueueBuffer(channel.source);
}

int64_t MillisecondsToFrame(const SOggChannel& channel, int64_t milliseconds) {
    return milliseconds > 0 && channel.info ? milliseconds * channel.info->rate / 1000 : 0;
}

void StopChannel(SOggChannel& channel) {
    if (channel.state == OGG_IDLE) return;
    Device().SourceStop(channel.source);
    UnqueueAll(channel);
    channel.Close();
    channel.state = OGG_IDLE;
    channel.buffersDone = 0;
}

void ClearBusy(COggThread& thread, SOggChannel& channel) {
    MutexGuard guard(*thread.lock);
    channel.busy = 0;
}

// Decodes the next chunk into the current PCM half and hands it to the
// buffer; the bytes decoded (0 at the end, or after a decode error).
int32_t Refill(COggThread& thread, SOggChannel& channel, uint32_t buffer, bool loop) {
    uint8_t* destination = channel.pcm[channel.currentHalf];
    std::string failure;
    int32_t filled = Ogg_DecodeChunk(channel, loop, &failure);
    if (!failure.empty()) thread.QueueMessage("%s", failure.c_str());
    if (filled > 0) Device().BufferPcm16(buffer, channel.info->channels, destination, filled, channel.info->rate);
    return filled;
}

// Queues the first two chunks and starts the source; false (channel
// stopped) when there was nothing to play.
bool QueueFirstChunks(COggThread& thread, SOggChannel& channel, bool loop) {
    channel.currentHalf = 0;
    if (Refill(thread, channel, channel.buffers[0], loop) <= 0) {
        StopChannel(channel);
        ClearBusy(thread, channel);
        return false;
    }
    int32_t count = Refill(thread, channel, channel.buffers[1], loop) > 0 ? 2 : 1;
    Device().QueueBuffers(channel.source, count, channel.buffers);
    Device().SourcePlay(channel.source);
    return true;
}

void StartChannel(COggThread& thread, SOggChannel& channel, bool loop, int32_t startMilliseconds) {
    if (!channel.asset || !channel.Open(&thread)) {
        // Nothing will ever sound here, so the voice is let go.
        ClearBusy(thread, channel);
        return;
    }
    channel.info = ov_info(&channel.vf, -1);
    if (!channel.info) {
        channel.Close();
        ClearBusy(thread, channel);
        return;
    }
    channel.state = loop ? OGG_LOOPING : OGG_PLAYING;
    channel.buffersDone = 0;
    Device().SetSourceInt(channel.source, audio::SourceInt::Buffer, 0);
    // Without an output every call fails alike; start-up said so once.
    const bool output = Device().HasContext();
    if (int32_t error = Device().GetError(); error && output)
        thread.QueueMessage("AL Error %x detaching buffer\n", error);
    Device().SetSourceInt(channel.source, audio::SourceInt::Looping, 0);
    if (int32_t error = Device().GetError(); error && output)
        thread.QueueMessage("AL Error %x set looping to false\n", error);
    // Whether the start was reached or not, the chunks tell what is left.
    if (startMilliseconds > 0) Ogg_SeekFrame(channel, MillisecondsToFrame(channel, startMilliseconds));
    QueueFirstChunks(thread, channel, loop);
}

void ServiceChannel(COggThread& thread, SOggChannel& channel, bool loop) {
    int32_t processed = Device().QuerySource(channel.source, audio::SourceQuery::BuffersProcessed);
    for (int32_t i = 0; i < processed; ++i) {
        uint32_t buffer = Device().UnqueueBuffer(channel.source);
        ++channel.buffersDone;
        if (channel.state != OGG_ENDED && Refill(thread, channel, buffer, loop) > 0) {
            Device().QueueBuffers(channel.source, 1, &buffer);
        } else {
            channel.state = OGG_ENDED;
        }
    }
    const audio::SourceState sourceState = Device().GetSourceState(channel.source);
    // A source the output refused to start (or that no output exists for)
    // never plays its buffers nor reports them played, so the stream would
    // hold its decoder for good: it ends now, as nothing of it can sound.
    if (sourceState == audio::SourceState::Initial) {
        StopChannel(channel);
        ClearBusy(thread, channel);
        return;
    }
    if (sourceState != audio::SourceState::Stopped) return;
    if (channel.state == OGG_ENDED) {
        StopChannel(channel);
        ClearBusy(thread, channel);
    } else {
        // The source ran dry before its next chunk arrived.
        Device().SourcePlay(channel.source);
    }
}

void SeekChannel(COggThread& thread, SOggChannel& channel, int32_t milliseconds) {
    if (channel.state == OGG_IDLE) return;
    bool wasPaused = Device().GetSourceState(channel.source) == audio::SourceState::Paused;
    Device().SourceStop(channel.source);
    UnqueueAll(channel);
    channel.buffersDone = 0;
    Ogg_SeekFrame(channel, MillisecondsToFrame(channel, milliseconds));
    // An ended stream that is sought has data again.
    bool loop = channel.state == OGG_LOOPING;
    if (channel.state == OGG_ENDED) channel.state = OGG_PLAYING;
    if (!QueueFirstChunks(thread, channel, loop)) return;
    Device().SetSourceFloat(channel.source, audio::SourceFloat::SampleOffset, 0.0f);
    if (wasPaused) Device().SourcePause(channel.source);
}

void StopAllChannels(COggThread& thread) {
    MutexGuard guard(*thread.lock);
    for (int32_t i = 0; i < thread.channelCount; ++i) {
        SOggChannel& channel = thread.channels[i];
        if (channel.state == OGG_IDLE) continue;
        StopChannel(channel);
        channel.busy = 0;
    }
}

// Takes every channel's pending command; true when the thread must end.
bool TakeCommands(COggThread& thread) {
    MutexGuard guard(*thread.lock);
    for (int32_t i = 0; i < thread.channelCount; ++i) {
        SOggChannel& channel = thread.channels[i];
        thread.commandSnapshot[8 * i] = channel.command;
        channel.asset = channel.pendingAsset;
        channel.seekMilliseconds = TruncToInt32(channel.seekSeconds * 1000.0);
        channel.command = 0;
    }
    return thread.stopRequested != 0;
}

void RunCommand(COggThread& thread, SOggChannel& channel, uint8_t command) {
    if (command == 0 && channel.state == OGG_IDLE) return;
    if (((command & OGG_CMD_PLAY) || command == OGG_CMD_STOP) && channel.state != OGG_IDLE) StopChannel(channel);
    // A stop also lets go of a play that was stopped before it started.
    if (command == OGG_CMD_STOP) ClearBusy(thread, channel);
    if (command & OGG_CMD_PLAY) {
        int32_t start = (command & OGG_CMD_SEEK) ? channel.seekMilliseconds : 0;
        StartChannel(thread, channel, (command & OGG_CMD_LOOP) != 0, start);
        // Paused before it started: it starts paused.
        if ((command & OGG_CMD_PAUSED) && channel.state != OGG_IDLE) Device().SourcePause(channel.source);
    } else if (command & OGG_CMD_SEEK) {
        SeekChannel(thread, channel, channel.seekMilliseconds);
    }
    if (channel.state != OGG_IDLE) ServiceChannel(thread, channel, channel.state == OGG_LOOPING);
}

uint32_t OggStreamThread(Thread* self) {
    COggThread& thread = *static_cast<COggThread*>(self->Argument());
    for (;;) {
        int64_t start = Host_ClockMicroseconds();
        // The thread object asks too when it is destroyed without a Stop,
        // as when the program exits in the middle of a step.
        if (TakeCommands(thread) || self->ShouldStop()) break;
        for (int32_t i = 0; i < thread.channelCount; ++i) {
            RunCommand(thread, thread.channels[i], thread.commandSnapshot[8 * i]);
        }
        int64_t elapsed = (Host_ClockMicroseconds() - start) / 1000;
        if (kCycleMilliseconds - elapsed > 0) Host_SleepMilliseconds(kCycleMilliseconds - elapsed);
    }
    StopAllChannels(thread);
    return 0;
}

}  // namespace

// ---- Stream threads ----

bool COggThread::Start(int32_t first, int32_t stride, int32_t count) {
    if (count < 1 || (count - 1) * stride + first >= (int32_t)g_Audio.sources.size()) return false;
    channelCount = count;
    channels = std::make_unique<SOggChannel[]>(count);
    messagePending = 0;
    stopRequested = 0;
    messages[0] = '\0';
    firstSource = first;
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = first + i * stride;
        channels[i].Init((int32_t)g_Audio.sources[index]);
        channels[i].sourceIndex = index;
    }
    commandSnapshot.assign(8 * (size_t)count, 0);
    lock = std::make_unique<Mutex>("OggMutex");
    thread = std::make_unique<Thread>();
    if (thread->Start(OggStreamThread, this)) {
        running = 1;
        return true;
    }
    g_ReleaseConsole->Output("Error %d creating ogg thread\n", (int)thread->LastError());
    Free();
    return false;
}

void COggThread::Stop() {
    if (!running) return;
    {
        MutexGuard guard(*lock);
        stopRequested = 1;
    }
    thread->Wait();
    Free();
}

void COggThread::Free() {
    channels.reset();
    channelCount = 0;
    commandSnapshot.clear();
    lock.reset();
    thread.reset();
    running = 0;
}

void Ogg_QueueText(Mutex& lock, char* messages, uint8_t* pending, const char* format, va_list args) {
    char line[kMessageLine + 1];
    vsnprintf(line, sizeof line, format, args);
    MutexGuard guard(lock);
    *pending = 1;
    size_t used = strlen(messages);
    size_t add = strlen(line);
    if (used + add <= kMessageRoom) memcpy(messages + used, line, add + 1);
}

void COggThread::QueueMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Ogg_QueueText(*lock, messages, &messagePending, format, args);
    va_end(args);
}

void COggThread::FlushMessages() {
    MutexGuard guard(*lock);
    if (!messagePending) return;
    g_ReleaseConsole->Output("(%d): %s", firstSource, messages);
    messages[0] = '\0';
    messagePending = 0;
}

void COggThread::PostPlay(int32_t index, CAudioAsset* asset, bool loop, float offsetSeconds) {
    MutexGuard guard(*lock);
    SOggChannel& channel = channels[index];
    channel.command = loop ? (OGG_CMD_PLAY | OGG_CMD_LOOP) : OGG_CMD_PLAY;
    if (offsetSeconds > 0.0f) {
        channel.command |= OGG_CMD_SEEK;
        channel.seekSeconds = offsetSeconds;
    } else {
        channel.seekSeconds = 0.0f;
    }
    channel.pendingAsset = asset;
    channel.busy = 1;
    channel.buffersDone = 0;
}

void COggThread::MarkPaused(int32_t index, bool paused) {
    MutexGuard guard(*lock);
    SOggChannel& channel = channels[index];
    if (!(channel.command & OGG_CMD_PLAY)) return;
    if (paused) {
        channel.command |= OGG_CMD_PAUSED;
    } else {
        channel.command &= (uint8_t)~OGG_CMD_PAUSED;
    }
}

bool COggThread::IsBusy(int32_t index) {
    MutexGuard guard(*lock);
    return channels[index].busy != 0;
}

// ---- The player ----

void COggAudio::Init(int32_t count, int32_t sourceCount) {
    Shutdown();
    threadCount = count > 0 ? count : 1;
    channelCapacity = sourceCount - sourceCount % threadCount;
    threads = std::make_unique<COggThread[]>(threadCount);
}

COggThread* COggAudio::GetThread(int32_t sourceIndex, int32_t* channel) {
    if (!threads || sourceIndex < 0) return nullptr;
    COggThread& thread = threads[sourceIndex % threadCount];
    *channel = sourceIndex / threadCount;
    if (!thread.running && !thread.Start(sourceIndex % threadCount, threadCount, channelCapacity / threadCount)) {
        return nullptr;
    }
    // A pool that is not a multiple of the thread count leaves its last
    // sources without a channel.
    return *channel < thread.channelCount ? &thread : nullptr;
}

int32_t COggAudio::PlaySound(int32_t sourceIndex, CAudioAsset* asset, bool loop, float offsetSeconds, int32_t group) {
    if (asset->streamed && asset->resolvedPath.empty()) {
        g_ReleaseConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n",
                                 asset->fileName.c_str());
        return -1;
    }
    if (group != -1) {
        COggSyncGroup* found = Group(group);
        if (!found) return -1;
        // The worker keeps each sound at the group position modulo its
        // length, so a sound without samples cannot take part.
        if (asset->totalSamples <= 0) EnsureOggInfo(asset);
        if (asset->totalSamples <= 0) {
            g_ReleaseConsole->Output("Sound %s has no samples, not adding it to the sync group.\n",
                                     asset->fileName.c_str());
            return -1;
        }
        return found->AddSound(asset);
    }
    int32_t channel = sourceIndex / (threadCount > 0 ? threadCount : 1);
    if (COggThread* thread = GetThread(sourceIndex, &channel)) thread->PostPlay(channel, asset, loop, offsetSeconds);
    return channel;
}

void COggAudio::StopSound(int32_t sourceIndex) {
    int32_t channel = 0;
    COggThread* thread = GetThread(sourceIndex, &channel);
    if (!thread) return;
    MutexGuard guard(*thread->lock);
    thread->channels[channel].command = OGG_CMD_STOP;
}

void COggAudio::SetTrackPosition(int32_t sourceIndex, double seconds) {
    int32_t channel = 0;
    COggThread* thread = GetThread(sourceIndex, &channel);
    if (!thread) return;
    MutexGuard guard(*thread->lock);
    thread->channels[channel].command |= OGG_CMD_SEEK;
    thread->channels[channel].seekSeconds = (float)seconds;
}

namespace {

audio::SourceState PoolSourceState(int32_t sourceIndex) {
    if (sourceIndex < 0 || (size_t)sourceIndex >= g_Audio.sources.size()) return audio::SourceState::Initial;
    return Device().GetSourceState(g_Audio.sources[sourceIndex]);
}

}  // namespace

// Pauses or resumes the pool source; a stream not sounding yet has the mark
// set on its pending play instead.
void COggAudio::SetPaused(int32_t sourceIndex, bool pause) {
    audio::SourceState state = PoolSourceState(sourceIndex);
    audio::SourceState from = pause ? audio::SourceState::Playing : audio::SourceState::Paused;
    audio::SourceState to = pause ? audio::SourceState::Paused : audio::SourceState::Playing;
    if (state == from) {
        if (pause) {
            Device().SourcePause(g_Audio.sources[sourceIndex]);
        } else {
            Device().SourcePlay(g_Audio.sources[sourceIndex]);
        }
    } else if (state != to) {
        int32_t channel = 0;
        if (COggThread* thread = GetThread(sourceIndex, &channel)) thread->MarkPaused(channel, pause);
    }
}

SOggChannel* COggAudio::FindChannel(int32_t sourceIndex, int32_t group) {
    if (group != -1) {
        COggSyncGroup* found = Group(group);
        if (!found || !found->channels) return nullptr;
        int32_t added = found->count < found->capacity ? found->count : found->capacity;
        for (int32_t i = 0; i < added; ++i) {
            if (found->channels[i].sourceIndex == sourceIndex) return &found->channels[i];
        }
        return nullptr;
    }
    if (!threads || sourceIndex < 0) return nullptr;
    COggThread& thread = threads[sourceIndex % threadCount];
    return thread.running ? thread.Channel(sourceIndex / threadCount) : nullptr;
}

void COggAudio::Tick(std::vector<std::unique_ptr<CSoundInstance>>& voices) {
    for (size_t slot = 0; slot < groups.size(); ++slot) {
        if (groups[slot] && groups[slot]->FlushMessages()) DestroySyncGroup((int32_t)slot);
    }
    if (!threads) return;
    for (int32_t t = 0; t < threadCount; ++t) {
        if (threads[t].running) threads[t].FlushMessages();
    }
    // A voice sounds while its channel is busy; a voice whose source no
    // running thread serves can never sound again.
    for (auto& voice : voices) {
        if (!voice || !voice->active || !voice->ogg || voice->sourceIndex < 0) continue;
        COggThread& thread = threads[voice->sourceIndex % threadCount];
        int32_t channel = voice->sourceIndex / threadCount;
        bool sounding = thread.running && channel < thread.channelCount && thread.IsBusy(channel);
        if (!sounding) Audio_ReleaseInstance(voice.get());
    }
    // Deleted streams go once no channel plays them.
    for (size_t slot = g_Audio.streams.size(); slot-- > 0;) {
        CAudioAsset* stream = g_Audio.streams[slot].get();
        if (stream && stream->deleted && !StreamInUse(stream)) g_Audio.streams[slot].reset();
    }
}

bool COggAudio::StreamInUse(const CAudioAsset* stream) {
    auto holds = [stream](const SOggChannel& channel) {
        return channel.asset == stream || channel.pendingAsset == stream;
    };
    for (int32_t t = 0; threads && t < threadCount; ++t) {
        COggThread& thread = threads[t];
        if (!thread.running) continue;
        MutexGuard guard(*thread.lock);
        for (int32_t i = 0; i < thread.channelCount; ++i)
            if (thread.channels[i].busy && holds(thread.channels[i])) return true;
    }
    // A sync group's worker reads its channels' sounds while the group
    // lives, busy or not, paused or not: a sound added to a group stays
    // until the group is destroyed.
    for (const auto& group : groups) {
        if (!group || !group->lock || !group->channels) continue;
        MutexGuard guard(*group->lock);
        for (int32_t i = 0; i < group->count; ++i)
            if (holds(group->channels[i])) return true;
    }
    return false;
}

void COggAudio::Shutdown() {
    for (size_t slot = 0; slot < groups.size(); ++slot) DestroySyncGroup((int32_t)slot);
    if (!threads) return;
    for (int32_t t = 0; t < threadCount; ++t) threads[t].Stop();
    threads.reset();
}


// ---- Whole-file decoding and the header probe ----

void OggPcmBlock::Release::operator()(uint8_t* block) const { free(block); }

bool OggPcmBlock::Allocate(size_t length) {
    Clear();
    // Straight from the standard heap: the runtime's allocator treats a
    // refusal as fatal, and a damaged header can ask for anything.
    m_block.reset(static_cast<uint8_t*>(calloc(length > 0 ? length : 1, 1)));
    if (!m_block) return false;
    m_length = length;
    return true;
}

void OggPcmBlock::Clear() {
    m_block.reset();
    m_length = 0;
}

bool OggPcmBlock::operator==(const std::vector<uint8_t>& other) const {
    return other.size() == m_length && (m_length == 0 || memcmp(other.data(), m_block.get(), m_length) == 0);
}

namespace {

// A byte count beyond 64 bits, as decimal text.
std::string WideCount(__int128 value) {
    const bool negative = value < 0;
    unsigned __int128 magnitude = negative ? (unsigned __int128)0 - (unsigned __int128)value : (unsigned __int128)value;
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + (int)(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    return negative ? "-" + digits : digits;
}

void ReportAllocationFailure(__int128 bytes, const char* name) {
    g_ReleaseConsole->Output("ERROR: failed to allocate buffer of %s bytes for sound %s\n", WideCount(bytes).c_str(),
                             name);
}

}  // namespace

bool Ogg_DecodeWhole(const uint8_t* data, uint32_t length, const char* name, OggPcm* out) {
    out->bytes.Clear();
    CAudioAsset source;
    source.compressedData = data;
    source.compressedLength = length;
    SOggChannel channel;
    channel.asset = &source;
    int result = MemoryHeadersSafe(source) ? ov_open_callbacks(&channel, &channel.vf, nullptr, 0, kMemoryCallbacks)
                                           : OV_EBADHEADER;
    if (result != 0) {
        memset(&channel.vf, 0, sizeof channel.vf);
        g_ReleaseConsole->Output("Error %d opening ogg stream for %s\n", result, name);
        return false;
    }
    channel.opened = true;
    vorbis_info* info = ov_info(&channel.vf, -1);
    const int64_t frames = ov_pcm_total(&channel.vf, -1);
    const int64_t frameBytes = FrameBytes(info);
    // The length comes from the last page's granule position, which a damaged
    // file sets to anything up to 2^63 - 1: the size is bounded before it is
    // multiplied, and an unknown length or a block beyond 32 bits is refused
    // as one the heap cannot give.
    if (!info || frames < 0 || frames > INT32_MAX / frameBytes) {
        ReportAllocationFailure((__int128)frames * frameBytes, name);
        return false;
    }
    const int64_t total = frames * frameBytes;
    if (!out->bytes.Allocate((size_t)total)) {
        ReportAllocationFailure(total, name);
        return false;
    }
    int64_t decoded = 0;
    while (decoded < total) {
        int bitstream = 0;
        int ask = (int)(total - decoded);
        long got = ov_read(&channel.vf, (char*)out->bytes.data() + decoded, ask, &bitstream);
        if (got == 0) break;
        if (got < 0) {
            g_ReleaseConsole->Output("ov_read error: %ld\n", got);
            break;
        }
        decoded += got;
    }
    if (decoded != total) {
        g_ReleaseConsole->Output("Ogg unexpected decompressed size: %lld (expected: %lld)\n", (long long)decoded,
                                 (long long)total);
    }
    out->bytes.Shrink((size_t)decoded);
    out->channels = info->channels;
    out->rate = (int32_t)info->rate;
    return true;
}

uint32_t DecompressOgg(CAudioAsset* asset) {
    if (!asset->compressedData || asset->compressedLength == 0) return 0;
    const char* name = asset->fileName.c_str();
    g_ReleaseConsole->Output("Decoding ogg %s ...\n", name);
    OggPcm pcm;
    if (!Ogg_DecodeWhole(asset->compressedData, asset->compressedLength, name, &pcm)) return 0;
    uint32_t buffer = 0;
    Device().GenBuffers(1, &buffer);
    Device().BufferPcm16(buffer, pcm.channels, pcm.bytes.data(), (int32_t)pcm.bytes.size(), pcm.rate);
    Audio_CheckError("DecompressOgg: alBufferData");
    return buffer;
}

void ReadOggInfo(CAudioAsset* asset) {
    char path[1024] = "";
    if (asset->streamed && asset->resolvedPath.empty() && !Ogg_ResolvePath(asset, path, sizeof path)) {
        g_ReleaseConsole->Output("can't find file for %s at %s\n", asset->fileName.c_str(), path);
        return;
    }
    SOggChannel channel;
    channel.asset = asset;
    if (!channel.Open(nullptr)) return;
    vorbis_info* info = ov_info(&channel.vf, -1);
    int64_t samples = ov_pcm_total(&channel.vf, -1);
    if (!info || info->rate < 1) return;
    asset->length = samples == kOvEinval || samples < 0 ? 0.0f : (float)((double)samples / (double)info->rate);
    asset->sampleRate = (int32_t)info->rate;
    asset->channels = info->channels;
    asset->totalSamples = samples;
}

void EnsureOggInfo(CAudioAsset* asset) {
    char path[1024];
    if (asset->streamed && asset->resolvedPath.empty() && !Ogg_ResolvePath(asset, path, sizeof path)) return;
    ReadOggInfo(asset);
}
