// Sync groups: the group's worker decodes every audible sound chunk by chunk,
// moves each to the group position modulo its own length, mixes them into
// one 16-bit chunk and queues the mixed chunks on the group's own source.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/Console.h"
#include "base/RValue.h"
#include "host/Clock.h"
#include "host/audio/AudioDevice.h"
#include "sound/Audio_Class.h"
#include "sound/Audio_Main.h"
#include "sound/Audio_Ogg.h"

namespace {

// Length of one worker pass. The loop sleeps only for what its work left of it, so a slow pass is
// followed at once by the next.
constexpr int32_t kCycleMilliseconds = 16;
// Start rounds an address up with kMixAlign - 1 as a bit mask, which works only while this is a
// power of two.
constexpr int32_t kMixAlign = 128;
// MixGroupChunk skips a channel only when both its last mixed gain and its present gain are below
// this.
constexpr float kAudibleGain = 0.01f;
constexpr int32_t kSampleLimit = 32767;
constexpr int32_t kStopLimitMilliseconds = 5000;

audio::AudioDevice& Device() { return audio::Device(); }

// Clamped symmetrically, then truncated toward zero; written so the loops
// vectorise.
inline int16_t ClampSample(float value) {
    // The clamp comes before the conversion because a float outside the integer's range has no
    // defined result. 40000 gives 32767, -40000 gives -32767, and -1.9 gives -1.
    return (int16_t)(int32_t)std::min(std::max(value, -(float)kSampleLimit), (float)kSampleLimit);
}

}  // namespace

// Built twice, and the loader picks the AVX2 build on processors that have
// it: eight floats a step halve the cost of the gain paths.
__attribute__((target_clones("avx2", "default"))) void MixPcm(int16_t* target, const int16_t* pcm, int32_t bytes,
                                                               float from, float to) {
    // Counts single samples, not frames, so interleaved stereo gives two per frame. Leaving on
    // zero also keeps the division for the ramp step from dividing by zero.
    int32_t n = bytes / 2;
    if (n < 1) return;
    // A gain that is not a number would make every sample undefined.
    if (std::isnan(from)) from = 0.0f;
    if (std::isnan(to)) to = 0.0f;
    if (from == 1.0f && to == 1.0f) {
        // Full gain, the usual case: the same sums in integers.
        for (int32_t i = 0; i < n; ++i) target[i] = (int16_t)std::clamp(target[i] + pcm[i], -kSampleLimit, kSampleLimit);
        return;
    }
    // A steady gain needs no ramp, so each sample takes the same factor.
    if (from == to) {
        for (int32_t i = 0; i < n; ++i) target[i] = ClampSample(from * (float)pcm[i] + (float)target[i]);
        return;
    }
    // The ramp starts at exactly `from` and stops one step short of `to`. From 0 to 1 over four
    // samples the gains are 0, 0.25, 0.5 and 0.75; the next chunk then starts at 1, because
    // DecodeAndMix stores the target as lastGain.
    float step = (to - from) / (float)n;
    for (int32_t i = 0; i < n; ++i) {
        float gain = (float)i * step + from;
        target[i] = ClampSample(gain * (float)pcm[i] + (float)target[i]);
    }
}

// ---- The worker's steps ----

