/* A capture device for a run of the real program, put in front of OpenAL
 * with LD_PRELOAD: it is the only capture device, and it claims 68.7 million
 * waiting samples on every ask, far more than the ring it was opened with.
 * Everything else goes on to the real OpenAL library. */
#define _GNU_SOURCE
#include <AL/al.h>
#include <AL/alc.h>
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

static char s_device; /* its address is the device handle */
static long long s_taken;

static const ALCchar NAMES[] = "Boasting microphone\0";

const ALCchar* alcGetString(ALCdevice* device, ALCenum param) {
    if (device == NULL && (param == ALC_CAPTURE_DEVICE_SPECIFIER || param == ALC_CAPTURE_DEFAULT_DEVICE_SPECIFIER))
        return NAMES;
    const ALCchar* (*real)(ALCdevice*, ALCenum) = (const ALCchar* (*)(ALCdevice*, ALCenum))dlsym(RTLD_NEXT, "alcGetString");
    return real ? real(device, param) : NULL;
}

ALCdevice* alcCaptureOpenDevice(const ALCchar* name, ALCuint rate, ALCenum format, ALCsizei samples) {
    (void)rate;
    (void)format;
    (void)samples;
    return name && strcmp(name, NAMES) == 0 ? (ALCdevice*)&s_device : NULL;
}

ALCboolean alcCaptureCloseDevice(ALCdevice* device) {
    if (device == (ALCdevice*)&s_device) fprintf(stderr, "boasting capture gave %lld samples\n", s_taken);
    return device == (ALCdevice*)&s_device;
}
void alcCaptureStart(ALCdevice* device) { (void)device; }
void alcCaptureStop(ALCdevice* device) { (void)device; }

void alcGetIntegerv(ALCdevice* device, ALCenum param, ALCsizei size, ALCint* values) {
    if (device == (ALCdevice*)&s_device) {
        if (param == ALC_CAPTURE_SAMPLES && size >= 1 && values) values[0] = 68700000;
        return;
    }
    void (*real)(ALCdevice*, ALCenum, ALCsizei, ALCint*) =
        (void (*)(ALCdevice*, ALCenum, ALCsizei, ALCint*))dlsym(RTLD_NEXT, "alcGetIntegerv");
    if (real) real(device, param, size, values);
}

void alcCaptureSamples(ALCdevice* device, ALCvoid* buffer, ALCsizei samples) {
    if (device != (ALCdevice*)&s_device || samples <= 0) return;
    memset(buffer, 0x11, (size_t)samples * 2);
    s_taken += samples;
}
