/*
 * Carries out the AudioDevice interface with OpenAL calls, the ToAL overloads turning the
 * interface's enums into OpenAL tokens. Device gives one process-wide instance unless SetDevice
 * has put another in its place. The output opens through freealut, either inside Open or ahead of
 * time on a thread whose result Open then collects. The loopback device replaces only the opening,
 * closing and output; it inherits the source, buffer and listener calls, which act on whichever
 * context is current. Failures of those calls are not reported where they happen but wait in the
 * library until GetError is called.
 */
#include "host/audio/openal/OpenALDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>

namespace audio {

namespace {

// A value outside the enum becomes AL_NONE, which OpenAL rejects as a parameter name, so the call
// fails with an error and changes nothing.
ALenum ToAL(SourceFloat what) {
    switch (what) {
    case SourceFloat::Gain: return AL_GAIN;
    case SourceFloat::Pitch: return AL_PITCH;
    case SourceFloat::MaxDistance: return AL_MAX_DISTANCE;
    case SourceFloat::ReferenceDistance: return AL_REFERENCE_DISTANCE;
    case SourceFloat::RolloffFactor: return AL_ROLLOFF_FACTOR;
    case SourceFloat::SecOffset: return AL_SEC_OFFSET;
    case SourceFloat::SampleOffset: return AL_SAMPLE_OFFSET;
    }
    return AL_NONE;
}

ALenum ToAL(SourceInt what) {
    switch (what) {
    case SourceInt::Buffer: return AL_BUFFER;
    case SourceInt::Looping: return AL_LOOPING;
    case SourceInt::SourceRelative: return AL_SOURCE_RELATIVE;
    }
    return AL_NONE;
}

// Serves sources and the listener alike, as OpenAL uses the same two tokens for both.
ALenum ToAL(SourceVector what) { return what == SourceVector::Position ? AL_POSITION : AL_VELOCITY; }

ALenum ToAL(SourceQuery what) {
    switch (what) {
    case SourceQuery::BuffersQueued: return AL_BUFFERS_QUEUED;
    case SourceQuery::BuffersProcessed: return AL_BUFFERS_PROCESSED;
    case SourceQuery::SampleOffset: return AL_SAMPLE_OFFSET;
    case SourceQuery::Buffer: return AL_BUFFER;
    }
    return AL_NONE;
}

// Here AL_NONE is a real choice that turns distance attenuation off, so an unlisted value falls
// back to the inverse model instead.
ALenum ToAL(DistanceModel model) {
    switch (model) {
    case DistanceModel::None: return AL_NONE;
    case DistanceModel::InverseDistance: return AL_INVERSE_DISTANCE;
    case DistanceModel::InverseDistanceClamped: return AL_INVERSE_DISTANCE_CLAMPED;
    case DistanceModel::LinearDistance: return AL_LINEAR_DISTANCE;
    case DistanceModel::LinearDistanceClamped: return AL_LINEAR_DISTANCE_CLAMPED;
    case DistanceModel::ExponentDistance: return AL_EXPONENT_DISTANCE;
    case DistanceModel::ExponentDistanceClamped: return AL_EXPONENT_DISTANCE_CLAMPED;
    }
    return AL_INVERSE_DISTANCE;
}

// Never destroyed: sound assets held by other static tables release their
// buffers through the device while the program exits, in any order.
AudioDevice& OpenAL() {
    static OpenALDevice* const device = new OpenALDevice;
    return *device;
}
AudioDevice* g_device = nullptr;

}  // namespace

AudioDevice& Device() { return g_device ? *g_device : OpenAL(); }
// The device is borrowed, not owned, and null restores the OpenAL one. The pointer has no lock, so
// set it before other threads use Device.
void SetDevice(AudioDevice* device) { g_device = device; }

bool OpenALDevice::Open() {
    bool opened = false;
    // An opening begun earlier decides the result, even a failed one; initialising freealut a
    // second time would be an error. As its thread is then joined, a later Open makes an attempt
    // of its own.
    if (FinishOpening(&opened)) return opened;
    return alutInit(nullptr, nullptr) == AL_TRUE;
}

void OpenALDevice::StartOpening() {
    // A thread stays joinable until it is joined, even after its work is done, so a second call
    // does nothing while a result is waiting.
    if (m_opening.joinable()) return;
    m_opening = std::thread([this] { m_openedAhead = alutInit(nullptr, nullptr) == AL_TRUE; });
}

// The return value tells whether there was an opening to wait for, and *opened whether it
// succeeded; *opened is left alone when there was none. The join makes m_openedAhead readable
// without a lock and lets each result be collected only once.
bool OpenALDevice::FinishOpening(bool* opened) {
    if (!m_opening.joinable()) return false;
    m_opening.join();
    *opened = m_openedAhead;
    return true;
}

// Closes an output that was opened ahead but never collected by Open. Once Open has collected it,
// this does nothing and Close is the call that ends it.
void OpenALDevice::DropUnclaimedOpening() {
    bool opened = false;
    if (FinishOpening(&opened) && opened) alutExit();
}

void OpenALDevice::Close() { alutExit(); }

bool OpenALDevice::HasContext() { return alcGetCurrentContext() != nullptr; }

// Gives an empty string rather than null when no context is current or the name is unavailable.
const char* OpenALDevice::OutputDeviceName() {
    ALCcontext* context = alcGetCurrentContext();
    if (!context) return "";
    const ALCchar* name = alcGetString(alcGetContextsDevice(context), ALC_DEVICE_SPECIFIER);
    return name ? name : "";
}

// Reading the error also clears it, so a second call reports only what failed since.
int32_t OpenALDevice::GetError() { return alGetError(); }

// Clears freealut's own error, which is kept apart from the one GetError reads. Null means no
// error; code may be null when only the text is wanted.
const char* OpenALDevice::GetLoaderError(int32_t* code) {
    ALenum error = alutGetError();
    if (code) *code = error;
    return error == ALUT_ERROR_NO_ERROR ? nullptr : alutGetErrorString(error);
}

void OpenALDevice::GenSources(int32_t count, uint32_t* names) { alGenSources(count, names); }
void OpenALDevice::DeleteSources(int32_t count, const uint32_t* names) { alDeleteSources(count, names); }
void OpenALDevice::SourcePlay(uint32_t source) { alSourcePlay(source); }
void OpenALDevice::SourceStop(uint32_t source) { alSourceStop(source); }
void OpenALDevice::SourcePause(uint32_t source) { alSourcePause(source); }

SourceState OpenALDevice::GetSourceState(uint32_t source) {
    // A failed query leaves this value, so an invalid source reads as Initial.
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    switch (state) {
    case AL_PLAYING: return SourceState::Playing;
    case AL_PAUSED: return SourceState::Paused;
    case AL_STOPPED: return SourceState::Stopped;
    default: return SourceState::Initial;
    }
}

void OpenALDevice::SetSourceFloat(uint32_t source, SourceFloat what, float value) {
    alSourcef(source, ToAL(what), value);
}

float OpenALDevice::GetSourceFloat(uint32_t source, SourceFloat what) {
    ALfloat value = 0.0f;
    alGetSourcef(source, ToAL(what), &value);
    return value;
}

void OpenALDevice::SetSourceInt(uint32_t source, SourceInt what, int32_t value) {
    alSourcei(source, ToAL(what), value);
}

void OpenALDevice::SetSourceVector(uint32_t source, SourceVector what, float x, float y, float z) {
    alSource3f(source, ToAL(what), x, y, z);
}

int32_t OpenALDevice::QuerySource(uint32_t source, SourceQuery what) {
    // Stays 0 on failure, so a loop over processed buffers, such as the one in Mp3Stream::Run,
    // simply has nothing to do.
    ALint value = 0;
    alGetSourcei(source, ToAL(what), &value);
    return value;
}

// Takes off the oldest buffer. OpenAL allows this only for processed buffers, so ask for
// BuffersProcessed first; on failure the result is 0.
uint32_t OpenALDevice::UnqueueBuffer(uint32_t source) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source, 1, &buffer);
    return buffer;
}