namespace {

// What the device must know about a mixed chunk. The defaults describe 16-bit mono and hold until
// PlayGroup replaces them with the first sound's format.
struct SyncFormat {
    int32_t channels = 1;
    int32_t rate = 44100;
    int32_t frames = OGG_CHUNK_BYTES / 2;  // sample frames of one chunk
};

// Ends a channel from the worker's side. The lock is taken only for busy, which the main thread
// also writes in AddSound, so a caller must not already hold it.
void CloseChannel(COggSyncGroup& group, SOggChannel& channel) {
    channel.Close();
    channel.state = OGG_IDLE;
    channel.buffersDone = 0;
    MutexGuard guard(*group.lock);
    channel.busy = 0;
}

// Decodes the channel's next chunk and mixes it into the current half; the
// bytes decoded.
int32_t DecodeAndMix(COggSyncGroup& group, SOggChannel& channel, bool loop) {
    // The address is taken before the decode call, so a change of currentHalf during that call
    // would not alter which half is mixed.
    const int16_t* pcm = (const int16_t*)channel.pcm[channel.currentHalf];
    std::string failure;
    int32_t bytes = Ogg_DecodeChunk(channel, loop, &failure);
    // The text goes in as an argument, not as the format, so a percent sign in it is printed as it
    // stands.
    if (!failure.empty()) group.QueueMessage("%s", failure.c_str());
    if (bytes > 0) {
        // Ramping from the gain of the last mixed chunk to the present one spreads a volume change
        // over the chunk, where a jump would click. When nothing was decoded, lastGain stays and
        // the callers close the channel.
        MixPcm(group.mix[group.currentMix], pcm, bytes, channel.lastGain, channel.asset->gain);
        channel.lastGain = channel.asset->gain;
    }
    return bytes;
}

// Opens the channels that have a sound and mixes the first chunk of each audible one into the
// current half. It gives up at the first failure and leaves the earlier channels open; the worker
// closes those when it ends.
bool OpenGroupChannels(COggSyncGroup& group) {
    for (int32_t i = 0; i < group.active; ++i) {
        SOggChannel& channel = group.channels[i];
        if (!channel.asset) continue;
        // Starting with both gains equal makes the first chunk play at its full level instead of
        // ramping from an old value.
        channel.lastGain = channel.asset->gain;
        if (!channel.Open(nullptr)) {
            group.QueueMessage("failed to open stream file!\n");
            return false;
        }
        channel.state = OGG_LOOPING;
        channel.info = ov_info(&channel.vf, -1);
        channel.buffersDone = 0;
        // The whole length in sample frames, kept as the modulus for the group position.
        // ov_pcm_total answers a negative number on failure, and MixGroupChunk passes over a
        // length that is not positive.
        channel.lengthSamples = ov_pcm_total(&channel.vf, -1);
        channel.currentHalf = 0;
        // A silent sound stays open at its start without being decoded. Once its gain rises,
        // MixGroupChunk seeks it to the group position.
        if (channel.asset->gain < kAudibleGain) continue;
        if (DecodeAndMix(group, channel, true) <= 0) CloseChannel(group, channel);
    }
    return true;
}

// Mixes one chunk, starting at framesQueued, from each channel that is open and wanted. The caller
// must have cleared the half and must advance framesQueued only afterwards.
void MixGroupChunk(COggSyncGroup& group) {
    for (int32_t i = 0; i < group.active; ++i) {
        SOggChannel& channel = group.channels[i];
        if (channel.state == OGG_IDLE || !channel.asset || channel.lengthSamples <= 0) continue;
        // The place in this sound that matches the group position. With 100000 frames queued and a
        // sound of 44100 frames, it is 11800, in the third pass through the sound.
        int64_t expected = group.framesQueued % channel.lengthSamples;
        // Both gains must be low. A sound just turned down still gets one chunk to ramp out, and
        // one just turned up is decoded again from its old level.
        if (channel.lastGain < kAudibleGain && channel.asset->gain < kAudibleGain) continue;
        // The main thread sets busy under the lock when it queues a play.
        bool busy;
        {
            // The lock covers only this read. Decoding under it would hold up the main thread, and
            // CloseChannel below takes the same lock.
            MutexGuard guard(*group.lock);
            busy = channel.busy != 0;
        }
        if (!busy) continue;
        ++channel.buffersDone;
        // A sound that cannot be brought to the group position ends.
        if (ov_pcm_tell(&channel.vf) != expected && !Ogg_SeekFrame(channel, expected)) channel.state = OGG_ENDED;
        else if (DecodeAndMix(group, channel, group.looping != 0) <= 0) channel.state = OGG_ENDED;
        if (channel.state == OGG_ENDED) CloseChannel(group, channel);
    }
}

// One device buffer has one format, so the sound in channel 0 decides for the whole mix. Without
// its info the defaults stay. A stereo frame takes 4 bytes and a mono frame 2, hence the division.
SyncFormat FormatOf(const COggSyncGroup& group) {
    SyncFormat format;
    const vorbis_info* info = group.channels[0].info;
    if (info) {
        format.channels = info->channels == 1 ? 1 : 2;
        format.rate = (int32_t)info->rate;
    }
    format.frames = OGG_CHUNK_BYTES / (format.channels * 2);
    return format;
}

// Uploads a full chunk however little was decoded; the rest is the silence that ClearMix wrote.
void FillBuffer(COggSyncGroup& group, uint32_t buffer, const SyncFormat& format) {
    Device().BufferPcm16(buffer, format.channels, group.mix[group.currentMix], OGG_CHUNK_BYTES, format.rate);
}

// Both callers stop the source first, as a playing one would still hold buffers it has not
// finished.
void UnqueueAll(uint32_t source) {
    int32_t queued = Device().QuerySource(source, audio::SourceQuery::BuffersQueued);
    for (int32_t i = 0; i < queued; ++i) Device().UnqueueBuffer(source);
}

// MixPcm adds to what the half already holds, so a half must be zeroed before each new chunk or
// the old one would sound again.
void ClearMix(COggSyncGroup& group, int32_t half) { memset(group.mix[half], 0, OGG_CHUNK_BYTES); }

// Opens every sound from its start and queues the first two mixed chunks;
// false when a sound cannot be opened.
bool PlayGroup(COggSyncGroup& group, SyncFormat* format) {
    ClearMix(group, 0);
    ClearMix(group, 1);
    group.framesQueued = 0;
    // active becomes one past the highest slot with a sound. Empty slots below it are possible,
    // and the loops over active skip them.
    for (int32_t i = 0; i < group.capacity; ++i) {
        SOggChannel& channel = group.channels[i];
        if (!channel.pendingAsset) continue;
        channel.asset = channel.pendingAsset;
        group.active = i + 1;
    }
    group.currentMix = 0;
    // The first chunk was mixed into half 0 while the channels were being opened, so it only needs
    // uploading afterwards.
    if (!OpenGroupChannels(group)) return false;
    *format = FormatOf(group);
    FillBuffer(group, group.buffers[0], *format);
    // Must advance before the second mix: MixGroupChunk reads framesQueued as the chunk's start,
    // and would otherwise seek every sound back to the beginning.
    group.framesQueued += format->frames;
    group.syncPosition = group.framesQueued;
    group.currentMix = 1;
    MixGroupChunk(group);
    FillBuffer(group, group.buffers[1], *format);
    group.framesQueued += format->frames;
    // Both buffers are queued before playback starts, so the worker has a whole chunk of playing
    // time to refill the first.
    Device().QueueBuffers(group.source, 2, group.buffers);
    group.syncPosition = group.framesQueued;
    Device().SourcePlay(group.source);
    // Start created the source with gain 0; from here on the loudness lies in the mixed samples
    // alone.
    Device().SetSourceFloat(group.source, audio::SourceFloat::Gain, 1.0f);
    // Half 1 was used last, so the next refill takes half 0.
    group.currentMix = 0;
    return true;
}

// Refills each buffer the source has finished and queues it again, keeping the order in which they
// were played.
void ServiceGroup(COggSyncGroup& group, const SyncFormat& format, bool restart) {
    int32_t processed = Device().QuerySource(group.source, audio::SourceQuery::BuffersProcessed);
    for (int32_t i = 0; i < processed; ++i) {
        uint32_t buffer = Device().UnqueueBuffer(group.source);
        // syncPosition gets the chunk's end first, while framesQueued keeps its start for the mix.
        // With 4096 frames a chunk and 8192 queued, it becomes 12288, the sounds are aligned to
        // 8192, and then framesQueued follows to 12288.
        group.syncPosition = group.framesQueued + format.frames;
        ClearMix(group, group.currentMix);
        MixGroupChunk(group);
        FillBuffer(group, buffer, format);
        group.currentMix ^= 1;
        group.framesQueued = group.syncPosition;
        Device().QueueBuffers(group.source, 1, &buffer);
    }
    // The source ran dry and stopped by itself. It is started again only after the loop has given
    // it fresh buffers, and the count appears in the debug panel.
    if (restart) {
        Device().SourcePlay(group.source);
        ++group.restarts;
    }
}

// The worker's private copy of the flags, so one pass acts on a fixed set without holding the
// lock.
struct Requests {
    uint8_t stop = 0, play = 0, pause = 0, resume = 0;
    bool leave = false;
};

// Takes and clears all requests in one locked step; one made later waits for the next pass. It
// also hands each pendingAsset over to asset, so a changed sound reaches the mixing steps at a
// pass boundary.
Requests TakeRequests(COggSyncGroup& group) {
    MutexGuard guard(*group.lock);
    Requests taken{group.stopRequest, group.playRequest, group.pauseRequest, group.resumeRequest,
                   group.finished != 0 || group.terminateRequested != 0};
    group.stopRequest = group.playRequest = group.pauseRequest = group.resumeRequest = 0;
    for (int32_t i = 0; i < group.capacity; ++i) {
        SOggChannel& channel = group.channels[i];
        // The snapshot has eight bytes a channel with the command in the first, so channel 3 is at
        // index 24. Start sizes it to match.
        group.commandSnapshot[8 * (size_t)i] = channel.command;
        channel.asset = channel.pendingAsset;
        // Seconds become whole milliseconds, so 1.5 gives 1500.
        channel.seekMilliseconds = TruncToInt32(channel.seekSeconds * 1000.0);
        channel.command = 0;
    }
    return taken;
}

// The worker's loop: take the requests, start or stop, refill finished buffers, then pause or
// resume. It is the thread that decodes, so the decoder state needs no lock.
uint32_t OggSyncThread(Thread* self) {
    COggSyncGroup& group = *static_cast<COggSyncGroup*>(self->Argument());
    SyncFormat format;
    for (;;) {
        int64_t start = Host_ClockMicroseconds();
        Requests requests = TakeRequests(group);
        if (requests.leave || self->ShouldStop()) break;
        // Read once a pass, before any request is acted on; the tests below use this value.
        audio::SourceState state = Device().GetSourceState(group.source);
        if (requests.play) {
            if (state == audio::SourceState::Playing) {
                group.QueueMessage("OggSyncThread already playing, ignoring new play request\n");
                continue;
            }
            if (!PlayGroup(group, &format)) {
                // A group that cannot open its sounds ends itself: the next TakeRequests sees
                // finished and leaves the loop. The main thread learns of it through
                // FlushMessages.
                MutexGuard guard(*group.lock);
                group.finished = 1;
                continue;
            }
        }
        if (requests.stop) {
            Device().SourceStop(group.source);
            UnqueueAll(group.source);
            // With no active channels, the stopped source is not mistaken below for one that ran
            // dry.
            group.active = 0;
        } else {
            // A source that stopped although sounds are active has used up its buffers. Paused and
            // never started sources match neither test and are left alone.
            bool restart = group.active > 0 && state == audio::SourceState::Stopped;
            if (restart || state == audio::SourceState::Playing) ServiceGroup(group, format, restart);
        }
        if (requests.pause && state == audio::SourceState::Playing) Device().SourcePause(group.source);
        if (requests.resume && state == audio::SourceState::Paused) Device().SourcePlay(group.source);
        // Microseconds become milliseconds. After 5 ms of work the worker sleeps 11, after 20 it
        // does not sleep.
        int64_t elapsed = (Host_ClockMicroseconds() - start) / 1000;
        if (kCycleMilliseconds - elapsed > 0) Host_SleepMilliseconds(kCycleMilliseconds - elapsed);
    }
    Device().SourceStop(group.source);
    UnqueueAll(group.source);
    // Held to the end of the thread, so the channels are closed with CloseChannel's steps written
    // out, as that function takes the lock itself.
    MutexGuard guard(*group.lock);
    for (int32_t i = 0; i < group.capacity; ++i) {
        SOggChannel& channel = group.channels[i];
        if (channel.state == OGG_IDLE) continue;
        channel.Close();
        channel.state = OGG_IDLE;
        channel.buffersDone = 0;
        channel.busy = 0;
    }
    return 0;
}

}  // namespace

