// The audio device: sources, buffers and the listener of one output, in the
// shape of the OpenAL calls the sound engine makes. The engine reaches the
// audio library only through this interface; the backend in openal/ drives a
// real device (or OpenAL Soft's null, wave-file and loopback outputs).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace audio {

// Error codes keep the library's numbers, since messages print them.
constexpr int32_t kNoError = 0;

enum class SourceState { Initial, Playing, Paused, Stopped };

enum class SourceFloat { Gain, Pitch, MaxDistance, ReferenceDistance, RolloffFactor, SecOffset, SampleOffset };
enum class SourceInt { Buffer, Looping, SourceRelative };
enum class SourceVector { Position, Velocity };
// Read-only integer properties of a source.
enum class SourceQuery { BuffersQueued, BuffersProcessed, SampleOffset, Buffer };

enum class DistanceModel {
    None,
    InverseDistance,
    InverseDistanceClamped,
    LinearDistance,
    LinearDistanceClamped,
    ExponentDistance,
    ExponentDistanceClamped,
};

// Facts about a buffer's data.
struct BufferInfo {
    int32_t size = 0;  // bytes
    int32_t bits = 0;
    int32_t channels = 0;
    int32_t frequency = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // Opens the default output and makes its context current; false when no
    // output can be opened (the engine then runs silent).
    virtual bool Open() = 0;
    // Closes what Open opened.
    virtual void Close() = 0;
    // Begins opening the default output on a thread of its own, so that the
    // wait overlaps other start-up work; the next Open takes what it made.
    // A device that cannot begin early opens in Open as ever.
    virtual void StartOpening() {}
    // Closes an output begun by StartOpening that no Open took.
    virtual void DropUnclaimedOpening() {}
    // A context is current.
    virtual bool HasContext() = 0;
    // The name of the output device of the current context ("" without one).
    virtual const char* OutputDeviceName() = 0;

    // The library's error since the last call (clearing it); kNoError when none.
    virtual int32_t GetError() = 0;
    // Errors of the WAVE reader, in the same manner; null text when none.
    // The reader's own code goes into code when one is given.
    virtual const char* GetLoaderError(int32_t* code = nullptr) = 0;

    // Fills names[0..count) with new sources.
    virtual void GenSources(int32_t count, uint32_t* names) = 0;
    virtual void DeleteSources(int32_t count, const uint32_t* names) = 0;
    virtual void SourcePlay(uint32_t source) = 0;
    virtual void SourceStop(uint32_t source) = 0;
    virtual void SourcePause(uint32_t source) = 0;
    virtual SourceState GetSourceState(uint32_t source) = 0;
    virtual void SetSourceFloat(uint32_t source, SourceFloat what, float value) = 0;
    virtual float GetSourceFloat(uint32_t source, SourceFloat what) = 0;
    virtual void SetSourceInt(uint32_t source, SourceInt what, int32_t value) = 0;
    virtual void SetSourceVector(uint32_t source, SourceVector what, float x, float y, float z) = 0;
    virtual int32_t QuerySource(uint32_t source, SourceQuery what) = 0;
    // Takes the oldest processed buffer off a source's queue; 0 when none.
    virtual uint32_t UnqueueBuffer(uint32_t source) = 0;
    // Appends buffers to a source's queue.
    virtual void QueueBuffers(uint32_t source, int32_t count, const uint32_t* buffers) = 0;

    // A buffer made from a whole RIFF WAVE file in memory; 0 on failure.
    virtual uint32_t CreateBufferFromWave(const void* data, int32_t length) = 0;
    // Fills names[0..count) with new, empty buffers.
    virtual void GenBuffers(int32_t count, uint32_t* names) = 0;
    // Gives a buffer 16-bit PCM: mono for one channel, else interleaved stereo.
    virtual void BufferPcm16(uint32_t buffer, int32_t channels, const void* data, int32_t bytes, int32_t frequency) = 0;
    // Gives a buffer PCM of 8 (unsigned) or 16 (signed) bits per sample.
    virtual void BufferPcm(uint32_t buffer, int32_t bits, int32_t channels, const void* data, int32_t bytes,
                           int32_t frequency) = 0;
    virtual bool IsBuffer(uint32_t buffer) = 0;
    virtual void DeleteBuffer(uint32_t buffer) = 0;
    virtual BufferInfo GetBufferInfo(uint32_t buffer) = 0;

    virtual void SetDistanceModel(DistanceModel model) = 0;
    virtual void SetListenerVector(SourceVector what, float x, float y, float z) = 0;
    // Look-at vector then up vector.
    virtual void SetListenerOrientation(const float lookAtAndUp[6]) = 0;
    virtual void SetListenerGain(float gain) = 0;
};

// Sound input: 16-bit mono capture devices. The OpenAL backend opens real
// ones; another can be installed to hand the engine known samples.
class CaptureDevice {
public:
    virtual ~CaptureDevice() = default;
    // The names of the capture devices present now.
    virtual std::vector<std::string> Names() = 0;
    // Opens a device for 16-bit mono at the rate with a ring of the given
    // samples; 0 when it cannot be opened.
    virtual uintptr_t Open(const char* name, int32_t rate, int32_t ringSamples) = 0;
    virtual void Start(uintptr_t handle) = 0;
    virtual void Stop(uintptr_t handle) = 0;
    virtual void Close(uintptr_t handle) = 0;
    // Samples waiting in the ring.
    virtual int32_t Available(uintptr_t handle) = 0;
    // Moves `count` waiting samples into out (count x 2 bytes).
    virtual void Take(uintptr_t handle, void* out, int32_t count) = 0;
};

// The device the engine uses: the OpenAL backend unless another was installed.
AudioDevice& Device();
// Installs another device (null restores the OpenAL one); the caller keeps it.
void SetDevice(AudioDevice* device);
// The capture device the engine uses: OpenAL's unless another was installed.
CaptureDevice& Capture();
// Installs another capture device (null restores OpenAL's); the caller keeps it.
void SetCapture(CaptureDevice* capture);

}  // namespace audio
