// Sound input through OpenAL's capture extension.
#include <AL/al.h>
#include <AL/alc.h>

#include <cstring>

#include "host/audio/AudioDevice.h"

namespace audio {

namespace {

ALCdevice* AsDevice(uintptr_t handle) { return reinterpret_cast<ALCdevice*>(handle); }

// Wraps the ALC capture calls. A handle is the ALCdevice pointer carried as an integer, so the
// interface needs no OpenAL types.
class OpenALCapture : public CaptureDevice {
public:
    std::vector<std::string> Names() override {
        std::vector<std::string> names;
        // A run of NUL-ended names closed by an empty one.
        const ALCchar* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
        // Each step skips a name and its NUL: "A\0B\0\0" gives A, then B, then stops at the empty
        // name.
        while (list && *list) {
            names.emplace_back(list);
            list += strlen(list) + 1;
        }
        return names;
    }
    // Gives 0 when the device cannot be opened; a null name asks for the default input. Samples
    // are mono and 16-bit.
    uintptr_t Open(const char* name, int32_t rate, int32_t ringSamples) override {
        return reinterpret_cast<uintptr_t>(alcCaptureOpenDevice(name, (ALCuint)rate, AL_FORMAT_MONO16, ringSamples));
    }
    void Start(uintptr_t handle) override { alcCaptureStart(AsDevice(handle)); }
    void Stop(uintptr_t handle) override { alcCaptureStop(AsDevice(handle)); }
    void Close(uintptr_t handle) override { alcCaptureCloseDevice(AsDevice(handle)); }
    int32_t Available(uintptr_t handle) override {
        // Stays 0 if the query fails, so nothing is reported as ready.
        ALCint samples = 0;
        alcGetIntegerv(AsDevice(handle), ALC_CAPTURE_SAMPLES, 1, &samples);
        return samples;
    }
    // Count must not exceed what Available reports, and out needs two bytes per sample.
    void Take(uintptr_t handle, void* out, int32_t count) override { alcCaptureSamples(AsDevice(handle), out, count); }
};

// Never destroyed, like the output device.
CaptureDevice& OpenALCaptureDevice() {
    static OpenALCapture* const capture = new OpenALCapture;
    return *capture;
}
CaptureDevice* g_capture = nullptr;

}  // namespace

CaptureDevice& Capture() { return g_capture ? *g_capture : OpenALCaptureDevice(); }
// The pointer is borrowed, so it must outlive its use here; null goes back to the OpenAL capture.
void SetCapture(CaptureDevice* capture) { g_capture = capture; }

}  // namespace audio