// ---- The group record ----

bool COggSyncGroup::Start(int32_t slot, int32_t channelCapacity) {
    capacity = channelCapacity;
    channels = std::make_unique<SOggChannel[]>((size_t)capacity);
    messagePending = finished = terminateRequested = 0;
    messages[0] = '\0';
    index = slot;
    // The extra kMixAlign - 1 bytes leave room to move the start up to an aligned address and
    // still fit two chunks.
    mixBlock = std::make_unique<uint8_t[]>(2 * OGG_CHUNK_BYTES + kMixAlign - 1);
    // Rounds up to the next multiple of 128: 0x1010 plus 0x7F is 0x108F, and clearing the low
    // seven bits gives 0x1080.
    uintptr_t aligned = ((uintptr_t)mixBlock.get() + kMixAlign - 1) & ~(uintptr_t)(kMixAlign - 1);
    mix[0] = (int16_t*)aligned;
    mix[1] = (int16_t*)(aligned + OGG_CHUNK_BYTES);
    Device().GenSources(1, &source);
    Device().SetSourceFloat(source, audio::SourceFloat::Gain, 0.0f);
    Device().GenBuffers(2, buffers);
    madeSource = 1;
    currentMix = 0;
    for (int32_t i = 0; i < capacity; ++i) {
        // These channels play through the group's source, so they carry no source index of their
        // own.
        channels[i].Init(-1);
        channels[i].sourceIndex = -1;
    }
    commandSnapshot.assign(8 * (size_t)capacity, 0);
    // The lock also marks a usable group: the main thread's operations test it and do nothing once
    // it is gone.
    lock = std::make_unique<Mutex>("OggMutex");
    thread = std::make_unique<Thread>();
    // The thread comes last because the worker uses the lock, the channels and the source at once.
    if (thread->Start(OggSyncThread, this)) {
        started = 1;
        return true;
    }
    g_ReleaseConsole->Output("Error %d creating ogg thread\n", (int)thread->LastError());
    Free();
    return false;
}

