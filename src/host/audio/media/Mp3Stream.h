// One MP3 file played as music: libmpg123 decodes it in chunks that a
// thread of its own queues on one source of the audio device. The source and
// its buffers exist only while the piece plays; at the end of a piece that
// does not repeat they are given back.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

struct mpg123_handle_struct;

namespace audio {

class Mp3Stream {
public:
    // The decoder over the file; null when it is missing or not MP3.
    static std::unique_ptr<Mp3Stream> Open(const char* path);
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    // Plays from the current position (from the start once it reached the
    // end); repeat starts again at the end.
    void Play(bool repeat);
    // Stops and keeps the position.
    void Stop();
    void Pause();
    void Resume();
    // Stops and moves to the millisecond (clamped to the piece).
    void Seek(int64_t milliseconds);
    // "playing", "paused" or "stopped".
    const char* Mode();
    int64_t LengthMilliseconds() const;
    int64_t PositionMilliseconds();
    // 0 ... 1000, the source's gain in thousandths.
    void SetVolume(int32_t thousandths);
    int32_t Volume() const { return m_volume; }

private:
    Mp3Stream() = default;
    void Run();
    // Decodes the next chunk into the buffer; its bytes (0 at the end).
    int32_t Fill(uint32_t buffer);
    void StopThread();
    void ReleaseSource();

    mpg123_handle_struct* m_decoder = nullptr;
    int64_t m_rate = 0;
    int32_t m_channels = 0;
    int64_t m_lengthSamples = 0;
    int32_t m_volume = 1000;

    std::mutex m_lock;  // guards what the thread and the callers share below
    std::thread m_thread;
    bool m_quit = false;
    bool m_playing = false;
    bool m_paused = false;
    bool m_repeat = false;
    uint32_t m_source = 0;
    static constexpr int kBuffers = 4;
    uint32_t m_buffers[kBuffers] = {};
    int64_t m_bufferSamples[kBuffers] = {};  // samples per channel in each queued buffer
    int64_t m_decodedSample = 0;             // where the decoder stands
    int64_t m_playedSample = 0;              // the start of the oldest queued buffer
};

}  // namespace audio
