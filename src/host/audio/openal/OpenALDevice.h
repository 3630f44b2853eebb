// The audio device over OpenAL Soft and freealut.
#pragma once
#include "host/audio/AudioDevice.h"

#include <thread>

namespace audio {

class OpenALDevice : public AudioDevice {
public:
    // The default output, opened through freealut.
    bool Open() override;
    void Close() override;
    // freealut opens the output and makes its context current for the whole
    // process, so the opening may run on another thread.
    void StartOpening() override;
    void DropUnclaimedOpening() override;
    bool HasContext() override;
    const char* OutputDeviceName() override;
    int32_t GetError() override;
    const char* GetLoaderError(int32_t* code = nullptr) override;

    void GenSources(int32_t count, uint32_t* names) override;
    void DeleteSources(int32_t count, const uint32_t* names) override;
    void SourcePlay(uint32_t source) override;
    void SourceStop(uint32_t source) override;
    void SourcePause(uint32_t source) override;
    SourceState GetSourceState(uint32_t source) override;
    void SetSourceFloat(uint32_t source, SourceFloat what, float value) override;
    float GetSourceFloat(uint32_t source, SourceFloat what) override;
    void SetSourceInt(uint32_t source, SourceInt what, int32_t value) override;
    void SetSourceVector(uint32_t source, SourceVector what, float x, float y, float z) override;
    int32_t QuerySource(uint32_t source, SourceQuery what) override;
    uint32_t UnqueueBuffer(uint32_t source) override;
    void QueueBuffers(uint32_t source, int32_t count, const uint32_t* buffers) override;

    uint32_t CreateBufferFromWave(const void* data, int32_t length) override;
    void GenBuffers(int32_t count, uint32_t* names) override;
    void BufferPcm16(uint32_t buffer, int32_t channels, const void* data, int32_t bytes, int32_t frequency) override;
    void BufferPcm(uint32_t buffer, int32_t bits, int32_t channels, const void* data, int32_t bytes,
                   int32_t frequency) override;
    bool IsBuffer(uint32_t buffer) override;
    void DeleteBuffer(uint32_t buffer) override;
    BufferInfo GetBufferInfo(uint32_t buffer) override;

    void SetDistanceModel(DistanceModel model) override;
    void SetListenerVector(SourceVector what, float x, float y, float z) override;
    void SetListenerOrientation(const float lookAtAndUp[6]) override;
    void SetListenerGain(float gain) override;

private:
    // Waits for an opening begun by StartOpening and gives whether it opened
    // the output; false when none was begun.
    bool FinishOpening(bool* opened);

    std::thread m_opening;
    bool m_openedAhead = false;
};

// OpenAL Soft's loopback output: nothing reaches a sound card; the caller
// pulls mixed samples with Render. Used to measure the mix.
class OpenALLoopbackDevice : public OpenALDevice {
public:
    OpenALLoopbackDevice(int32_t frequency, int32_t channels) : m_frequency(frequency), m_channels(channels) {}
    ~OpenALLoopbackDevice() override;
    // False when the library lacks the loopback extension or the format.
    bool Open() override;
    void Close() override;
    void StartOpening() override {}
    // Mixes `frames` sample frames of 16-bit samples into out.
    void Render(int16_t* out, int32_t frames);

private:
    int32_t m_frequency;
    int32_t m_channels;
    void* m_device = nullptr;   // ALCdevice
    void* m_context = nullptr;  // ALCcontext
    void* m_render = nullptr;  // the extension's render entry
};

}  // namespace audio