bool COggSyncGroup::Stop() {
    if (started) {
        {
            // Released before the wait. The worker needs the same lock to read the request, so
            // holding it would stall both until the time limit.
            MutexGuard guard(*lock);
            terminateRequested = 1;
        }
        // The worker ends within a cycle; one that does not is caught in a
        // decoder call, and the game does not wait on it.
        if (!thread->WaitFor(kStopLimitMilliseconds)) {
            g_ReleaseConsole->Output("Sync group %d: its worker did not end within %d ms and is left behind\n", index,
                                     kStopLimitMilliseconds);
            return false;
        }
        // Prints what the worker left, as Free is about to drop the record's parts. The guard ends
        // with this block, before Free destroys the mutex it refers to.
        MutexGuard guard(*lock);
        if (messagePending) g_ReleaseConsole->Output("%s", messages);
        messages[0] = '\0';
        messagePending = 0;
    }
    Free();
    return true;
}

void COggSyncGroup::Free() {
    // Runs only when no worker uses the group: after it ended, or when it never started. Running
    // it twice does no harm, as the pointers and madeSource are cleared.
    thread.reset();
    lock.reset();
    channels.reset();
    commandSnapshot.clear();
    mixBlock.reset();
    mix[0] = mix[1] = nullptr;
    // The group's source and buffers go back to the library, or every
    // group would leak a source until creation fails.
    if (madeSource && Device().HasContext()) {
        Device().SourceStop(source);
        // The buffers are detached from the source before being deleted, since OpenAL refuses to
        // delete a buffer still in use.
        Device().SetSourceInt(source, audio::SourceInt::Buffer, 0);
        Device().DeleteSources(1, &source);
        Device().DeleteBuffer(buffers[0]);
        Device().DeleteBuffer(buffers[1]);
    }
    madeSource = 0;
    started = 0;
}

