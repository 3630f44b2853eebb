/*
 * Streams decoded PCM through a small ring of device buffers. Play fills the buffers and starts a
 * thread; Run then takes back played buffers, has Fill decode the next chunk into them and queues
 * them again until the data ends or m_quit is set. Two counters tell the position: where the
 * decoder stands, and the start of the oldest buffer still queued. m_lock covers that shared
 * state, and since it is not recursive and Run takes it on every pass, StopThread must be called
 * without holding it.
 */
#include "host/audio/media/Mp3Stream.h"

#include <mpg123.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "host/audio/AudioDevice.h"

namespace audio {

namespace {

constexpr size_t kChunkBytes = 16384;
// Far shorter than one buffer lasts: 16384 bytes of 16-bit stereo are 4096 samples per channel,
// about 93 ms at 44100 Hz, so several passes fall within each buffer.
constexpr auto kServicePause = std::chrono::milliseconds(10);

void StartLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

}  // namespace

std::unique_ptr<Mp3Stream> Mp3Stream::Open(const char* path) {
    StartLibrary();
    int error = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(nullptr, &error);
    if (!decoder) return nullptr;
    std::unique_ptr<Mp3Stream> stream(new Mp3Stream);
    // From here the stream owns the decoder, so the early return below frees it through the
    // destructor.
    stream->m_decoder = decoder;
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    long rate = 0;
    int channels = 0, encoding = 0;
    // Fixed 16-bit output at the file's own rate and channel count.
    if (mpg123_open_fixed(decoder, path, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        (channels != 1 && channels != 2)) {
        return nullptr;
    }
    // Reads through the whole file so that the length is exact rather than estimated from the
    // first frames.
    mpg123_scan(decoder);
    stream->m_rate = rate;
    stream->m_channels = channels;
    // A failed length query is negative and becomes 0, which means unknown: Fill then does not
    // repeat and positions are not capped.
    stream->m_lengthSamples = std::max<int64_t>(0, mpg123_length(decoder));
    return stream;
}

Mp3Stream::~Mp3Stream() {
    // The thread must be gone before the decoder is deleted, because Run decodes from it.
    StopThread();
    ReleaseSource();
    if (m_decoder) {
        mpg123_close(m_decoder);
        mpg123_delete(m_decoder);
    }
}

int32_t Mp3Stream::Fill(uint32_t buffer) {
    unsigned char chunk[kChunkBytes];
    size_t done = 0;
    int result = mpg123_read(m_decoder, chunk, sizeof chunk, &done);
    // A short last chunk is returned as it is; only the following call finds no data and rewinds.
    // A file that yields nothing even after the rewind still gives 0, so this cannot loop.
    if (done == 0 && result == MPG123_DONE && m_repeat && m_lengthSamples > 0) {
        mpg123_seek(m_decoder, 0, SEEK_SET);
        m_decodedSample = 0;
        mpg123_read(m_decoder, chunk, sizeof chunk, &done);
    }
    if (done == 0) return 0;
    Device().BufferPcm16(buffer, m_channels, chunk, (int32_t)done, (int32_t)m_rate);
    // Two bytes per sample and channel: 16384 bytes are 4096 samples in stereo, 8192 in mono.
    const int64_t samples = (int64_t)done / (2 * m_channels);
    m_decodedSample += samples;
    // Remembers how much this buffer holds, so that Run can advance m_playedSample by the right
    // amount when it comes back.
    for (int i = 0; i < kBuffers; ++i)
        if (m_buffers[i] == buffer) m_bufferSamples[i] = samples;
    return (int32_t)done;
}

void Mp3Stream::Play(bool repeat) {
    {
        std::lock_guard guard(m_lock);
        m_repeat = repeat;
        // A piece already under way is not restarted: only the repeat flag changes, and a pause is
        // lifted.
        if (m_playing) {
            if (m_paused && m_source) Device().SourcePlay(m_source);
            m_paused = false;
            return;
        }
    }
    StopThread();  // the thread of a piece that ended is still to be joined
    std::lock_guard guard(m_lock);
    if (m_decodedSample >= m_lengthSamples) {
        mpg123_seek(m_decoder, 0, SEEK_SET);
        m_decodedSample = 0;
    }
    // Nothing is queued yet, so the played and decoded positions coincide.
    m_playedSample = m_decodedSample;
    AudioDevice& device = Device();
    device.GenSources(1, &m_source);
    device.GenBuffers(kBuffers, m_buffers);
    device.SetSourceFloat(m_source, SourceFloat::Gain, (float)m_volume / 1000.0f);
    // A short piece may fill fewer than kBuffers; only the filled ones are queued.
    int queued = 0;
    while (queued < kBuffers && Fill(m_buffers[queued]) > 0) ++queued;
    if (queued == 0) {
        ReleaseSource();
        return;
    }
    device.QueueBuffers(m_source, queued, m_buffers);
    device.SourcePlay(m_source);
    m_playing = true;
    m_paused = false;
    // StopThread left this set; it must be cleared before the new thread first looks at it.
    m_quit = false;
    m_thread = std::thread([this] { Run(); });  // it waits for the lock
}

void Mp3Stream::Run() {
    AudioDevice& device = Device();
    for (;;) {
        {
            std::lock_guard guard(m_lock);
            if (m_quit || !m_source) return;
            bool ended = false;
            for (int32_t n = device.QuerySource(m_source, SourceQuery::BuffersProcessed); n > 0; --n) {
                uint32_t buffer = device.UnqueueBuffer(m_source);
                for (int i = 0; i < kBuffers; ++i)
                    if (m_buffers[i] == buffer) m_playedSample += m_bufferSamples[i];
                // Wraps the position at the seam: with 100000 samples in the piece, reaching
                // 100000 becomes 0.
                if (m_repeat && m_lengthSamples > 0) m_playedSample %= m_lengthSamples;
                // Once Fill has nothing more, the remaining processed buffers are taken off
                // without being refilled.
                if (!ended && Fill(buffer) > 0)
                    device.QueueBuffers(m_source, 1, &buffer);
                else
                    ended = true;
            }
            const int32_t queued = device.QuerySource(m_source, SourceQuery::BuffersQueued);
            const SourceState state = device.GetSourceState(m_source);
            if (queued == 0 || (ended && state == SourceState::Stopped)) {
                // The piece is over: its source goes back at once.
                m_playedSample = m_lengthSamples;
                // Standing at the end makes the next Play rewind.
                m_decodedSample = m_lengthSamples;
                ReleaseSource();
                m_playing = false;
                return;
            }
            // A source that used up its queue stays stopped even after new buffers arrive, so it
            // has to be started again.
            if (state == SourceState::Stopped && !m_paused) device.SourcePlay(m_source);  // ran dry
        }
        // Sleeps outside the lock so that callers can get in between passes.
        std::this_thread::sleep_for(kServicePause);
    }
}

void Mp3Stream::StopThread() {
    {
        std::lock_guard guard(m_lock);
        m_quit = true;
    }
    if (m_thread.joinable()) m_thread.join();
}

// Callers hold m_lock, except the destructor, which has already joined the thread. The source is
// stopped and its queue detached first, since OpenAL refuses to delete a buffer still attached to
// a source.
void Mp3Stream::ReleaseSource() {
    if (!m_source) return;
    AudioDevice& device = Device();
    device.SourceStop(m_source);
    device.SetSourceInt(m_source, SourceInt::Buffer, 0);
    device.DeleteSources(1, &m_source);
    for (uint32_t& buffer : m_buffers) {
        if (buffer) device.DeleteBuffer(buffer);
        buffer = 0;
    }
    m_source = 0;
}

// The position is read before Seek releases the source that supplies the offset. It is cut to
// whole milliseconds, so the piece may resume slightly earlier: sample 66160 at 44100 Hz gives
// 1500 ms, which is sample 66150.
void Mp3Stream::Stop() { Seek(PositionMilliseconds()); }

void Mp3Stream::Pause() {
    std::lock_guard guard(m_lock);
    if (!m_playing || !m_source) return;
    Device().SourcePause(m_source);
    m_paused = true;
}

void Mp3Stream::Resume() {
    std::lock_guard guard(m_lock);
    if (!m_playing || !m_paused || !m_source) return;
    Device().SourcePlay(m_source);
    m_paused = false;
}

void Mp3Stream::Seek(int64_t milliseconds) {
    StopThread();
    std::lock_guard guard(m_lock);
    ReleaseSource();
    m_playing = m_paused = false;
    int64_t sample = std::clamp<int64_t>(milliseconds * m_rate / 1000, 0, m_lengthSamples);
    mpg123_seek(m_decoder, (off_t)sample, SEEK_SET);
    m_decodedSample = m_playedSample = sample;
}

const char* Mp3Stream::Mode() {
    std::lock_guard guard(m_lock);
    if (!m_playing) return "stopped";
    return m_paused ? "paused" : "playing";
}

int64_t Mp3Stream::LengthMilliseconds() const { return m_rate ? m_lengthSamples * 1000 / m_rate : 0; }

int64_t Mp3Stream::PositionMilliseconds() {
    std::lock_guard guard(m_lock);
    int64_t sample = m_playedSample;
    // The offset counts from the start of the queue, whose first sample is m_playedSample: 8192
    // played plus an offset of 1000 is sample 9192.
    if (m_source) sample += Device().QuerySource(m_source, SourceQuery::SampleOffset);
    if (m_lengthSamples > 0) sample = std::min(sample, m_lengthSamples);
    return m_rate ? sample * 1000 / m_rate : 0;
}

void Mp3Stream::SetVolume(int32_t thousandths) {
    std::lock_guard guard(m_lock);
    m_volume = std::clamp(thousandths, 0, 1000);
    // Without a source the volume is only stored, and Play applies it to the next one.
    if (m_source) Device().SetSourceFloat(m_source, SourceFloat::Gain, (float)m_volume / 1000.0f);
}

}  // namespace audio