void OpenALDevice::QueueBuffers(uint32_t source, int32_t count, const uint32_t* buffers) {
    alSourceQueueBuffers(source, count, buffers);
}

void OpenALDevice::GenBuffers(int32_t count, uint32_t* names) { alGenBuffers(count, names); }

// OpenAL copies the samples before returning, so the caller may reuse its memory at once, as
// Mp3Stream::Fill does with its stack array. A channel count other than 1 is taken as stereo.
void OpenALDevice::BufferPcm16(uint32_t buffer, int32_t channels, const void* data, int32_t bytes, int32_t frequency) {
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data, bytes, frequency);
}

void OpenALDevice::BufferPcm(uint32_t buffer, int32_t bits, int32_t channels, const void* data, int32_t bytes,
                             int32_t frequency) {
    // Anything but 8 bits is treated as 16: 8 bits with 2 channels picks STEREO8, 16 bits with 1
    // channel picks MONO16.
    ALenum format = bits == 8 ? (channels == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8)
                              : (channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
    alBufferData(buffer, format, data, bytes, frequency);
}

// Takes a whole sound file held in memory, header included. It gives 0 on failure, with the reason
// in GetLoaderError, and needs freealut to be started.
uint32_t OpenALDevice::CreateBufferFromWave(const void* data, int32_t length) {
    return alutCreateBufferFromFileImage(data, length);
}

bool OpenALDevice::IsBuffer(uint32_t buffer) { return alIsBuffer(buffer) == AL_TRUE; }
// Has no effect beyond an error while a source still holds the buffer; detach it first.
void OpenALDevice::DeleteBuffer(uint32_t buffer) { alDeleteBuffers(1, &buffer); }

// The size is in bytes: 176400 bytes of 16-bit stereo at 44100 Hz last one second.
BufferInfo OpenALDevice::GetBufferInfo(uint32_t buffer) {
    BufferInfo info;
    alGetBufferi(buffer, AL_SIZE, &info.size);
    alGetBufferi(buffer, AL_BITS, &info.bits);
    alGetBufferi(buffer, AL_CHANNELS, &info.channels);
    alGetBufferi(buffer, AL_FREQUENCY, &info.frequency);
    return info;
}

void OpenALDevice::SetDistanceModel(DistanceModel model) { alDistanceModel(ToAL(model)); }

void OpenALDevice::SetListenerVector(SourceVector what, float x, float y, float z) {
    alListener3f(ToAL(what), x, y, z);
}

// Three floats for the direction faced, followed by three for up.
void OpenALDevice::SetListenerOrientation(const float lookAtAndUp[6]) { alListenerfv(AL_ORIENTATION, lookAtAndUp); }
void OpenALDevice::SetListenerGain(float gain) { alListenerf(AL_GAIN, gain); }

OpenALLoopbackDevice::~OpenALLoopbackDevice() { Close(); }

bool OpenALLoopbackDevice::Open() {
    if (m_device) return true;
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
    // The loopback calls belong to an extension, so they are looked up by name at run time.
    auto openDevice = (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
    m_render = (void*)alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
    if (!openDevice || !m_render) return false;
    ALCdevice* device = openDevice(nullptr);
    if (!device) return false;
    // Stored before the context exists, because Close does nothing without it and the failure path
    // below relies on Close to free the device.
    m_device = device;
    // Pairs of key and value ended by a 0. They fix the layout that Render writes: 16-bit samples,
    // mono or stereo, at m_frequency.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 m_channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,
                                 m_frequency,
                                 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    m_context = context;
    // The WAVE reader needs the utility library started, but not its device.
    if (!context || !alcMakeContextCurrent(context) || !alutInitWithoutContext(nullptr, nullptr)) {
        Close();
        return false;
    }
    return true;
}

void OpenALLoopbackDevice::Close() {
    if (!m_device) return;
    alutExit();
    // The context is released as current before it is destroyed, and destroyed before its device
    // is closed. Clearing both pointers makes a second Close harmless and allows a new Open.
    alcMakeContextCurrent(nullptr);
    if (m_context) alcDestroyContext((ALCcontext*)m_context);
    alcCloseDevice((ALCdevice*)m_device);
    m_context = nullptr;
    m_device = nullptr;
}

// The buffer must hold frames times m_channels samples: 480 stereo frames need 960 values. Without
// an open device it is left untouched.
void OpenALLoopbackDevice::Render(int16_t* out, int32_t frames) {
    if (m_device) ((LPALCRENDERSAMPLESSOFT)m_render)((ALCdevice*)m_device, out, frames);
}

}  // namespace audio