// Returns the channel slot taken, or -1. The sound waits in pendingAsset, and its channel is
// opened by the next PlayGroup, not in the middle of playback.
int32_t COggSyncGroup::AddSound(CAudioAsset* asset) {
    if (count >= capacity || !lock) {
        g_ReleaseConsole->Output("Too many sounds added to sync group, not adding this one.\n");
        return -1;
    }
    int32_t added = count++;
    MutexGuard guard(*lock);
    SOggChannel& channel = channels[added];
    channel.command = OGG_CMD_PLAY;
    channel.seekSeconds = 0.0f;
    channel.pendingAsset = asset;
    // Without busy, MixGroupChunk would pass over the channel.
    channel.busy = 1;
    channel.buffersDone = 0;
    return added;
}

void COggSyncGroup::QueueMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The lock goes along with the buffer because the main thread prints and clears these messages
    // under it.
    Ogg_QueueText(*lock, messages, &messagePending, format, args);
    va_end(args);
}

// Prints and empties the worker's messages on the calling thread, and answers whether the worker
// has declared the group finished.
bool COggSyncGroup::FlushMessages() {
    if (!lock) return false;
    MutexGuard guard(*lock);
    if (messagePending) {
        g_ReleaseConsole->Output("(%d): %s", index, messages);
        messages[0] = '\0';
        messagePending = 0;
    }
    return finished != 0;
}

// The member pointer picks the flag to raise. Repeated requests before the worker's next pass
// count as one.
void COggSyncGroup::Request(uint8_t COggSyncGroup::*request) {
    if (!lock) return;
    MutexGuard guard(*lock);
    this->*request = 1;
}

// ---- The player's group operations ----

COggSyncGroup* COggAudio::Group(int32_t group) {
    // The sign is tested first, because a negative id would turn into a huge size_t. An empty slot
    // also gives null, so callers need one test.
    if (group < 0 || (size_t)group >= groups.size()) return nullptr;
    return groups[(size_t)group].get();
}

int32_t COggAudio::CreateSyncGroup(bool looping) {
    size_t slot = 0;
    while (slot < groups.size() && groups[slot]) ++slot;
    // Grows by eight when no slot is empty: with 8 groups in use the list becomes 16 long and the
    // new group gets id 8. The records are held by pointer and do not move.
    if (slot == groups.size()) groups.resize(groups.size() + 8);
    groups[slot] = std::make_unique<COggSyncGroup>();
    COggSyncGroup& group = *groups[slot];
    group.looping = looping ? 1 : 0;
    // An equal share of the channels for each thread, so 128 channels and 4 threads give 32. A
    // share that rounds down to zero falls back to 32.
    int32_t capacity = threadCount > 0 ? channelCapacity / threadCount : 32;
    group.Start((int32_t)slot, capacity > 0 ? capacity : 32);
    return (int32_t)slot;
}

void COggAudio::DestroySyncGroup(int32_t group) {
    if (!Group(group)) return;
    // A worker left behind still reads its group: the record is never freed.
    if (!groups[(size_t)group]->Stop()) (void)groups[(size_t)group].release();
    // Empties the slot for reuse; after a release there is nothing left in it to delete.
    groups[(size_t)group].reset();
}

void COggAudio::StartSyncGroup(int32_t group) {
    COggSyncGroup* found = Group(group);
    if (!found || !found->lock) return;
    MutexGuard guard(*found->lock);
    // An empty group is refused, so playing is not set for something that makes no sound.
    if (found->count <= 0) return;
    found->playRequest = 1;
    // The main thread's own view, set before the worker has acted on the request.
    found->playing = 1;
}

void COggAudio::StopSyncGroup(int32_t group) {
    COggSyncGroup* found = Group(group);
    if (!found || !found->lock) return;
    MutexGuard guard(*found->lock);
    found->stopRequest = 1;
    found->playing = 0;
}

void COggAudio::PauseSyncGroup(int32_t group) {
    // playing is not touched, so a paused group still answers SyncGroupIsPlaying with true.
    if (COggSyncGroup* found = Group(group)) found->Request(&COggSyncGroup::pauseRequest);
}

void COggAudio::ResumeSyncGroup(int32_t group) {
    if (COggSyncGroup* found = Group(group)) found->Request(&COggSyncGroup::resumeRequest);
}

bool COggAudio::SyncGroupIsPlaying(int32_t group) {
    COggSyncGroup* found = Group(group);
    if (!found || !found->lock) return false;
    MutexGuard guard(*found->lock);
    return found->playing != 0;
}

float COggAudio::SyncGroupTrackPosition(int32_t group) {
    COggSyncGroup* found = Group(group);
    // -1 tells a group without a source from one at position 0.
    if (!found || !found->madeSource) return -1.0f;
    int32_t offset = Device().QuerySource(found->source, audio::SourceQuery::SampleOffset);
    CAudioAsset* first = found->channels ? found->channels[0].pendingAsset : nullptr;
    int32_t rate = 44100;
    if (first) {
        // The rate may be unknown until the sound's headers are read; 44100 stands in if it stays
        // unknown.
        if (first->sampleRate < 1) EnsureOggInfo(first);
        rate = first->sampleRate > 0 ? first->sampleRate : 44100;
    }
    // syncPosition is atomic, so no lock is needed. The division is done in double because a float
    // cannot hold large frame counts exactly.
    return (float)((double)(offset + found->syncPosition.load()) / (double)rate);
}

namespace {

constexpr float SYNC_PANEL_LINE = 14.0f;  // the debug font's line height
constexpr uint32_t PANEL_WHITE = 0xFFFFFFFFu, PANEL_BLUE = 0xFF0000FFu, PANEL_GREEN = 0xFF00FF00u,
                   PANEL_CYAN = 0xFF00FFFFu, PANEL_RED = 0xFFFF0000u, PANEL_MAGENTA = 0xFFFF00FFu;

template <typename... Values>
void PanelText(float x, float y, uint32_t colour, const char* format, Values... values) {
    // Longer text is cut at 511 characters.
    char text[512];
    snprintf(text, sizeof text, format, values...);
    g_AudioHooks.overlayText(x, y, colour, text);
}

// A channel's line colour: by its gain, unless the group's source says more.
uint32_t ChannelColour(const CAudioAsset* asset, audio::SourceState state) {
    // Only the remaining states, such as playing, go by gain: green above 0.01, blue otherwise or
    // without a sound.
    switch (state) {
    case audio::SourceState::Initial: return PANEL_CYAN;
    case audio::SourceState::Paused: return PANEL_RED;
    case audio::SourceState::Stopped: return PANEL_MAGENTA;
    default: return asset && asset->gain > 0.01f ? PANEL_GREEN : PANEL_BLUE;
    }
}

}  // namespace

// The sync-group panel of the debug overlay: the groups, the shown group's
// queued buffers with the play position, and a line a channel.
void COggAudio::DrawSyncDebug() {
    if (debugGroup == -1 || !g_AudioHooks.overlayText || !g_AudioHooks.overlayRect) return;
    const int32_t groupCount = (int32_t)groups.size();
    COggSyncGroup* group = Group(debugGroup);
    if (!group || !group->lock) {
        PanelText(10, 100, PANEL_WHITE, "Audio Sync Count %d", groupCount);
        return;
    }
    // Held for the whole drawing, so the worker cannot exchange a channel's sound halfway through
    // a line.
    MutexGuard guard(*group->lock);
    PanelText(10, 100, PANEL_WHITE, "Audio Sync Count %d Debug %d, %d channels, %d fails", groupCount, debugGroup,
              group->count, group->restarts.load());
    float y = 100 + 2 * SYNC_PANEL_LINE;
    const bool hasSource = group->madeSource != 0;
    const int32_t queued = hasSource ? Device().QuerySource(group->source, audio::SourceQuery::BuffersQueued) : 0;
    const CAudioAsset* first = group->channels && group->capacity > 0 ? group->channels[0].asset : nullptr;
    const int32_t channels = first ? first->channels : 1;
    for (int32_t i = 0; i < queued; ++i) {
        // Boxes are 100 wide with a gap of 5, so the third starts at 10 + 210 = 220.
        g_AudioHooks.overlayRect(10.0f + 105.0f * (float)i, y, 100, SYNC_PANEL_LINE, PANEL_WHITE);
        if (i != 0) continue;
        const int32_t offset = Device().QuerySource(group->source, audio::SourceQuery::SampleOffset);
        // Turns the sample offset into bytes and then into a part of the box. At offset 2048 in
        // stereo that is 8192 of 16384 bytes, so the mark is at 10 + 50 = 60.
        g_AudioHooks.overlayRect(10.0f + (float)offset * 2.0f * (float)channels / 16384.0f * 100.0f, y, 1,
                                 SYNC_PANEL_LINE, PANEL_BLUE);
    }
    PanelText(10, y, PANEL_WHITE, "%d buffers queued", queued);
    y += 2 * SYNC_PANEL_LINE;
    const audio::SourceState state = hasSource ? Device().GetSourceState(group->source) : audio::SourceState::Initial;
    const bool sounding = hasSource && state != audio::SourceState::Initial;
    for (int32_t c = 0; c < group->count && c < group->capacity; ++c, y += SYNC_PANEL_LINE) {
        const SOggChannel& channel = group->channels[c];
        CAudioAsset* asset = channel.asset;
        int32_t rate = 44100;
        if (asset) {
            if (asset->sampleRate < 1) EnsureOggInfo(asset);
            rate = asset->sampleRate;
        }
        // The stream's length was taken when it opened; the worker owns the decoder itself.
        const long long total = sounding ? (long long)channel.lengthSamples : 0;
        // An unknown length becomes 1, so the modulo in the line below never divides by zero.
        const long long length = channel.lengthSamples > 0 ? channel.lengthSamples : 1;
        const char* name = asset ? Audio_GetName(asset->audioIndex) : nullptr;
        PanelText(10, y, ChannelColour(asset, state), "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)",
                  c, name ? name : "NULL", total, asset ? asset->channels : 1, rate,
                  (long long)channel.lengthSamples, (long long)(group->framesQueued % length));
    }
}
